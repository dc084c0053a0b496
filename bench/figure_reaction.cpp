// 3. Reaction time: the real load, its SetTimer and a message loop; a popup
// shown off-screen at a random phase of the timer, timed until it stands
// inside the host window or its monitor's work area. The time splits into
// the wait for the tick and the tick's own work on the new popup, whose two
// halves (the raise and the centring) are then timed alone.
#include <algorithm>
#include <vector>

#include "bench_support.h"
#include "figures.h"
#include "frame/plugin.h"
#include "frame/plugin_state.h"
#include "frame/unique.h"
#include "watch/popups.h"
#include "watch/raise.h"

namespace {

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The popup stands inside the host window, or inside its monitor's work area.
bool Placed(HWND popup) {
    RECT rect;
    if (!GetWindowRect(popup, &rect)) return false;
    const HWND host = GetHostWindow();
    RECT hostRect;
    if (host && IsWindowVisible(host) && GetWindowRect(host, &hostRect) && Inside(rect, hostRect)) return true;
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(popup, MONITOR_DEFAULTTOPRIMARY), &info);
    return Inside(rect, info.rcWork);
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

// One timer period: the plug-in loaded with Skylatch_Timer set to it.
void MeasureReaction(int timerMs, int popups) {
    wchar_t value[16];
    wsprintfW(value, L"%d", timerMs);
    SetEnvironmentVariableW(L"Skylatch_Timer", value);
    const auto unset = MakeScopeExit([] { SetEnvironmentVariableW(L"Skylatch_Timer", nullptr); });
    ResetPluginState();
    if (InitializePlugin() != 0) {
        Print("  TimerMS %4d: the load refused\n", timerMs);
        return;
    }
    const Reactions reactions = TimeReactions(timerMs, popups);
    const HandlingParts parts = TimeHandlingParts(timerMs);
    ShutdownPlugin(0);
    PrintReactions(timerMs, reactions, parts);
}

}  // namespace

void FigureReaction() {
    Print(
        "\n3. Reaction time: popup shown off-screen at a random timer phase until it stands inside the host\n"
        "   window or work area; real load, SetTimer and message loop. Goal: p99 <= 1.1 x TimerMS\n");
    MeasureReaction(125, 200);
    MeasureReaction(10, 300);
}
