// 3. Reaction time: the real load, its SetTimer and a message loop; a popup
// shown off-screen at a random phase of the timer.
//
// The timer alone (Skylatch_Early_Placement=0, as before the placement
// before the first show): timed until the popup stands inside the host
// window or its monitor's work area. The time splits into the wait for the
// tick and the tick's own work on the new popup, whose two halves (the raise
// and the centring) are then timed alone.
//
// With the placement before the first show (the default): where the popup
// is when it is first shown (recorded by a hook of this thread around the
// show only), the time from the show until it stands in place, whether that
// first place is still its place after the next tick, and the time from the
// show until it is the foreground window, against the raise's own cost.
#include <algorithm>
#include <vector>

#include "bench_support.h"
#include "figures.h"
#include "frame/core/plugin.h"
#include "frame/base/plugin_state.h"
#include "frame/pure/unique.h"
#include "watch/popups.h"
#include "watch/raise.h"

namespace {

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// A popup with the window rectangle rect stands inside the host window, or
// inside its monitor's work area.
bool PlacedAt(const RECT& rect) {
    const HWND host = GetHostWindow();
    RECT hostRect;
    if (host && IsWindowVisible(host) && GetWindowRect(host, &hostRect) && Inside(rect, hostRect)) return true;
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTOPRIMARY), &info);
    return Inside(rect, info.rcWork);
}

bool Placed(HWND popup) {
    RECT rect;
    return GetWindowRect(popup, &rect) && PlacedAt(rect);
}

// When PumpFor dispatched the message after which done() held.
double lastDispatch = 0;

// Pumps the thread's messages for up to milliseconds, or until done() holds
// (checked after every dispatched message).
template <typename Done>
bool PumpFor(double milliseconds, Done done) {
    const double end = Now() + milliseconds * 1000.0;
    while (true) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            lastDispatch = Now();
            TranslateMessage(&message);
            DispatchMessageW(&message);
            if (done()) return true;
        }
        if (done()) return true;
        const double left = end - Now();
        if (left <= 0) return false;
        DWORD wait = static_cast<DWORD>(left / 1000.0);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait > 0 ? (wait > 5 ? 5 : wait) : 0, QS_ALLINPUT);
    }
}

void PumpFor(double milliseconds) {
    PumpFor(milliseconds, [] { return false; });
}

// A popup of the dialog class, made off-screen and then shown.
HWND ShowPopupOffScreen() {
    HWND popup = MakeWindow(L"#32770", -4000, -4000, false);
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    return popup;
}

// Each popup's time to placement as a fraction of TimerMS, and its two
// parts in milliseconds.
struct Reactions {
    std::vector<double> Fractions, Waits, Works;
    int Lost = 0;  // popups never placed
};

Reactions TimeReactions(int timerMs, int popups) {
    Reactions r;
    unsigned seed = 12345u + timerMs;
    for (int i = 0; i < popups; ++i) {
        seed = seed * 1103515245u + 12345u;
        PumpFor(timerMs * static_cast<double>((seed >> 16) % 1000) / 1000.0);  // a random phase of the timer
        const UniqueWindow popup(ShowPopupOffScreen());
        const double shown = Now();
        if (PumpFor(5000, [&popup] { return Placed(popup.Get()); })) {
            const double placed = Now();
            r.Fractions.push_back((placed - shown) / 1000.0 / timerMs);
            r.Waits.push_back((lastDispatch - shown) / 1000.0);
            r.Works.push_back((placed - lastDispatch) / 1000.0);
        } else
            ++r.Lost;
    }
    return r;
}

// The two halves of a new popup's handling and the raise's foreground-lock
// writes, in milliseconds.
struct HandlingParts {
    std::vector<double> Raises, Centres, Locks;
};

// The two foreground-lock writes that the raise makes, each sent to every
// top-level window as a settings change, timed in milliseconds; the setting
// ends as it was.
double TimeForegroundLockWrites() {
    DWORD timeout = 0;
    SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    const double start = Now();
    {
        const auto restore = MakeScopeExit([timeout] {
            SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                                  reinterpret_cast<PVOID>(static_cast<UINT_PTR>(timeout)), SPIF_SENDWININICHANGE);
        });
        SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDWININICHANGE);
    }
    return (Now() - start) / 1000.0;
}

HandlingParts TimeHandlingParts(int timerMs) {
    HandlingParts parts;
    for (int i = 0; i < 40; ++i) {
        PumpFor(timerMs);
        UniqueWindow popup(ShowPopupOffScreen());
        State.PopupList[POPUP_SLOTS - 1] = popup.Get();  // keeps the timer off it
        const double t0 = Now();
        RaiseAndFocusWindow(popup.Get());
        const double t1 = Now();
        CenterOnHostWindow(popup.Get(), GetHostWindow());
        const double t2 = Now();
        parts.Locks.push_back(TimeForegroundLockWrites());
        parts.Raises.push_back((t1 - t0) / 1000.0);
        parts.Centres.push_back((t2 - t1) / 1000.0);
        popup.Reset();
        State.PopupList[POPUP_SLOTS - 1] = nullptr;
    }
    return parts;
}

// ---- with the placement before the first show ----

// The popup's rectangle at its first WM_WINDOWPOSCHANGED with
// SWP_SHOWWINDOW, from a hook of this thread that is there only while the
// popup is shown (so that it costs the raise nothing).
RECT firstShown;
bool firstShownSeen = false;
double firstShownAt = 0;  // Now() at that message

LRESULT CALLBACK RecordFirstShow(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_WINDOWPOSCHANGED && !firstShownSeen &&
        (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_SHOWWINDOW)) {
        GetWindowRect(call->hwnd, &firstShown);
        firstShownAt = Now();
        firstShownSeen = true;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Per popup: milliseconds from the show until it stands in place and until
// it is the foreground window; how many were first shown in place and how
// many were still there after the next tick.
struct EarlyReactions {
    std::vector<double> ToPlace, ToForeground, ShowCalls, ToDispatch, Passes, Raises;
    int Popups = 0, ShownInPlace = 0, StayedFirstPlace = 0, Lost = 0;
};

EarlyReactions TimeEarlyReactions(int timerMs, int popups) {
    EarlyReactions r;
    unsigned seed = 54321u + timerMs;
    for (int i = 0; i < popups; ++i) {
        seed = seed * 1103515245u + 12345u;
        PumpFor(timerMs * static_cast<double>((seed >> 16) % 1000) / 1000.0);  // a random phase of the timer
        UniqueWindow popup(MakeWindow(L"#32770", -4000, -4000, false));
        ++r.Popups;
        firstShownSeen = false;
        UniqueHook recorder(SetWindowsHookExW(WH_CALLWNDPROCRET, RecordFirstShow, nullptr, GetCurrentThreadId()));
        const double called = Now();
        ShowWindow(popup.Get(), SW_SHOWNOACTIVATE);
        const double returned = Now();
        recorder.Reset();
        if (!firstShownSeen) {
            ++r.Lost;
            continue;
        }
        // From the first show on: the popup is visible from then.
        const double shown = firstShownAt;
        r.ShowCalls.push_back((returned - called) / 1000.0);
        if (PlacedAt(firstShown)) {
            ++r.ShownInPlace;
            r.ToPlace.push_back(0);
        } else if (PumpFor(5000, [&popup] { return Placed(popup.Get()); })) {
            r.ToPlace.push_back((Now() - shown) / 1000.0);
        }
        lastDispatch = 0;
        if (PumpFor(5000, [&popup] { return GetForegroundWindow() == popup.Get(); })) {
            const double front = Now();
            r.ToForeground.push_back((front - shown) / 1000.0);
            // The dispatch that made it the foreground window: the wait for
            // it and its own work.
            if (lastDispatch > shown) {
                r.ToDispatch.push_back((lastDispatch - shown) / 1000.0);
                r.Passes.push_back((front - lastDispatch) / 1000.0);
            }
        } else {
            ++r.Lost;
        }
        PumpFor(timerMs * 1.2);  // the next tick has run
        RECT now;
        if (GetWindowRect(popup.Get(), &now) && SameRect(now, firstShown)) ++r.StayedFirstPlace;
        popup.Reset();
        PumpPending();

        // The raise's own cost in the same state, for the goal: a popup kept
        // from the plug-in's enumerations (in its list), raised directly.
        UniqueWindow control(MakeWindow(L"#32770", -4000, -4000, false));
        State.PopupList[POPUP_SLOTS - 1] = control.Get();
        ShowWindow(control.Get(), SW_SHOWNOACTIVATE);
        PumpPending();
        const double raising = Now();
        RaiseAndFocusWindow(control.Get());
        r.Raises.push_back((Now() - raising) / 1000.0);
        State.PopupList[POPUP_SLOTS - 1] = nullptr;
        control.Reset();
        PumpPending();
    }
    return r;
}

void PrintEarlyReactions(int timerMs, const EarlyReactions& r) {
    const Summary place = Summarize(r.ToPlace), front = Summarize(r.ToForeground), raise = Summarize(r.Raises);
    const bool placeMet = r.Popups > 0 && r.ShownInPlace == r.Popups && r.StayedFirstPlace == r.Popups && !r.Lost;
    Print(
        "  TimerMS %4d: n=%d popups  first shown in place %d (%.0f%%), still there after the next tick %d;"
        " show -> in place median %.1f ms p99 %.1f ms | goal 0 ms for 100%%: %s\n",
        timerMs, r.Popups, r.ShownInPlace, r.Popups ? 100.0 * r.ShownInPlace / r.Popups : 0.0, r.StayedFirstPlace,
        place.Median, place.P99, Verdict(placeMet));
    Print(
        "  %-13s show -> foreground median %.1f ms p99 %.1f ms (n=%d); RaiseAndFocusWindow alone, one after each,"
        " median %.1f ms p99 %.1f ms | goal p99 <= %.1f ms (the raise + 5 ms): %s\n",
        "", front.Median, front.P99, static_cast<int>(r.ToForeground.size()), raise.Median, raise.P99, raise.P99 + 5.0,
        Verdict(!r.Lost && !r.ToForeground.empty() && front.P99 <= raise.P99 + 5.0));
    const Summary call = Summarize(r.ShowCalls), wait = Summarize(r.ToDispatch), pass = Summarize(r.Passes);
    Print(
        "  %-13s of which: show -> the raising message dispatched median %.1f ms p99 %.1f ms; that message (the"
        " new-popup pass and its raise) median %.1f ms p99 %.1f ms; ShowWindow itself took median %.1f ms p99 %.1f "
        "ms\n",
        "", wait.Median, wait.P99, pass.Median, pass.P99, call.Median, call.P99);
}

void PrintReactions(int timerMs, const Reactions& r, const HandlingParts& parts) {
    const Summary s = Summarize(r.Fractions);
    Print(
        "  TimerMS %4d: n=%d popups  median %.2f x TimerMS (%.1f ms)  p99 %.2f x TimerMS (%.1f ms)  max %.2f x "
        "TimerMS%s"
        " | goal p99 <= 1.1 x TimerMS: %s\n",
        timerMs, static_cast<int>(r.Fractions.size()), s.Median, s.Median * timerMs, s.P99, s.P99 * timerMs,
        r.Fractions.empty() ? 0.0 : *std::max_element(r.Fractions.begin(), r.Fractions.end()),
        r.Lost ? "  (some never placed!)" : "", Verdict(!r.Lost && s.P99 <= 1.1));
    const Summary w = Summarize(r.Waits), k = Summarize(r.Works);
    Print(
        "  %-13s of which: wait for the tick median %.1f ms p99 %.1f ms; the tick's raise and placement median %.1f ms"
        " p99 %.1f ms\n",
        "", w.Median, w.P99, k.Median, k.P99);
    const Summary raise = Summarize(parts.Raises);
    Print(
        "  %-13s RaiseAndFocusWindow alone median %.1f ms p99 %.1f ms; CenterOnHostWindow alone median %.1f ms "
        "(n=%d)\n",
        "", raise.Median, raise.P99, Summarize(parts.Centres).Median, static_cast<int>(parts.Raises.size()));
    Print("  %-13s (its two foreground-lock writes with their settings-change broadcast, alone: median %.1f ms)\n", "",
          Summarize(parts.Locks).Median);
}

// Loads the plug-in with Skylatch_Timer timerMs and the placement before
// the first show on or off; false when the load refused.
bool LoadWith(int timerMs, bool early) {
    wchar_t value[16];
    wsprintfW(value, L"%d", timerMs);
    SetEnvironmentVariableW(L"Skylatch_Timer", value);
    SetEnvironmentVariableW(L"Skylatch_Early_Placement", early ? nullptr : L"0");
    ResetPluginState();
    const bool loaded = InitializePlugin() == PLUGIN_LOADED;
    SetEnvironmentVariableW(L"Skylatch_Timer", nullptr);
    SetEnvironmentVariableW(L"Skylatch_Early_Placement", nullptr);
    if (!loaded) Print("  TimerMS %4d: the load refused\n", timerMs);
    return loaded;
}

// One timer period with the timer alone.
void MeasureReaction(int timerMs, int popups) {
    if (!LoadWith(timerMs, false)) return;
    const Reactions reactions = TimeReactions(timerMs, popups);
    const HandlingParts parts = TimeHandlingParts(timerMs);
    ShutdownPlugin(0);
    PrintReactions(timerMs, reactions, parts);
}

void MeasureEarlyReaction(int timerMs, int popups) {
    if (!LoadWith(timerMs, true)) return;
    const EarlyReactions reactions = TimeEarlyReactions(timerMs, popups);
    ShutdownPlugin(0);
    PrintEarlyReactions(timerMs, reactions);
}

}  // namespace

void FigureReaction() {
    Print(
        "\n3. Reaction time: popup shown off-screen at a random timer phase; real load, SetTimer and message loop\n"
        "   3a. The timer alone (Skylatch_Early_Placement=0): until it stands inside the host window or work\n"
        "       area. Goal: p99 <= 1.1 x TimerMS\n");
    MeasureReaction(125, 200);
    MeasureReaction(10, 300);
    Print(
        "   3b. Placed before the first show (the default): first shown in place, and from the show to the\n"
        "       foreground. Goals: 0 ms to place for 100%% of popups; p99 to foreground <= the raise's p99 + 5 ms\n");
    MeasureEarlyReaction(125, 200);
    MeasureEarlyReaction(10, 300);
}
