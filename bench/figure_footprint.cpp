// 5. Footprint: the process's private memory, its handles and its thread's
// top-level windows before and after 100,000 ordinary ticks while popups and
// other windows open and close on the host thread. Goal: no growth.
#include <windows.h>
#include <psapi.h>

#include <vector>

#include "bench_support.h"
#include "figures.h"
#include "frame/base/plugin_state.h"

namespace {

struct Footprint {
    SIZE_T PrivateBytes;   // GetProcessMemoryInfo PrivateUsage (0 where not reported)
    SIZE_T PrivateCommit;  // committed private pages, walked with VirtualQuery
    DWORD Handles;         // GetProcessHandleCount (0 where not reported)
    DWORD ProbedHandles;   // kernel handles that GetHandleInformation accepts
    DWORD ThreadWindows;   // top-level windows of this thread
};

Footprint ReadFootprint() {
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
    const long growth = static_cast<long>(after) - static_cast<long>(before);
    Print("  %-40s before %10lu %-7s after %10lu %-7s growth %+ld %-7s | goal no growth: %s\n", name, before, unit,
          after, unit, growth, unit, Verdict(growth <= 0));
}

// Adds a window to the list, and closes the oldest once it holds more than
// keep.
void Churn(std::vector<UniqueWindow>* windows, HWND added, size_t keep) {
    windows->emplace_back(added);
    if (windows->size() > keep) windows->erase(windows->begin());
}

// Ticks with popups and other windows opening and closing on the host thread.
void ChurnTicks(int ticks, std::vector<UniqueWindow>* popups, std::vector<UniqueWindow>* others) {
    for (int tick = 0; tick < ticks; ++tick) {
        if (tick % 40 == 0) Churn(popups, MakeWindow(L"#32770", 200, 200, true), 6);
        if (tick % 100 == 50) Churn(others, MakeWindow(L"Static", 300, 300, tick % 200 == 50), 10);
        Tick();
        if (tick % 10 == 0) PumpPending();
    }
    PumpPending();
}

}  // namespace

void FigureFootprint() {
    Print(
        "\n5. Footprint: 100,000 ticks with churn (a popup opened every 40 ticks, the oldest of 7 closed;\n"
        "   another window every 100). Goal: no growth\n");
    SetUpBareConsoleState();
    std::vector<UniqueWindow> popups, others;
    ChurnTicks(5000, &popups, &others);  // brings every cache to its working size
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
    CloseAll(&popups);
    CloseAll(&others);
    ResetPluginState();
}
