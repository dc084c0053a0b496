// 1. The ordinary tick of a bare console against its floor: the calls such a
// tick cannot avoid, issued directly. Measured with 0, 16 and 32 recorded
// popups among 10 and 100 other visible windows of the thread.
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "figures.h"
#include "frame/plugin_state.h"

namespace {

BOOL CALLBACK ReadThreadWindow(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t name[1024];
    name[0] = 0;
    RealGetWindowClassW(window, name, 1024);
    return TRUE;
}

// The calls an ordinary bare-console tick cannot avoid, issued directly; the
// virtual-screen refresh every ScreenRefreshTicks-th tick is counted in too.
void TickFloor(int tick) {
    IsWindowVisible(State.ConsoleWindow);
    for (HWND slot : State.PopupList)
        if (slot) IsWindow(slot);
    EnumThreadWindows(State.MainThreadId, ReadThreadWindow, 0);
    if (tick % 24 == 23) {
        GetSystemMetrics(SM_XVIRTUALSCREEN);
        GetSystemMetrics(SM_YVIRTUALSCREEN);
        GetSystemMetrics(SM_CXVIRTUALSCREEN);
        GetSystemMetrics(SM_CYVIRTUALSCREEN);
    }
}

int RecordedPopups() {
    int recorded = 0;
    for (HWND slot : State.PopupList) recorded += slot ? 1 : 0;
    return recorded;
}

void CompareTicks(int popups, int others) {
    SetUpBareConsoleState();
    std::vector<UniqueWindow> windows;
    for (int i = 0; i < others; ++i) windows.emplace_back(MakeWindow(L"Static", 40 + (i % 20) * 40, 60, true));
    for (int i = 0; i < popups; ++i) windows.emplace_back(MakeWindow(L"#32770", 100 + (i % 16) * 30, 300, true));
    PumpPending();
    Tick();  // records the popups, raises and places them once
    PumpPending();
    char name[64];
    std::snprintf(name, sizeof name, "%2d popups recorded, %3d others", RecordedPopups(), others);
    Compare(
        name, others >= 100 ? 2000 : 4000, 1.3, [](int) { Tick(); }, TickFloor);
    CloseAll(&windows);
}

}  // namespace

void FigureTick() {
    Print(
        "1. Ordinary tick vs its floor (bare console; floor: IsWindowVisible, IsWindow per recorded popup,\n"
        "   EnumThreadWindows reading visibility and class, virtual-screen metrics every 24th tick). Goal <= 1.3\n");
    for (int others : {10, 100})
        for (int popups : {0, 16, 32}) CompareTicks(popups, others);
}
