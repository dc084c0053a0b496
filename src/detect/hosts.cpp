#include "detect/hosts.h"

#include <cwchar>
#include <utility>

#include "command/pure/number.h"
#include "detect/ancestry.h"
#include "detect/pure/names.h"
#include "frame/base/host_api.h"
#include "frame/base/plugin_state.h"
#include "frame/pure/buffers.h"
#include "frame/pure/unique.h"

namespace {

constexpr int CONSOLE_MARK_WRITES = 256;
constexpr wchar_t CONSOLE_MARK[] = L"A\bB\bC\bD\b \b";

// The class of window into className (cleared first); false when it cannot be read.
bool ReadClass(HWND window, LPWSTR className, int capacity) {
    wmemset(className, 0, capacity);
    if (!window) return false;
    return RealGetWindowClassW(window, className, capacity) != 0;
}

DWORD OwnerOf(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

struct CandidateSearch {
    bool (*Matches)(LPCWSTR className);
    CandidateTable* Table;
};

// EnumWindows callback: a matching window goes into the first empty slot;
// a full table ignores it. The enumeration always runs to its end.
BOOL CALLBACK CollectCandidate(HWND window, LPARAM parameter) {
    // The search record comes through EnumWindows' pointer-wide LPARAM.
    auto* search = reinterpret_cast<CandidateSearch*>(parameter);
    if (!search || !search->Table) return TRUE;
    wchar_t className[CLASS_CHARS];
    if (!ReadClass(window, className, CLASS_CHARS) || !search->Matches(className)) return TRUE;
    for (HWND& slot : search->Table->Windows) {
        if (!slot) {
            slot = window;
            break;
        }
    }
    return TRUE;
}

struct FirstOfClass {
    LPCWSTR ClassName;
    HWND Found;
};

// EnumWindows callback: remembers the first window of the class and lets
// the enumeration run to its end.
BOOL CALLBACK NoteFirstOfClass(HWND window, LPARAM parameter) {
    // The search record comes through EnumWindows' pointer-wide LPARAM.
    auto* search = reinterpret_cast<FirstOfClass*>(parameter);
    if (!search || search->Found) return TRUE;
    wchar_t className[CLASS_CHARS];
    if (ReadClass(window, className, CLASS_CHARS) && IsClass(className, search->ClassName)) search->Found = window;
    return TRUE;
}

bool IsConsole2ClassName(LPCWSTR className) { return IsClass(className, CONSOLE2_CLASS); }

// Writes the mark strings straight to the console's screen buffer, not
// through standard output. Without a console nothing is written.
void WriteConsoleMarks() {
    UniqueHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    if (!console) return;
    const DWORD length = static_cast<DWORD>(wcslen(CONSOLE_MARK));
    for (int i = 0; i < CONSOLE_MARK_WRITES; ++i) {
        DWORD written = 0;
        WriteConsoleW(console.Get(), CONSOLE_MARK, length, &written, nullptr);
    }
}

// Builds the ancestor list when it is empty; false when it stays empty.
bool HaveAncestorList() {
    if (!State.AncestorList || State.AncestorCount == 0) BuildAncestorList(GetCurrentProcessId());
    return State.AncestorList && State.AncestorCount > 0;
}

// The console window's class is "PseudoConsoleWindow", read as
// FindWinTermWindowFor reads it.
bool IsPseudoConsoleWindow(HWND consoleWindow) {
    wchar_t className[CLASS_CHARS];
    ReadClass(consoleWindow, className, CLASS_CHARS);
    return IsPseudoConsoleClass(className);
}

// Whether processId is one of this process's ancestors (entry 0, this
// process, is not).
bool IsOtherAncestor(DWORD processId) {
    if (processId == 0 || !State.AncestorList) return false;
    for (int i = 1; i < State.AncestorCount; ++i)
        if (State.AncestorList[i] == processId) return true;
    return false;
}

// One enumeration's work: Windows Terminal's candidates when asked for, and
// the records of the ancestors' windows.
struct DesktopReading {
    PseudoConsoleDesktop* Candidates;  // gets Windows Terminal's candidates; null: none wanted
    WindowRecordList* Windows;
};

// EnumWindows callback: never stops the enumeration. The owner and the tool
// window style are read only for a visible window of an ancestor: the
// search passes over an invisible one whatever they are.
BOOL CALLBACK ReadDesktopWindow(HWND window, LPARAM parameter) {
    // The reading comes through EnumWindows' pointer-wide LPARAM.
    auto* reading = reinterpret_cast<DesktopReading*>(parameter);
    if (!reading || !reading->Windows) return TRUE;
    DWORD processId = 0;
    bool processRead = false;
    if (PseudoConsoleDesktop* desktop = reading->Candidates) {
        wchar_t className[CLASS_CHARS];
        if (ReadClass(window, className, CLASS_CHARS) && IsClass(className, WINTERM_CLASS) &&
            desktop->WinTermCount < CANDIDATE_SLOTS) {
            processId = OwnerOf(window);
            processRead = true;
            desktop->WinTermWindows[desktop->WinTermCount] = window;
            desktop->WinTermProcessIds[desktop->WinTermCount] = processId;
            ++desktop->WinTermCount;
        }
    }
    if (!processRead) processId = OwnerOf(window);
    if (!IsOtherAncestor(processId)) return TRUE;
    TopLevelWindow record = {window, processId, IsWindowVisible(window) != FALSE, false, false};
    if (record.Visible) {
        record.Owned = GetWindow(window, GW_OWNER) != nullptr;
        record.ToolWindow = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
    }
    reading->Windows->Add(record);
    return TRUE;
}

// The facts of rule (a): the console window's root owner, whether it is
// top-level and visible.
TerminalFacts ReadRootOwner(HWND consoleWindow) {
    TerminalFacts facts = {};
    facts.Console = consoleWindow;
    facts.RootOwner = GetAncestor(consoleWindow, GA_ROOTOWNER);
    if (facts.RootOwner && facts.RootOwner != consoleWindow) {
        facts.RootOwnerTopLevel = (GetWindowLongW(facts.RootOwner, GWL_STYLE) & WS_CHILD) == 0;
        facts.RootOwnerVisible = IsWindowVisible(facts.RootOwner) != FALSE;
    }
    return facts;
}

// Rule (b)'s decision over recorded windows, with the rest of its facts
// read now.
HWND ChooseAmongRecords(TerminalFacts facts, const WindowRecordList& windows, HWND previous) {
    if (!windows.Complete() || windows.Count() == 0) return nullptr;
    facts.Ancestors = State.AncestorList;
    facts.AncestorCount = State.AncestorCount;
    const HWND shell = GetShellWindow();
    facts.ShellProcess = shell ? OwnerOf(shell) : 0;
    facts.Foreground = GetForegroundWindow();
    facts.Previous = previous;
    facts.Windows = windows.Items();
    facts.WindowCount = windows.Count();
    return ChooseTerminalWindow(facts);
}

}  // namespace

int CollectCandidates(bool (*matches)(LPCWSTR className), CandidateTable* table) {
    if (!table) return 0;
    *table = CandidateTable{};
    if (!matches) return 0;
    CandidateSearch search = {matches, table};
    EnumWindows(CollectCandidate, reinterpret_cast<LPARAM>(&search));
    int filled = 0;
    for (; filled < CANDIDATE_SLOTS && table->Windows[filled]; ++filled)
        table->ProcessIds[filled] = OwnerOf(table->Windows[filled]);
    return filled;
}

HWND FindFirstWindowOfClass(LPCWSTR className) {
    FirstOfClass search = {className, nullptr};
    EnumWindows(NoteFirstOfClass, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

HWND ConEmuWindowFromText(LPCWSTR text) {
    DWORD value = 0;
    if (!text || !*text || ParseNumber(text, &value) != NUMBER_STORED) return nullptr;
    HWND window = WindowFromHandleValue(value);
    wchar_t className[CLASS_CHARS];
    if (!ReadClass(window, className, CLASS_CHARS)) return nullptr;
    return IsClass(className, CONEMU_CLASS) ? window : nullptr;
}

BOOL CALLBACK CollectWindowsOfClass(HWND window, LPARAM parameter) {
    // The search record comes through EnumWindows' pointer-wide LPARAM.
    auto* search = reinterpret_cast<WindowClassSearch*>(parameter);
    if (!search || !search->Windows) return TRUE;
    wchar_t className[CLASS_CHARS];
    if (!ReadClass(window, className, CLASS_CHARS) || !IsClass(className, search->ClassName)) return TRUE;
    if (search->Count >= search->Capacity) return FALSE;
    search->Windows[search->Count] = window;
    if (search->ProcessIds) search->ProcessIds[search->Count] = OwnerOf(window);
    ++search->Count;
    return TRUE;
}

HWND FindConsole2Window() {
    CandidateTable table;
    if (CollectCandidates(IsConsole2ClassName, &table) == 0) return nullptr;
    const DWORD self = GetCurrentProcessId();
    DWORD child = 0;
    const int slot = FindAncestorSlot(self, GetParentPID, table.ProcessIds, CANDIDATE_SLOTS, &child);
    if (slot == NO_CANDIDATE_SLOT) return nullptr;
    // Asked only when Console2 is not the direct parent.
    const DWORD consoleOwner = child == self ? 0 : OwnerOf(GetConsoleWindow());
    return Console2Hosts(self, child, consoleOwner) ? table.Windows[slot] : nullptr;
}

HWND FindTakeCommandWindow() {
    CandidateTable table;
    if (CollectCandidates(IsTakeCommandClass, &table) == 0) return nullptr;
    WriteConsoleMarks();
    ConsoleProcessList attached;
    ReadConsoleProcessList(&attached);
    if (attached.Count == 0) return nullptr;
    const int slot = FindAttachedSlot(attached.Ids.Get(), attached.Count, table.ProcessIds, CANDIDATE_SLOTS);
    return slot == NO_CANDIDATE_SLOT ? nullptr : table.Windows[slot];
}

HWND FindConEmuWindow() {
    constexpr size_t COMMAND_CHARS = MODULE_PATH_CHARS + 32;
    UniqueArray<wchar_t> path(AllocateArray<wchar_t>(MODULE_PATH_CHARS));
    UniqueArray<wchar_t> command(AllocateArray<wchar_t>(COMMAND_CHARS));
    if (!path || !command) return nullptr;
    wmemset(path.Get(), 0, MODULE_PATH_CHARS);
    if (FindConEmuCPath(path.Get()) != CONEMUC_FOUND) return nullptr;
    if (!FormatConEmuCheck(path.Get(), command.Get(), COMMAND_CHARS)) return nullptr;
    if (Command(command.Get(), 0) != HOST_COMMAND_SUCCEEDED) return nullptr;

    // A "ConEmuHWND" value too long for its buffer reads as empty: the
    // buffer's content is then undefined.
    wchar_t value[ENVIRONMENT_CHARS] = {};
    const DWORD length = GetEnvironmentVariableW(L"ConEmuHWND", value, ENVIRONMENT_CHARS);
    if (length >= ENVIRONMENT_CHARS) value[0] = L'\0';
    if (HWND named = ConEmuWindowFromText(value)) return named;
    return FindFirstWindowOfClass(CONEMU_CLASS);
}

HWND FindWinTermWindowFor(HWND consoleWindow) {
    wchar_t className[CLASS_CHARS];
    ReadClass(consoleWindow, className, CLASS_CHARS);
    if (!IsPseudoConsoleClass(className)) return nullptr;

    HWND windows[CANDIDATE_SLOTS] = {};
    DWORD processIds[CANDIDATE_SLOTS] = {};
    WindowClassSearch search = {WINTERM_CLASS, CANDIDATE_SLOTS, 0, windows, processIds};
    EnumWindows(CollectWindowsOfClass, reinterpret_cast<LPARAM>(&search));
    if (search.Count < 1) return nullptr;
    // The ancestor list is built only when a window has an owner to compare.
    bool anyOwner = false;
    for (UINT i = 0; i < search.Count; ++i) anyOwner = anyOwner || processIds[i] != 0;
    if (!anyOwner || !HaveAncestorList()) return nullptr;
    return FirstWindowOwnedBy(search, State.AncestorList, State.AncestorCount);
}

HWND FindWinTermWindow() { return FindWinTermWindowFor(GetConsoleWindow()); }

bool WindowRecordList::Add(const TopLevelWindow& window) {
    if (failed_) return false;
    if (count_ == room_) {
        const int room = room_ ? 2 * room_ : 16;
        UniqueArray<TopLevelWindow> grown(AllocateArray<TopLevelWindow>(static_cast<size_t>(room)));
        if (!grown) {
            failed_ = true;
            return false;
        }
        for (int i = 0; i < count_; ++i) grown.Get()[i] = items_.Get()[i];
        items_ = std::move(grown);
        room_ = room;
    }
    items_.Get()[count_++] = window;
    return true;
}

HWND FindTerminalWindowFor(HWND consoleWindow, HWND previous) {
    if (!IsPseudoConsoleWindow(consoleWindow)) return nullptr;
    const TerminalFacts facts = ReadRootOwner(consoleWindow);
    if (RootOwnerIsTerminal(facts)) return facts.RootOwner;
    // Rule (b) needs a parent to walk to.
    if (!HaveAncestorList() || State.AncestorCount < 2) return nullptr;
    WindowRecordList windows;
    DesktopReading reading = {nullptr, &windows};
    EnumWindows(ReadDesktopWindow, reinterpret_cast<LPARAM>(&reading));
    return ChooseAmongRecords(facts, windows, previous);
}

HWND FindTerminalWindow() { return FindTerminalWindowFor(GetConsoleWindow(), State.TerminalWindow); }

void ReadPseudoConsoleDesktop(HWND consoleWindow, PseudoConsoleDesktop* desktop) {
    if (!desktop) return;
    desktop->Console = consoleWindow;
    desktop->Pseudo = IsPseudoConsoleWindow(consoleWindow);
    if (!desktop->Pseudo) return;
    HaveAncestorList();
    DesktopReading reading = {desktop, &desktop->Windows};
    EnumWindows(ReadDesktopWindow, reinterpret_cast<LPARAM>(&reading));
}

HWND WinTermWindowOn(const PseudoConsoleDesktop& desktop) {
    if (!desktop.Pseudo || desktop.WinTermCount < 1) return nullptr;
    // FindWinTermWindowFor's record, over a copy of this reading's table.
    HWND windows[CANDIDATE_SLOTS];
    DWORD processIds[CANDIDATE_SLOTS];
    for (int i = 0; i < CANDIDATE_SLOTS; ++i) {
        windows[i] = desktop.WinTermWindows[i];
        processIds[i] = desktop.WinTermProcessIds[i];
    }
    WindowClassSearch search = {WINTERM_CLASS, CANDIDATE_SLOTS, desktop.WinTermCount, windows, processIds};
    bool anyOwner = false;
    for (UINT i = 0; i < search.Count; ++i) anyOwner = anyOwner || search.ProcessIds[i] != 0;
    if (!anyOwner || !HaveAncestorList()) return nullptr;
    return FirstWindowOwnedBy(search, State.AncestorList, State.AncestorCount);
}

HWND TerminalWindowOn(const PseudoConsoleDesktop& desktop, HWND previous) {
    if (!desktop.Pseudo) return nullptr;
    const TerminalFacts facts = ReadRootOwner(desktop.Console);
    if (RootOwnerIsTerminal(facts)) return facts.RootOwner;
    if (!State.AncestorList || State.AncestorCount < 2) return nullptr;
    return ChooseAmongRecords(facts, desktop.Windows, previous);
}
