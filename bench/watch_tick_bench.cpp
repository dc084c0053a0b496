// What one ordinary watch tick costs on the host thread, next to the Win32
// calls that such a tick has to make anyway: one IsWindowVisible for the
// console window, one IsWindow per recorded popup, one EnumThreadWindows
// whose callback reads each window's visibility and, for visible ones, its
// class, and every 24th tick the four virtual-screen metrics. Prints the
// figures; it asserts nothing.
#include <windows.h>

#include <cstdio>

#include "frame/plugin_state.h"
#include "watch/timer.h"

namespace {

constexpr int TICKS = 2000;

HWND Make(LPCWSTR className, int x, bool visible) {
    HWND window = CreateWindowExW(0, className, L"bench", WS_OVERLAPPED | WS_CAPTION, x, 100, 200, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (visible) ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

BOOL CALLBACK ReadWindow(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t name[1024];
    RealGetWindowClassW(window, name, 1024);
    return TRUE;
}

// The same Win32 calls as an ordinary tick, without any of the tick's logic.
void BareCalls(int tick) {
    IsWindowVisible(State.ConsoleWindow);
    if (State.Console2Window) {
        RECT a, b;
        GetWindowRect(State.Console2Window, &a);
        GetWindowRect(GetConsoleWindow(), &b);
    }
    for (HWND slot : State.PopupList)
        if (slot) IsWindow(slot);
    EnumThreadWindows(State.MainThreadId, ReadWindow, 0);
    if (tick % 24 == 0) {
        GetSystemMetrics(SM_XVIRTUALSCREEN);
        GetSystemMetrics(SM_YVIRTUALSCREEN);
        GetSystemMetrics(SM_CXVIRTUALSCREEN);
        GetSystemMetrics(SM_CYVIRTUALSCREEN);
    }
}

// Average cost of one call of run over TICKS calls; the least of five rounds,
// so that a busy moment of the machine does not count.
template <typename Run>
double CostUs(Run run) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const double start = Now();
        for (int tick = 1; tick <= TICKS; ++tick) run(tick);
        const double cost = (Now() - start) / TICKS;
        if (cost < best) best = cost;
    }
    return best;
}

void Measure(const char* name) {
    const double tickUs = CostUs([](int) { WatchTimerProc(nullptr, WM_TIMER, 0, 0); });
    const double bareUs = CostUs(BareCalls);
    std::printf("%-46s tick %7.2f us   Win32 calls alone %7.2f us   difference %+6.1f%%\n", name, tickUs, bareUs,
                100.0 * (tickUs - bareUs) / bareUs);
}

}  // namespace

int main() {
    ResetPluginState();
    State.MainThreadId = GetCurrentThreadId();
    State.ConsoleWindow = GetConsoleWindow();
    State.ScreenRefreshTicks = 24;
    State.Options.AlwaysCenter = 1;
    State.Options.RestoreFocus = 2;
    RefreshVirtualScreen();

    // A host thread with a few popups already handled, a hidden dialog and
    // two windows of other classes.
    for (int i = 0; i < 4; ++i) Make(L"#32770", 100 + 50 * i, true);
    Make(L"#32770", 400, false);
    Make(L"Static", 500, true);
    Make(L"Static", 600, true);
    WatchTimerProc(nullptr, WM_TIMER, 0, 0);  // records the four popups
    Measure("bare console, 4 popups recorded, 7 windows");

    while (true) {
        int free = 0;
        for (HWND slot : State.PopupList) free += slot ? 0 : 1;
        if (free == 0) break;
        Make(L"#32770", 700, true);
        WatchTimerProc(nullptr, WM_TIMER, 0, 0);
    }
    Measure("bare console, 32 popups recorded, 35 windows");

    State.Console2Window = Make(L"Static", 800, true);
    Measure("Console2 host, 32 popups recorded, 36 windows");
    return 0;
}
