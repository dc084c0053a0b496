/*
 * Turns a window handle into one line of text for failure messages. DescribeWindow gives the
 * handle in hex and, for a live window, its class, visibility, minimized or maximized state, and
 * screen rectangle. PrintTo, ForegroundText, IsShown and IsHidden are all built on it.
 */
#include "support/window_checks.h"

#include <cstdio>
#include <sstream>

#include "takecmd/utf8.h"

std::string DescribeWindow(HWND window) {
    if (!window) return "null";
    char handle[24];
    // Widened to 64 bits so one format serves both x86 and x64, with at least eight hex digits, as
    // in 0x000100A2.
    std::snprintf(handle, sizeof handle, "0x%08llX",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    std::ostringstream text;
    text << handle;
    // A dead handle stops here, before its class or rectangle are asked for.
    if (!IsWindow(window)) {
        text << " (no window)";
        return text.str();
    }
    wchar_t name[96] = {};
    // Class names longer than 95 characters are cut short.
    GetClassNameW(window, name, 96);
    RECT rect = {};
    GetWindowRect(window, &rect);
    text << " " << Narrow(name) << (IsWindowVisible(window) ? " visible" : " hidden");
    if (IsIconic(window)) text << " minimized";
    if (IsZoomed(window)) text << " maximized";
    text << " " << rect;
    return text.str();
}

void PrintTo(HWND window, std::ostream* stream) { *stream << DescribeWindow(window); }

std::string ForegroundText() { return "the foreground is " + DescribeWindow(GetForegroundWindow()); }

::testing::AssertionResult IsShown(HWND window) {
    // The success carries the description too, so a negated check that fails still says what the
    // window was.
    if (IsWindowVisible(window)) return ::testing::AssertionSuccess() << DescribeWindow(window);
    return ::testing::AssertionFailure() << "not visible: " << DescribeWindow(window);
}

::testing::AssertionResult IsHidden(HWND window) {
    if (!IsWindowVisible(window)) return ::testing::AssertionSuccess() << DescribeWindow(window);
    return ::testing::AssertionFailure() << "visible: " << DescribeWindow(window);
}
