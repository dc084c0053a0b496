// --dismiss-boxes: a message box shown on the host's thread (for example by
// a plug-in's Help) is printed and closed as soon as it is on the screen, so
// that a scripted run never waits for a click. A CBT hook notes every new
// dialog window of the thread; a thread timer, which the box's own modal
// loop dispatches, looks at the noted windows until they show.
#include <windows.h>

#include <string>
#include <vector>

#include "skyhost/edge.h"
#include "takecmd/system_message.h"
#include "frame/pure/unique.h"

namespace {
UniqueHook Hook;
UINT_PTR Timer = 0;
std::vector<HWND> Pending;

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::wstring TextOf(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(GetWindowTextW(window, &text[0], length + 1));
    return text;
}

// The box's message: its longest static text that is not an icon.
std::wstring MessageOf(HWND box) {
    std::wstring message;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (lstrcmpiW(ClassOf(child).c_str(), L"Static") != 0) continue;
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
        std::wstring text = TextOf(child);
        if (text.size() > message.size()) message = text;
    }
    return message;
}

// The button that closes the box: the default push button, else the first.
HWND ButtonOf(HWND box) {
    HWND first = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (lstrcmpiW(ClassOf(child).c_str(), L"Button") != 0) continue;
        if ((GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return child;
        if (!first) first = child;
    }
    return first;
}

void Dismiss(HWND box) {
    std::wstring message = MessageOf(box);
    std::wstring report = L"[message box \"" + TextOf(box) + L"\"]\r\n" + message;
    if (message.empty() || message.back() != L'\n') report += L"\r\n";
    HWND button = ButtonOf(box);
    if (button) {
        report += L"[dismissed with " + TextOf(button) + L"]\r\n";
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
    } else {
        report += L"[dismissed]\r\n";
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    Out(report);
}

void CALLBACK CheckPending(HWND, UINT, UINT_PTR, DWORD) {
    for (size_t i = 0; i < Pending.size();) {
        HWND window = Pending[i];
        if (!IsWindow(window) || IsStagedPopup(window)) {
            Pending.erase(Pending.begin() + i);
        } else if (IsWindowVisible(window)) {
            Pending.erase(Pending.begin() + i);
            Dismiss(window);
        } else {
            ++i;
        }
    }
    if (Pending.empty() && Timer) {
        KillTimer(nullptr, Timer);
        Timer = 0;
    }
}

LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        HWND window = reinterpret_cast<HWND>(wParam);
        const CBT_CREATEWNDW* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        const bool topLevel = !(create->lpcs->style & WS_CHILD);
        if (topLevel && ClassOf(window) == L"#32770") {
            Pending.push_back(window);
            if (!Timer) Timer = SetTimer(nullptr, 0, 50, CheckPending);
        }
    }
    return CallNextHookEx(Hook.Get(), code, wParam, lParam);
}
}  // namespace

void InstallBoxDismisser() {
    if (!Hook) Hook.Reset(SetWindowsHookExW(WH_CBT, WatchCreation, nullptr, GetCurrentThreadId()));
    if (!Hook) Err(L"--dismiss-boxes: cannot watch for message boxes " + SystemMessage(GetLastError()) + L"\r\n");
}

void RemoveBoxDismisser() {
    Hook.Reset();
    if (Timer) KillTimer(nullptr, Timer);
    Timer = 0;
    Pending.clear();
}
