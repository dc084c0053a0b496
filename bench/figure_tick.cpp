// 1. The ordinary tick of a bare console against its floor: the calls such a
// tick cannot avoid, issued directly. Measured with 0, 16 and 32 recorded
// popups among 10 and 100 other visible windows of the thread. Then the
// cost of the placement before the first show to the thread that runs it:
// a window made and destroyed, and a SendMessage, with its hook and
// without.
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "figures.h"
#include "frame/base/plugin_state.h"
#include "watch/early.h"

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

// What runs beside the work being timed: the placement before the first
// show, a CBT hook of the thread that only passes every call on (what any
// hook costs under this system), or nothing.
enum Beside { EARLY_PLACEMENT, EMPTY_HOOK, NOTHING };

LRESULT CALLBACK PassEveryCallOn(int code, WPARAM wParam, LPARAM lParam) {
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

HHOOK emptyHook = nullptr;

void Install(Beside beside) {
    if (beside == EARLY_PLACEMENT) StartEarlyPlacement();
    if (beside == EMPTY_HOOK) emptyHook = SetWindowsHookExW(WH_CBT, PassEveryCallOn, nullptr, GetCurrentThreadId());
}

void Remove(Beside beside) {
    if (beside == EARLY_PLACEMENT) StopEarlyPlacement();
    if (beside == EMPTY_HOOK) UnhookWindowsHookEx(emptyHook);
}

// Times one call of work with a beside and one with b beside, in
// alternating order, for pairs pairs; each is installed and removed around
// its call, outside the timing.
void TimeBeside(int pairs, void (*work)(), Beside a, Beside b, std::vector<double>* asTimes,
                std::vector<double>* bsTimes) {
    for (int i = 0; i < pairs + pairs / 10; ++i) {
        const bool counted = i >= pairs / 10;  // the first tenth warms up
        for (int turn = 0; turn < 2; ++turn) {
            const bool first = (turn == 0) == (i % 2 == 0);
            const Beside beside = first ? a : b;
            Install(beside);
            const double start = Now();
            work();
            const double time = Now() - start;
            Remove(beside);
            if (counted) (first ? asTimes : bsTimes)->push_back(time);
        }
        if (i % 64 == 63) PumpPending();
    }
}

void TimeWithAndWithoutHook(int pairs, void (*work)(), std::vector<double>* hooked, std::vector<double>* bare) {
    TimeBeside(pairs, work, EARLY_PLACEMENT, NOTHING, hooked, bare);
}

// One line in the form of the other comparisons: the work with the hook
// (op) against the same without it (floor), the ratio, the hook's cost per
// call in microseconds, and the goal when there is one.
void PrintHookComparison(const char* name, int pairs, int callsPerSample, double goal,
                         const std::vector<double>& hooked, const std::vector<double>& bare) {
    const Summary a = Summarize(hooked), b = Summarize(bare);
    const double ratio = a.Median / b.Median;
    if (b.Median < 1.0) {  // nothing to compare with: the cost alone
        Print("  %-34s n=%-5d op med %8.2f us p99 %8.2f us | hook's cost med %+.2f us a call | cost, no goal: -\n",
              name, pairs, a.Median, a.P99, a.Median / callsPerSample);
        return;
    }
    char verdict[64];
    if (goal > 0)
        std::snprintf(verdict, sizeof verdict, "goal med <= %.2f: %s", goal, Verdict(ratio <= goal));
    else
        std::snprintf(verdict, sizeof verdict, "cost, no goal: -");
    Print(
        "  %-34s n=%-5d op med %8.2f us p99 %8.2f us | floor med %8.2f us p99 %8.2f us | ratio med %.2f p99 %.2f"
        " | hook's cost med %+.2f us a call | %s\n",
        name, pairs, a.Median, a.P99, b.Median, b.P99, ratio, a.P99 / b.P99, (a.Median - b.Median) / callsPerSample,
        verdict);
}

// A window that the hook sees made and checks, but does not follow: a
// message-only window, whose making costs Wine no X window, so that the
// hook's own part shows.
void MakeUnwatchedWindow() {
    DestroyWindow(
        CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr));
}
// A popup the hook follows (never shown): subclassed when made, let go at
// its WM_NCDESTROY.
void MakeWatchedWindow() { DestroyWindow(MakeWindow(L"#32770", 100, 100, false)); }

// What following one popup adds to its making and destruction: the subclass
// set and taken off, timed directly on a popup the hook does not follow.
SubclassFunctions subclass;
HWND subclassTarget = nullptr;
LRESULT CALLBACK PassOn(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
    return subclass.Def(window, message, w, l);
}
void SetAndRemoveSubclass() {
    subclass.Set(subclassTarget, PassOn, 1, 0);
    subclass.Remove(subclassTarget, PassOn, 1);
}
void Nothing() {}

constexpr int SENDS_PER_SAMPLE = 100;
HWND sendTarget = nullptr;
void SendMessages() {
    for (int i = 0; i < SENDS_PER_SAMPLE; ++i) SendMessageW(sendTarget, WM_NULL, 0, 0);
}

void CompareHookCosts() {
    SetUpBareConsoleState();
    std::vector<double> hooked, bare;
    TimeWithAndWithoutHook(4000, MakeUnwatchedWindow, &hooked, &bare);
    PrintHookComparison("hook, window made, not followed", 4000, 1, 0, hooked, bare);
    hooked.clear();
    bare.clear();
    // Of which the system's hook calls themselves (any CBT hook's), and the
    // hook procedure's own part: its class check.
    TimeBeside(4000, MakeUnwatchedWindow, EMPTY_HOOK, NOTHING, &hooked, &bare);
    PrintHookComparison("hook, of that: any CBT hook", 4000, 1, 0, hooked, bare);
    hooked.clear();
    bare.clear();
    TimeBeside(4000, MakeUnwatchedWindow, EARLY_PLACEMENT, EMPTY_HOOK, &hooked, &bare);
    PrintHookComparison("hook, of that: its class check", 4000, 1, 0, hooked, bare);
    hooked.clear();
    bare.clear();
    TimeWithAndWithoutHook(1000, MakeWatchedWindow, &hooked, &bare);
    PrintHookComparison("hook, window made, #32770 followed", 1000, 1, 0, hooked, bare);
    hooked.clear();
    bare.clear();
    const UniqueModule comctl32(LoadLibraryW(L"comctl32.dll"));
    const UniqueWindow followed(MakeWindow(L"Static", 100, 100, false));
    subclassTarget = followed.Get();
    if (LookUpSubclassFunctions(comctl32.Get(), SUBCLASS_BY_NAME_OR_ORDINAL, &subclass)) {
        std::vector<double> set, none;
        for (int i = 0; i < 4400; ++i) {
            if (i % 2 == 0)
                TimeInTurn(SetAndRemoveSubclass, Nothing, &set, &none);
            else
                TimeInTurn(Nothing, SetAndRemoveSubclass, &none, &set);
        }
        set.erase(set.begin(), set.begin() + 400);
        none.erase(none.begin(), none.begin() + 400);
        PrintHookComparison("hook, subclass set and removed", 4000, 1, 0, set, none);
    }
    subclassTarget = nullptr;
    const UniqueWindow target(MakeWindow(L"Static", 100, 100, true));
    sendTarget = target.Get();
    TimeWithAndWithoutHook(2000, SendMessages, &hooked, &bare);
    PrintHookComparison("hook, SendMessage x100", 2000, SENDS_PER_SAMPLE, 1.05, hooked, bare);
    sendTarget = nullptr;
    ResetPluginState();
}

}  // namespace

void FigureTick() {
    Print(
        "1. Ordinary tick vs its floor (bare console; floor: IsWindowVisible, IsWindow per recorded popup,\n"
        "   EnumThreadWindows reading visibility and class, virtual-screen metrics every 24th tick). Goal <= 1.3\n");
    for (int others : {10, 100})
        for (int popups : {0, 16, 32}) CompareTicks(popups, others);
    Print(
        "   The placement before the first show, with its hook and without (installed between the two, not\n"
        "   timed): a window of the thread made and destroyed; 100 SendMessage to a window of the thread.\n"
        "   Goal for SendMessage: no slower with the hook (<= 1.05)\n");
    CompareHookCosts();
}
