// 2. The search for the Windows Terminal window that hosts a pseudo console
// (FindWinTermWindowFor) against one walk of every top-level window reading
// its class, with 100 and then 1000 hidden filler windows beside it. The
// search keeps the ancestor list it builds on its first call: no process
// snapshot after that.
//
// Then the search for any other pseudo-console terminal as a tick makes it
// (FindTerminalWindowFor, with the window found before), against one walk of
// every top-level window reading its class, process and styles, with the
// same fillers. The terminal must be an ancestor's window: the ancestor list
// is built for a suspended child of this program, so that this program is
// the parent whose visible window the walk finds. Every filler is then a
// window of that parent too, which the search records (the heavier case: on
// a desktop most windows belong to processes that are no ancestors).
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "detect/ancestry.h"
#include "detect/hosts.h"
#include "figures.h"
#include "frame/base/plugin_state.h"

namespace {

void AddFillers(std::vector<UniqueWindow>* fillers, int count) {
    while (static_cast<int>(fillers->size()) < count)
        fillers->emplace_back(MakeWindow(L"SkylatchBenchFiller", 0, 0, false));
    PumpPending();
}

void CompareSearch(int extra, HWND pseudo, HWND terminal) {
    int topLevel = 0;
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&topLevel));
    FreeAncestorList();
    const HWND found = FindWinTermWindowFor(pseudo);  // builds AncestorList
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
          allFound ? "yes" : "NO", count, State.AncestorList == list && State.AncestorCount == count ? "yes" : "NO");
}

// EnumWindows callback of the terminal search's floor: what the search may
// read of a window.
BOOL CALLBACK ReadWindowFacts(HWND window, LPARAM) {
    wchar_t name[1024];
    name[0] = 0;
    RealGetWindowClassW(window, name, 1024);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    GetWindowLongW(window, GWL_STYLE);
    GetWindowLongW(window, GWL_EXSTYLE);
    return TRUE;
}

// A child of this program that never runs: the process the search is made
// for, below this program.
PROCESS_INFORMATION StartSuspendedChild() {
    PROCESS_INFORMATION child = {};
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(path) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &child))
        child = PROCESS_INFORMATION{};
    return child;
}

void CompareTerminalSearch(int extra, HWND pseudo, HWND terminal) {
    int topLevel = 0;
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&topLevel));
    const HWND found = FindTerminalWindowFor(pseudo, nullptr);
    bool allFound = found == terminal;
    const DWORD* list = State.AncestorList;
    char name[64];
    std::snprintf(name, sizeof name, "%4d extra (%4d top-level)", extra, topLevel);
    Compare(
        name, extra >= 1000 ? 400 : 2000, 1.3,
        [&](int) { allFound = allFound && FindTerminalWindowFor(pseudo, terminal) == terminal; },
        [](int) { EnumWindows(ReadWindowFacts, 0); });
    Print("  %-34s terminal found every call: %s; AncestorList kept, no snapshot after it: %s\n", "",
          allFound ? "yes" : "NO", State.AncestorList == list ? "yes" : "NO");
}

void TerminalSearch() {
    Print(
        "\n2b. Search for another pseudo-console terminal as a tick makes it vs its floor (FindTerminalWindowFor a\n"
        "   \"PseudoConsoleWindow\" window with no owner, the window found before; the terminal's window is\n"
        "   this program's, the ancestor list a suspended child's; floor: EnumWindows reading every window's\n"
        "   class, process and styles). Goal <= 1.3\n");
    RegisterPlainClass(L"SkylatchBenchTerminal");
    SetUpBareConsoleState();
    const PROCESS_INFORMATION child = StartSuspendedChild();
    if (!child.hProcess || BuildAncestorList(child.dwProcessId) < 2) {
        Print("  the suspended child could not be started or traced: not measured\n");
    } else {
        const UniqueWindow pseudo(MakeWindow(L"PseudoConsoleWindow", 0, 0, false));
        const UniqueWindow terminal(MakeWindow(L"SkylatchBenchTerminal", 100, 100, true));
        std::vector<UniqueWindow> fillers;
        for (int extra : {100, 1000}) {
            AddFillers(&fillers, extra);
            CompareTerminalSearch(extra, pseudo.Get(), terminal.Get());
        }
    }
    if (child.hProcess) {
        TerminateProcess(child.hProcess, 0);
        WaitForSingleObject(child.hProcess, 5000);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    }
    PumpPending();
    ResetPluginState();
}

}  // namespace

void FigureWinTermSearch() {
    Print(
        "\n2. Windows Terminal search vs its floor (FindWinTermWindowFor a \"PseudoConsoleWindow\" window,\n"
        "   a \"CASCADIA_HOSTING_WINDOW_CLASS\" window of this process; floor: EnumWindows reading every class)."
        " Goal <= 1.3\n");
    RegisterPlainClass(L"PseudoConsoleWindow");
    RegisterPlainClass(L"CASCADIA_HOSTING_WINDOW_CLASS");
    RegisterPlainClass(L"SkylatchBenchFiller");
    SetUpBareConsoleState();
    {
        const UniqueWindow pseudo(MakeWindow(L"PseudoConsoleWindow", 0, 0, false));
        const UniqueWindow terminal(MakeWindow(L"CASCADIA_HOSTING_WINDOW_CLASS", 100, 100, true));
        std::vector<UniqueWindow> fillers;  // destroyed first, then the terminal, then the pseudo console
        for (int extra : {100, 1000}) {
            AddFillers(&fillers, extra);
            CompareSearch(extra, pseudo.Get(), terminal.Get());
        }
    }
    PumpPending();
    ResetPluginState();
    TerminalSearch();
}
