// Skylatch benchmarks: each figure is a ratio of the plug-in's operation to
// the Win32 calls it cannot avoid, both measured in the same loop (A B B A ...)
// so that the noise of a shared machine falls on both sides alike. Prints
// medians, 99th percentiles and the sample sizes; asserts nothing.
//
//   1. ordinary tick vs its floor         (WatchTimerProc called directly)
//   2. Windows Terminal search vs a walk  (FindWinTermWindowFor)
//   3. reaction time of the real timer    (InitializePlugin, SetTimer, message loop)
//   4. load vs its floor                  (InitializePlugin / ShutdownPlugin)
//   5. footprint after 100,000 ticks with window churn
//
// Optional argument: a file that gets a copy of everything printed.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "detect/ancestry.h"
#include "detect/hosts.h"
#include "frame/options.h"
#include "frame/plugin.h"
#include "frame/plugin_state.h"
#include "frame/unique.h"
#include "watch/popups.h"
#include "watch/raise.h"
#include "watch/timer.h"
#include "crash/crash_report.h"

namespace {

// Stays null when no copy file was given or it could not be opened; Print then writes to standard
// output alone.
FILE* copyFile = nullptr;

// Formats the same arguments twice, so va_start is called again before the second write: the first
// vprintf has used up the list. Both streams are flushed at once, so the lines already printed
// survive if a later figure stops the process.
void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
    if (copyFile) {
        va_start(args, format);
        std::vfprintf(copyFile, format, args);
        va_end(args);
        std::fflush(copyFile);
    }
}

// Returns the performance counter in microseconds. The counter's frequency is read only on the
// first call. For example, a frequency of 10,000,000 gives 10 ticks per microsecond, so a counter
// of 50,000,000 reads as 5,000,000 us.
double Now() {
    static const double perMicrosecond = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1e6;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / perMicrosecond;
}

struct Summary {
    double Median;
    double P99;
};

// Takes its vector by value, so sorting it leaves the caller's samples in their recorded order. An
// empty vector gives zeros for both figures.
Summary Summarize(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n == 0) return {0, 0};
    // For n = 150 this gives (14850 + 99) / 100 = 149, the 149th smallest value (index 148). For n
    // = 1 it gives 1, so the only sample counts as both median and p99.
    size_t p99 = (n * 99 + 99) / 100;  // ceil(0.99 n), 1-based
    if (p99 < 1) p99 = 1;
    // For an even n, n / 2 picks the upper of the two middle values: for n = 4, index 2.
    return {values[n / 2], values[p99 - 1]};
}

// Drains every queued message of the thread without waiting. It is used between measurements so
// that messages piled up by window creation or ticks are not handled inside a timed call.
void PumpPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

const char* Verdict(bool met) { return met ? "met" : "missed"; }

// Runs a and b pairwise, alternating which goes first, and prints both
// distributions, their ratios and whether the median ratio meets the goal.
template <typename A, typename B>
void Compare(const char* name, int pairs, double goal, A a, B b) {
    // Reserving the room up front keeps vector growth out of the timed loop.
    std::vector<double> as, bs;
    as.reserve(pairs);
    bs.reserve(pairs);
    // Runs pairs / 10 + 5 untimed pairs first, for example 405 for 4000 pairs, so that first-call
    // costs and caches do not land in the samples.
    for (int i = 0; i < pairs / 10 + 5; ++i) {  // warm-up, not counted
        a(i);
        b(i);
    }
    // Even pairs time a then b, odd pairs b then a. Each side therefore runs first in half the
    // pairs, and any advantage of going first or second cancels out.
    for (int i = 0; i < pairs; ++i) {
        if (i % 2 == 0) {
            double t0 = Now();
            a(i);
            double t1 = Now();
            b(i);
            double t2 = Now();
            as.push_back(t1 - t0);
            bs.push_back(t2 - t1);
        } else {
            double t0 = Now();
            b(i);
            double t1 = Now();
            a(i);
            double t2 = Now();
            bs.push_back(t1 - t0);
            as.push_back(t2 - t1);
        }
        // Pumps once every 64 pairs, after both timings of the pair, so the queue never grows
        // large and the pumping itself is never timed.
        if (i % 64 == 63) PumpPending();
    }
    const Summary sa = Summarize(as), sb = Summarize(bs);
    // The goal is judged on the ratio of the medians. The p99 ratio is printed for information
    // only.
    const double ratio = sa.Median / sb.Median;
    Print(
        "  %-34s n=%-5d op med %8.1f us p99 %8.1f us | floor med %8.1f us p99 %8.1f us | ratio med %.2f p99 %.2f"
        " | goal med <= %.1f: %s\n",
        name, pairs, sa.Median, sa.P99, sb.Median, sb.P99, ratio, sa.P99 / sb.P99, goal, Verdict(ratio <= goal));
}

// ---- windows used by the benchmarks ----

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

// If a class of that name is already registered, the call fails, its result is ignored and the
// earlier class stays in use.
void RegisterPlainClass(LPCWSTR name) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = PlainProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass);
}

// Makes a 300 by 200 captioned top-level window of the thread. When asked to be visible it is
// shown without activation, so the console keeps the foreground. It returns null if creation
// failed.
HWND Make(LPCWSTR className, int x, int y, bool visible) {
    HWND window = CreateWindowExW(0, className, L"bench", WS_OVERLAPPED | WS_CAPTION, x, y, 300, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window && visible) ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

// Pumps after destroying, so the destruction messages are handled before the next measurement
// starts.
void DestroyAll(std::vector<HWND>* windows) {
    for (HWND window : *windows) DestroyWindow(window);
    windows->clear();
    PumpPending();
}

// Counts the non-null slots, which is the number the tick actually recorded and may differ from
// the number of popups made.
int RecordedPopups() {
    int recorded = 0;
    for (HWND slot : State.PopupList) recorded += slot ? 1 : 0;
    return recorded;
}

// A bare console as the load leaves it, set directly.
void SetUpBareConsoleState() {
    // Starts from a reset state and fills in only what the tick reads. ScreenRefreshTicks of 24
    // matches the tick % 24 == 23 branch of TickFloor, so op and floor refresh the screen metrics
    // equally often.
    ResetPluginState();
    State.MainThreadId = GetCurrentThreadId();
    State.ConsoleWindow = GetConsoleWindow();
    State.ConsoleVisible = IsWindowVisible(State.ConsoleWindow);
    State.ScreenRefreshTicks = 24;
    State.Options.TimerMS = 125;
    RefreshVirtualScreen();
}

// ---- 1. ordinary tick ----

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
    // Every call's result is discarded; only the cost of making the call is wanted.
    IsWindowVisible(State.ConsoleWindow);
    for (HWND slot : State.PopupList)
        if (slot) IsWindow(slot);
    EnumThreadWindows(State.MainThreadId, ReadThreadWindow, 0);
    // True on ticks 23, 47, 71 and so on, once in every 24, as with ScreenRefreshTicks = 24.
    if (tick % 24 == 23) {
        GetSystemMetrics(SM_XVIRTUALSCREEN);
        GetSystemMetrics(SM_YVIRTUALSCREEN);
        GetSystemMetrics(SM_CXVIRTUALSCREEN);
        GetSystemMetrics(SM_CYVIRTUALSCREEN);
    }
}

// Calls the timer procedure itself with no window and no timer id, so no SetTimer or message loop
// enters the measurement.
void Tick() { WatchTimerProc(nullptr, WM_TIMER, 0, 0); }

void BenchTick() {
    Print(
        "1. Ordinary tick vs its floor (bare console; floor: IsWindowVisible, IsWindow per recorded popup,\n"
        "   EnumThreadWindows reading visibility and class, virtual-screen metrics every 24th tick). Goal <= 1.3\n");
    const int popupCounts[] = {0, 16, 32};
    const int otherCounts[] = {10, 100};
    for (int others : otherCounts) {
        for (int popups : popupCounts) {
            SetUpBareConsoleState();
            std::vector<HWND> windows;
            // Spreads the windows along a row 40 pixels apart: i = 0 lands at x = 40, i = 19 at x
            // = 800, and i = 20 starts again at 40.
            for (int i = 0; i < others; ++i) windows.push_back(Make(L"Static", 40 + (i % 20) * 40, 60, true));
            for (int i = 0; i < popups; ++i) windows.push_back(Make(L"#32770", 100 + (i % 16) * 30, 300, true));
            PumpPending();
            // This first tick happens outside Compare, so every measured tick finds the popups
            // already recorded and only checks them.
            Tick();  // records the popups, raises and places them once
            PumpPending();
            char name[64];
            std::snprintf(name, sizeof name, "%2d popups recorded, %3d others", RecordedPopups(), others);
            // The 100-window cases get 2000 pairs instead of 4000, because each of their ticks
            // enumerates ten times as many windows.
            Compare(
                name, others >= 100 ? 2000 : 4000, 1.3, [](int) { Tick(); }, TickFloor);
            DestroyAll(&windows);
        }
    }
}

// ---- 2. Windows Terminal search ----

BOOL CALLBACK ReadAnyWindow(HWND window, LPARAM) {
    // Unlike ReadThreadWindow, reads the class of every window, hidden or not, since the search
    // may look at any of them.
    wchar_t name[1024];
    name[0] = 0;
    RealGetWindowClassW(window, name, 1024);
    return TRUE;
}

// The LPARAM carries a pointer to the int being counted.
BOOL CALLBACK CountWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

void BenchWinTerm() {
    Print(
        "\n2. Windows Terminal search vs its floor (FindWinTermWindowFor a \"PseudoConsoleWindow\" window,\n"
        "   a \"CASCADIA_HOSTING_WINDOW_CLASS\" window of this process; floor: EnumWindows reading every class)."
        " Goal <= 1.3\n");
    RegisterPlainClass(L"PseudoConsoleWindow");
    RegisterPlainClass(L"CASCADIA_HOSTING_WINDOW_CLASS");
    RegisterPlainClass(L"SkylatchBenchFiller");
    SetUpBareConsoleState();
    HWND pseudo = Make(L"PseudoConsoleWindow", 0, 0, false);
    HWND terminal = Make(L"CASCADIA_HOSTING_WINDOW_CLASS", 100, 100, true);
    std::vector<HWND> fillers;
    const int extraCounts[] = {100, 1000};
    for (int extra : extraCounts) {
        while (static_cast<int>(fillers.size()) < extra) fillers.push_back(Make(L"SkylatchBenchFiller", 0, 0, false));
        PumpPending();
        int topLevel = 0;
        EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&topLevel));

        // Freeing the list first makes this untimed call the one that builds it, so every timed
        // call finds it already built.
        FreeAncestorList();
        const HWND found = FindWinTermWindowFor(pseudo);  // builds AncestorList
        // The pointer and count are kept so that, after the comparison, an unchanged pointer and
        // count show the timed calls neither freed nor rebuilt the list.
        const DWORD* list = State.AncestorList;
        const int count = State.AncestorCount;
        bool allFound = found == terminal;
        char name[64];
        std::snprintf(name, sizeof name, "%4d extra (%4d top-level)", extra, topLevel);
        Compare(
            name, extra >= 1000 ? 400 : 2000, 1.3,
            [&](int) { allFound = allFound && FindWinTermWindowFor(pseudo) == terminal; },
            [](int) { EnumWindows(ReadAnyWindow, 0); });
        Print("  %-34s terminal found every call: %s; AncestorList (%d ids) kept, no snapshot after it: %s\n", "",
              allFound ? "yes" : "NO", count,
              State.AncestorList == list && State.AncestorCount == count ? "yes" : "NO");
    }
    // Destroys the fillers, then the terminal, then the pseudo console window.
    for (HWND window : fillers) DestroyWindow(window);
    DestroyWindow(terminal);
    DestroyWindow(pseudo);
    PumpPending();
    ResetPluginState();
}

// ---- 3. reaction time ----

bool Inside(const RECT& inner, const RECT& outer) {
    // Edges are inclusive, so a rectangle equal to the outer one counts as inside.
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The popup stands inside the host window, or inside its monitor's work area.
bool Placed(HWND popup) {
    RECT rect;
    if (!GetWindowRect(popup, &rect)) return false;
    const HWND host = GetHostWindow();
    RECT hostRect;
    // The host counts only while it is visible. Otherwise, or when the popup sticks out of it, the
    // popup must lie within a monitor's work area.
    if (host && IsWindowVisible(host) && GetWindowRect(host, &hostRect) && Inside(rect, hostRect)) return true;
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    // A popup still at -4000, -4000 lies on no monitor, so the primary monitor is used, and its
    // work area does not contain the popup until something moves it.
    GetMonitorInfoW(MonitorFromWindow(popup, MONITOR_DEFAULTTOPRIMARY), &info);
    return Inside(rect, info.rcWork);
}

// Pumps the thread's messages for up to milliseconds, or until done() holds
// after a dispatched message (checked after every message).
// lastDispatch gets the time at which the message that made done() hold
// was dispatched.
double lastDispatch = 0;

template <typename Done>
bool PumpFor(double milliseconds, Done done) {
    // The deadline is in microseconds, like Now().
    const double end = Now() + milliseconds * 1000.0;
    while (true) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Stamped before dispatch, so for the message that completes the placement, the time
            // spans up to the start of its handling.
            lastDispatch = Now();
            TranslateMessage(&message);
            DispatchMessageW(&message);
            if (done()) return true;
        }
        // Also checked when the queue is empty, so a condition that became true without a new
        // message still ends the wait.
        if (done()) return true;
        const double left = end - Now();
        if (left <= 0) return false;
        // Waits at most 5 ms at a time and wakes early on any input. With 3500 us left it waits 3
        // ms; under 1000 us left the wait is 0, which makes the loop poll.
        DWORD wait = static_cast<DWORD>(left / 1000.0);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait > 0 ? (wait > 5 ? 5 : wait) : 0, QS_ALLINPUT);
    }
}

// Loads the plug-in for real, with its timer setting taken from the environment variable, and
// shows popups off-screen. It times how long each takes to be moved into place, as a fraction of
// the timer period.
void BenchReaction(int timerMs, int popups) {
    wchar_t value[16];
    wsprintfW(value, L"%d", timerMs);
    SetEnvironmentVariableW(L"Skylatch_Timer", value);
    ResetPluginState();
    if (InitializePlugin() != 0) {
        Print("  TimerMS %4d: the load refused\n", timerMs);
        return;
    }
    std::vector<double> fractions, waits, works;
    int lost = 0;
    // A fixed seed per timer setting makes every run use the same sequence of phases.
    unsigned seed = 12345u + timerMs;
    for (int i = 0; i < popups; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Show the popup at a random phase of the timer.
        PumpFor(timerMs * static_cast<double>((seed >> 16) % 1000) / 1000.0, [] { return false; });
        HWND popup = Make(L"#32770", -4000, -4000, false);
        ShowWindow(popup, SW_SHOWNOACTIVATE);
        const double shown = Now();
        // A popup not placed within 5 seconds counts as lost and contributes no sample.
        if (PumpFor(5000, [popup] { return Placed(popup); })) {
            const double placed = Now();
            // 130 ms from show to placement with TimerMS 125 gives 1.04. The wait runs up to the
            // dispatch that placed the popup, and the work is what follows it.
            fractions.push_back((placed - shown) / 1000.0 / timerMs);
            waits.push_back((lastDispatch - shown) / 1000.0);
            works.push_back((placed - lastDispatch) / 1000.0);
        } else
            ++lost;
        DestroyWindow(popup);
    }
    // The two halves of a new popup's handling, timed apart on fresh popups.
    std::vector<double> raises, centres, locks;
    for (int i = 0; i < 40; ++i) {
        PumpFor(timerMs, [] { return false; });
        HWND popup = Make(L"#32770", -4000, -4000, false);
        ShowWindow(popup, SW_SHOWNOACTIVATE);
        State.PopupList[POPUP_SLOTS - 1] = popup;  // keeps the timer off it
        const double t0 = Now();
        RaiseAndFocusWindow(popup);
        const double t1 = Now();
        CenterOnHostWindow(popup, GetHostWindow());
        const double t2 = Now();
        // The two foreground-lock writes that the raise makes, each sent to
        // every top-level window as a settings change.
        DWORD timeout = 0;
        SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
        const double t3 = Now();
        // Writes 0 and then restores the value read above, so the system setting is left as it was
        // found.
        SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDWININICHANGE);
        SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<PVOID>(static_cast<UINT_PTR>(timeout)),
                              SPIF_SENDWININICHANGE);
        locks.push_back((Now() - t3) / 1000.0);
        raises.push_back((t1 - t0) / 1000.0);
        centres.push_back((t2 - t1) / 1000.0);
        DestroyWindow(popup);
        State.PopupList[POPUP_SLOTS - 1] = nullptr;
    }
    // Unloads the plug-in and deletes the variable, so later figures run with the default timer.
    ShutdownPlugin(0);
    SetEnvironmentVariableW(L"Skylatch_Timer", nullptr);
    const Summary s = Summarize(fractions);
    Print(
        "  TimerMS %4d: n=%d popups  median %.2f x TimerMS (%.1f ms)  p99 %.2f x TimerMS (%.1f ms)  max %.2f x "
        "TimerMS%s"
        " | goal p99 <= 1.1 x TimerMS: %s\n",
        timerMs, static_cast<int>(fractions.size()), s.Median, s.Median * timerMs, s.P99, s.P99 * timerMs,
        fractions.empty() ? 0.0 : *std::max_element(fractions.begin(), fractions.end()),
        lost ? "  (some never placed!)" : "", Verdict(!lost && s.P99 <= 1.1));
    const Summary w = Summarize(waits), k = Summarize(works);
    Print(
        "  %-13s of which: wait for the tick median %.1f ms p99 %.1f ms; the tick's raise and placement median %.1f ms"
        " p99 %.1f ms\n",
        "", w.Median, w.P99, k.Median, k.P99);
    Print(
        "  %-13s RaiseAndFocusWindow alone median %.1f ms p99 %.1f ms; CenterOnHostWindow alone median %.1f ms "
        "(n=%d)\n",
        "", Summarize(raises).Median, Summarize(raises).P99, Summarize(centres).Median,
        static_cast<int>(raises.size()));
    Print("  %-13s (its two foreground-lock writes with their settings-change broadcast, alone: median %.1f ms)\n", "",
          Summarize(locks).Median);
}

// ---- 4. load ----

ULONGLONG CreationTime(DWORD processId) {
    // Returns 0 when the process cannot be opened or its times cannot be read.
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return 0;
    FILETIME created, exited, kernel, user;
    ULONGLONG result = 0;
    if (GetProcessTimes(process.Get(), &created, &exited, &kernel, &user))
        result = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    return result;
}

// Holds the id of the floor's timer so that the floor side of Compare can kill it after LoadFloor.
UINT_PTR floorTimer = 0;

void CALLBACK IdleTimerProc(HWND, UINT, UINT_PTR, DWORD) {}

// One process snapshot read through, the creation times along this process's
// ancestry, the two top-level enumerations of a bare console's detections
// (Console2, Take Command), and SetTimer.
// A process snapshot read through walks times, then closed.
void WalkSnapshot(int walks) {
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry;
    // The loop body is empty: only the cost of stepping through the snapshot is wanted. dwSize is
    // reset before each first call.
    for (int walk = 0; walk < walks; ++walk) {
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        }
    }
}

void SnapshotFloor() {
    // Static, so the 1024 entries, several hundred bytes each, do not sit on the stack. Processes
    // beyond 1024 are not copied.
    static PROCESSENTRY32W table[1024];
    int count = 0;
    {
        const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        PROCESSENTRY32W entry;
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more && count < 1024;
             more = Process32NextW(snapshot.Get(), &entry))
            table[count++] = entry;
    }
    DWORD id = GetCurrentProcessId();
    CreationTime(id);
    // Climbs from this process through its parents, reading each one's creation time. It stops at
    // a parent id of 0, at a parent missing from the snapshot, or after 256 levels.
    for (int depth = 0; depth < 256; ++depth) {
        const PROCESSENTRY32W* self = nullptr;
        for (int i = 0; i < count; ++i)
            if (table[i].th32ProcessID == id) self = &table[i];
        if (!self || self->th32ParentProcessID == 0) break;
        id = self->th32ParentProcessID;
        bool present = false;
        for (int i = 0; i < count; ++i) present = present || table[i].th32ProcessID == id;
        if (!present) break;
        CreationTime(id);
    }
}

void LoadFloor() {
    SnapshotFloor();
    EnumWindows(ReadAnyWindow, 0);
    EnumWindows(ReadAnyWindow, 0);
    // Uses 125 ms, the same period SetUpBareConsoleState gives TimerMS.
    floorTimer = SetTimer(nullptr, 0, 125, IdleTimerProc);
}

// The reads of the Windows Terminal and ConEmu checks on a bare console: the
// console window's class, and the module path of every attached process.
void ConsoleReadsFloor() {
    static wchar_t text[16384];
    text[0] = 0;
    RealGetWindowClassW(GetConsoleWindow(), text, 1024);
    DWORD ids[64];
    // The class is read into the first 1024 characters of the shared buffer; module paths may use
    // all 16384.
    const DWORD count = GetConsoleProcessList(ids, 64);
    // The i < 64 bound keeps the index inside ids even when the returned count is larger than the
    // array.
    for (DWORD i = 0; i < count && i < 64; ++i) {
        const UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]));
        if (!process) continue;
        K32GetModuleFileNameExW(process.Get(), nullptr, text, 16384);
    }
}

void BenchLoad() {
    Print(
        "\n4. Load vs its floor (bare console; floor: one process snapshot with creation-time reads up the\n"
        "   ancestry, two EnumWindows reading every class, one SetTimer). Goal <= 1.5\n");
    // Counts refused loads over both comparisons; it is printed after the first one only.
    int refused = 0;
    Compare(
        "InitializePlugin", 600, 1.5,
        [&](int) {
            ResetPluginState();
            if (InitializePlugin() != 0) ++refused;
            ShutdownPlugin(0);  // inside the measure: tiny next to the load
        },
        [](int) {
            LoadFloor();
            KillTimer(nullptr, floorTimer);
        });
    Print("  %-34s (each side includes its KillTimer; loads refused: %d)\n", "", refused);
    Compare(
        "InitializePlugin, wider floor", 600, 1.5,
        [&](int) {
            ResetPluginState();
            if (InitializePlugin() != 0) ++refused;
            ShutdownPlugin(0);
        },
        [](int) {
            LoadFloor();
            ConsoleReadsFloor();
            KillTimer(nullptr, floorTimer);
        });
    Print(
        "  %-34s (wider floor adds the console reads of a bare console's detections: the console window's\n"
        "  %-34s class, the console process list and each attached process's module path)\n",
        "", "");

    // Where the load's time goes: its steps called one after another in one
    // loop, median of each.
    struct Part {
        const char* Name;
        void (*Run)();
        std::vector<double> Times;
    };
    // Each part pairs a label with a call and collects its own samples. Rows in parentheses are
    // floors to read beside BuildAncestorList.
    Part parts[] = {
        {"BuildAncestorList", [] { BuildAncestorList(GetCurrentProcessId()); }, {}},
        {"(floor: snapshot and times)", SnapshotFloor, {}},
        {"(a snapshot read through once)", [] { WalkSnapshot(1); }, {}},
        {"(a snapshot read through twice)", [] { WalkSnapshot(2); }, {}},
        {"LoadOption x4",
         [] {
             for (int i = 0; i < 4; ++i) LoadOption(L"Skylatch_Timer", L"TimerMS", 10, 1000, 125);
         },
         {}},
        {"FindConsole2Window", [] { FindConsole2Window(); }, {}},
        {"FindWinTermWindow", [] { FindWinTermWindow(); }, {}},
        {"FindTakeCommandWindow", [] { FindTakeCommandWindow(); }, {}},
        {"FindConEmuWindow", [] { FindConEmuWindow(); }, {}},
        {"SetTimer+KillTimer", [] { KillTimer(nullptr, SetTimer(nullptr, 0, 125, IdleTimerProc)); }, {}},
    };
    // Runs every part once per round, in table order, for 300 rounds. The list is freed at the end
    // of each round, so BuildAncestorList does the full build every time.
    for (int i = 0; i < 300; ++i) {
        for (Part& part : parts) {
            const double start = Now();
            part.Run();
            part.Times.push_back(Now() - start);
        }
        FreeAncestorList();
    }
    Print("  load steps, median of 300 each, called in turn in one loop:\n");
    for (Part& part : parts) Print("    %-34s %7.0f us\n", part.Name, Summarize(part.Times).Median);
    ResetPluginState();
}

// ---- 5. footprint ----

struct Footprint {
    SIZE_T PrivateBytes;   // GetProcessMemoryInfo PrivateUsage (0 where not reported)
    SIZE_T PrivateCommit;  // committed private pages, walked with VirtualQuery
    DWORD Handles;         // GetProcessHandleCount (0 where not reported)
    DWORD ProbedHandles;   // kernel handles that GetHandleInformation accepts
    DWORD ThreadWindows;   // top-level windows of this thread
};

// Handle values are multiples of 4, so this tries 4 through 0xFFFC, 16383 values, and counts those
// the system accepts. The count does not depend on GetProcessHandleCount.
DWORD ProbeHandles() {
    DWORD count = 0;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

SIZE_T PrivateCommitted() {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION info;
    // Walks the address space region by region from address zero, each region starting where the
    // last ended. It stops when VirtualQuery fails past the end of user space, or when the next
    // address does not advance.
    for (char* address = nullptr; VirtualQuery(address, &info, sizeof info) == sizeof info;) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        char* next = static_cast<char*>(info.BaseAddress) + info.RegionSize;
        if (next <= address) break;
        address = next;
    }
    return total;
}

Footprint ReadFootprint() {
    // Zero-initialised, so a figure whose call fails stays 0 rather than taking a stale value.
    Footprint f = {};
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters))
        f.PrivateBytes = counters.PrivateUsage;
    f.PrivateCommit = PrivateCommitted();
    GetProcessHandleCount(GetCurrentProcess(), &f.Handles);
    f.ProbedHandles = ProbeHandles();
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&f.ThreadWindows));
    return f;
}

void PrintGrowth(const char* name, const char* unit, unsigned long before, unsigned long after) {
    // Signed, so a shrink comes out negative and still meets the goal of no growth.
    const long growth = static_cast<long>(after) - static_cast<long>(before);
    Print("  %-40s before %10lu %-7s after %10lu %-7s growth %+ld %-7s | goal no growth: %s\n", name, before, unit,
          after, unit, growth, unit, Verdict(growth <= 0));
}

// Ticks with popups and other windows opening and closing on the host thread.
void ChurnTicks(int ticks, std::vector<HWND>* popups, std::vector<HWND>* others) {
    for (int tick = 0; tick < ticks; ++tick) {
        // Every 40 ticks a visible popup appears. Once more than 6 exist the oldest is destroyed,
        // so after this step at most 6 remain. Over 100,000 ticks that is 2500 popups.
        if (tick % 40 == 0) {
            popups->push_back(Make(L"#32770", 200, 200, true));
            if (popups->size() > 6) {
                DestroyWindow(popups->front());
                popups->erase(popups->begin());
            }
        }
        if (tick % 100 == 50) {
            // A new window at ticks 50, 150, 250 and so on, visible only at 50, 250, 450 and so
            // on, so visible and hidden ones alternate. At most 10 are kept.
            others->push_back(Make(L"Static", 300, 300, tick % 200 == 50));
            if (others->size() > 10) {
                DestroyWindow(others->front());
                others->erase(others->begin());
            }
        }
        Tick();
        // Messages are pumped every 10 ticks rather than every tick, so destruction and show
        // messages pile up between ticks as they can in a busy host.
        if (tick % 10 == 0) PumpPending();
    }
    PumpPending();
}

void BenchFootprint() {
    Print(
        "\n5. Footprint: 100,000 ticks with churn (a popup opened every 40 ticks, the oldest of 7 closed;\n"
        "   another window every 100). Goal: no growth\n");
    SetUpBareConsoleState();
    std::vector<HWND> popups, others;
    ChurnTicks(5000, &popups, &others);  // brings every cache to its working size
    // Both readings are taken outside the timed run, so their own cost is not in the reported
    // seconds.
    const Footprint before = ReadFootprint();
    const double start = Now();
    ChurnTicks(100000, &popups, &others);
    const double seconds = (Now() - start) / 1e6;
    const Footprint after = ReadFootprint();
    PrintGrowth("private bytes (PrivateUsage)", "bytes", before.PrivateBytes, after.PrivateBytes);
    PrintGrowth("private committed bytes (VirtualQuery)", "bytes", before.PrivateCommit, after.PrivateCommit);
    PrintGrowth("handles (GetProcessHandleCount)", "handles", before.Handles, after.Handles);
    PrintGrowth("handles (probed)", "handles", before.ProbedHandles, after.ProbedHandles);
    PrintGrowth("top-level windows of the thread", "windows", before.ThreadWindows, after.ThreadWindows);
    Print("  (100,000 ticks with churn took %.1f s)\n", seconds);
    DestroyAll(&popups);
    DestroyAll(&others);
    ResetPluginState();
}

}  // namespace

int main(int argc, char** argv) {
    InstallCrashReport();
    // If the file cannot be opened, copyFile stays null and output goes to standard output only.
    if (argc > 1) copyFile = std::fopen(argv[1], "w");
    // A console of our own, as a command processor has: wine started from a
    // shell gives none. Standard output stays where it was.
    FreeConsole();
    AllocConsole();
    // The loaded message is not wanted among the figures.
    SetEnvironmentVariableW(L"noloadmsg", L"1");
    Print("Skylatch benchmarks: console window %s, QueryPerformanceCounter, op and floor interleaved\n\n",
          GetConsoleWindow() ? "present" : "ABSENT");

    const bool only = argc > 2;  // a second argument picks one figure: 1..5
    // Only the first character of the second argument is read: "3" picks figure 3, and "12" picks
    // figure 1.
    const int pick = only ? argv[2][0] - '0' : 0;
    if (!only || pick == 1) BenchTick();
    if (!only || pick == 2) BenchWinTerm();
    if (!only || pick == 3) {
        Print(
            "\n3. Reaction time: popup shown off-screen at a random timer phase until it stands inside the host\n"
            "   window or work area; real load, SetTimer and message loop. Goal: p99 <= 1.1 x TimerMS\n");
        // The same measurement at the default 125 ms period with 200 popups, then at 10 ms with
        // 300.
        BenchReaction(125, 200);
        BenchReaction(10, 300);
    }
    if (!only || pick == 4) BenchLoad();
    if (!only || pick == 5) BenchFootprint();
    if (copyFile) std::fclose(copyFile);
    return 0;
}
