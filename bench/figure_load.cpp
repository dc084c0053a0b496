// 4. The load (InitializePlugin and ShutdownPlugin) of a bare console
// against its floor: one process snapshot with the creation times up this
// process's ancestry, the two top-level enumerations of a bare console's
// detections (Console2, Take Command), and SetTimer; then against a wider
// floor with the console reads of the other detections; then the median of
// each load step, called one after another in one loop.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <vector>

#include "bench_support.h"
#include "detect/ancestry.h"
#include "detect/hosts.h"
#include "figures.h"
#include "frame/base/options.h"
#include "frame/core/plugin.h"
#include "frame/base/plugin_state.h"
#include "frame/pure/unique.h"
#include "watch/early.h"

namespace {

ULONGLONG CreationTime(DWORD processId) {
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return 0;
    FILETIME created, exited, kernel, user;
    ULONGLONG result = 0;
    if (GetProcessTimes(process.Get(), &created, &exited, &kernel, &user))
        result = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    return result;
}

// A process snapshot read through walks times, then closed.
void WalkSnapshot(int walks) {
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry;
    for (int walk = 0; walk < walks; ++walk) {
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        }
    }
}

// A process snapshot copied into table (at most capacity records); the
// number of records.
int ReadSnapshot(PROCESSENTRY32W* table, int capacity) {
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    int count = 0;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more && count < capacity;
         more = Process32NextW(snapshot.Get(), &entry))
        table[count++] = entry;
    return count;
}

// One snapshot, and the creation time of each process up this one's ancestry
// while the parent is in the snapshot.
void SnapshotFloor() {
    static PROCESSENTRY32W table[1024];
    const int count = ReadSnapshot(table, 1024);
    DWORD id = GetCurrentProcessId();
    CreationTime(id);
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

void CALLBACK IdleTimerProc(HWND, UINT, UINT_PTR, DWORD) {}

UINT_PTR floorTimer = 0;

// The calls that the placement before the first show cannot avoid at load
// and at shutdown: comctl32 loaded and its three functions found, a
// message-only window of a class of its own, the CBT hook; and their undoing.
LRESULT CALLBACK PassOn(int code, WPARAM wParam, LPARAM lParam) {
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
HMODULE floorComctl32 = nullptr;
HWND floorWindow = nullptr;
HHOOK floorHook = nullptr;

void HookFloor() {
    floorComctl32 = LoadLibraryW(L"comctl32.dll");
    for (const char* name : {"SetWindowSubclass", "RemoveWindowSubclass", "DefSubclassProc"})
        GetProcAddress(floorComctl32, name);
    RegisterPlainClass(L"Skylatch bench load floor");
    floorWindow = CreateWindowExW(0, L"Skylatch bench load floor", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    floorHook = SetWindowsHookExW(WH_CBT, PassOn, nullptr, GetCurrentThreadId());
}

void UndoHookFloor() {
    UnhookWindowsHookEx(floorHook);
    DestroyWindow(floorWindow);
    UnregisterClassW(L"Skylatch bench load floor", GetModuleHandleW(nullptr));
    FreeLibrary(floorComctl32);
}

void LoadFloor() {
    SnapshotFloor();
    EnumWindows(ReadAnyWindow, 0);
    EnumWindows(ReadAnyWindow, 0);
    floorTimer = SetTimer(nullptr, 0, 125, IdleTimerProc);
    HookFloor();
}

// The reads of the Windows Terminal and ConEmu checks on a bare console: the
// console window's class, and the module path of every attached process.
void ConsoleReadsFloor() {
    static wchar_t text[16384];
    text[0] = 0;
    RealGetWindowClassW(GetConsoleWindow(), text, 1024);
    DWORD ids[64];
    const DWORD count = GetConsoleProcessList(ids, 64);
    for (DWORD i = 0; i < count && i < 64; ++i) {
        const UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]));
        if (!process) continue;
        K32GetModuleFileNameExW(process.Get(), nullptr, text, 16384);
    }
}

// The plug-in loaded and shut down again; a refused load is counted.
void LoadAndShutdown(int* refused) {
    ResetPluginState();
    if (InitializePlugin() != PLUGIN_LOADED) ++*refused;
    ShutdownPlugin(0);  // inside the measure: tiny next to the load
}

void CompareLoads() {
    int refused = 0;
    Compare(
        "InitializePlugin", 600, 1.5, [&](int) { LoadAndShutdown(&refused); },
        [](int) {
            LoadFloor();
            KillTimer(nullptr, floorTimer);
            UndoHookFloor();
        });
    Print("  %-34s (each side includes its KillTimer and the hook's undoing; loads refused: %d)\n", "", refused);
    Compare(
        "InitializePlugin, wider floor", 600, 1.5, [&](int) { LoadAndShutdown(&refused); },
        [](int) {
            LoadFloor();
            ConsoleReadsFloor();
            KillTimer(nullptr, floorTimer);
            UndoHookFloor();
        });
    Print(
        "  %-34s (wider floor adds the console reads of a bare console's detections: the console window's\n"
        "  %-34s class, the console process list and each attached process's module path)\n",
        "", "");
}

// Where the load's time goes: its steps called one after another in one
// loop, median of each.
void PrintLoadSteps() {
    struct Step {
        const char* Name;
        void (*Run)();
        std::vector<double> Times;
    };
    Step steps[] = {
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
        {"StartEarlyPlacement+Stop",
         [] {
             StartEarlyPlacement();
             StopEarlyPlacement();
         },
         {}},
        {"(floor: the hook's calls, undone)",
         [] {
             HookFloor();
             UndoHookFloor();
         },
         {}},
    };
    for (int i = 0; i < 300; ++i) {
        for (Step& step : steps) {
            const double start = Now();
            step.Run();
            step.Times.push_back(Now() - start);
        }
        FreeAncestorList();
    }
    Print("  load steps, median of 300 each, called in turn in one loop:\n");
    for (Step& step : steps) Print("    %-34s %7.0f us\n", step.Name, Summarize(step.Times).Median);
}

}  // namespace

void FigureLoad() {
    Print(
        "\n4. Load vs its floor (bare console; floor: one process snapshot with creation-time reads up the\n"
        "   ancestry, two EnumWindows reading every class, one SetTimer, and the placement before the first\n"
        "   show's calls: comctl32 loaded, a message-only window and its class, one SetWindowsHookExW). Goal <= 1.5\n");
    CompareLoads();
    PrintLoadSteps();
    ResetPluginState();
}
