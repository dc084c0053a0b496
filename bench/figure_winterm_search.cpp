// 2. The search for the Windows Terminal window that hosts a pseudo console
// (FindWinTermWindowFor) against one walk of every top-level window reading
// its class, with 100 and then 1000 hidden filler windows beside it. The
// search keeps the ancestor list it builds on its first call: no process
// snapshot after that.
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "detect/hosts.h"
#include "figures.h"
#include "frame/plugin_state.h"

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
}
