// The decisions of the host searches over plain data: which candidate
// window a process walk or a console's process list picks, and the texts
// and handle values they read. No system call of their own.
#pragma once

#include <windows.h>

// Windows of a host's class found on the desktop, in enumeration order, and
// the process that owns each one (0 for an empty slot).
constexpr int CANDIDATE_SLOTS = 32;
struct CandidateTable {
    HWND Windows[CANDIDATE_SLOTS];
    DWORD ProcessIds[CANDIDATE_SLOTS];
};

// The record CollectWindowsOfClass fills during EnumWindows.
struct WindowClassSearch {
    LPCWSTR ClassName;
    UINT Capacity;
    UINT Count;
    HWND* Windows;
    DWORD* ProcessIds;  // may be null
};

// The host's GetParentPID shape: the parent's id; the id itself, 0 or -1 when
// there is none.
using ParentFunction = int(__stdcall*)(int processId);

// What FindAncestorSlot and FindAttachedSlot give instead of a slot's index.
enum : int { NO_CANDIDATE_SLOT = -1 };

// Longest walk up the process tree that FindAncestorSlot makes.
constexpr int MAX_ANCESTOR_WALK = 256;

// Walks up from self with parentOf and returns the first slot of slotIds
// (slots long) that holds an ancestor's id, nearest ancestor first and the
// lowest slot among its windows; *child is then the process just below that
// ancestor on the walk. NO_CANDIDATE_SLOT when the walk ends (a parent of -1,
// 0 or the id itself), when ids loop back onto the walk, or after
// MAX_ANCESTOR_WALK steps.
int FindAncestorSlot(DWORD self, ParentFunction parentOf, const DWORD* slotIds, int slots, DWORD* child);

// Console2's decision: the ancestor's window counts when it is this process's
// own parent (child is self), or when the process below it owns this
// console's window.
bool Console2Hosts(DWORD self, DWORD child, DWORD consoleOwner);

// The slot whose owner is the earliest of the attached processes (0 ids
// passed over); among one process's windows the lowest slot.
// NO_CANDIDATE_SLOT when none.
int FindAttachedSlot(const DWORD* attached, int count, const DWORD* slotIds, int slots);

// The first window of search, in its order, whose owner (nonzero) is one of
// ancestors; null when none is.
HWND FirstWindowOwnedBy(const WindowClassSearch& search, const DWORD* ancestors, int count);

// ---- Any other pseudo-console terminal ----

// A top-level window as the pseudo-console terminal search reads it.
struct TopLevelWindow {
    HWND Window;
    DWORD ProcessId;  // the process that owns it; 0 when it cannot be read
    bool Visible;
    bool Owned;       // it has an owner window
    bool ToolWindow;  // WS_EX_TOOLWINDOW
};

// What the search decides on, all read beforehand: this console's window
// and its root owner, the ancestor chain, the shell's process, the
// foreground window, the window found last time, and the top-level windows
// in EnumWindows order (the reader may leave out the windows of processes
// that are no ancestors, which no rule looks at).
struct TerminalFacts {
    HWND Console;            // this console's window, of class "PseudoConsoleWindow"
    HWND RootOwner;          // GetAncestor(Console, GA_ROOTOWNER)
    bool RootOwnerTopLevel;  // it is no child window
    bool RootOwnerVisible;
    const DWORD* Ancestors;  // AncestorList: this process, its parent, grandparent ...
    int AncestorCount;
    DWORD ShellProcess;  // the process of GetShellWindow(); 0 when there is none
    HWND Foreground;     // GetForegroundWindow()
    HWND Previous;       // the window the search found last time, or null
    const TopLevelWindow* Windows;
    int WindowCount;
};

// Rule (a): the root owner is another window than the console's, top-level
// and visible. Recent terminals make their own window the owner of the
// pseudo console's window, also for a console handed over to them.
bool RootOwnerIsTerminal(const TerminalFacts& facts);

// A window that can be a terminal's: visible, owned by no window, no tool
// window, and not of this process (self).
bool IsTerminalCandidate(const TopLevelWindow& window, DWORD self);

// Rule (b): the walk up the ancestor chain from the parent. The shell's
// process ends it with nothing (a launcher such as Explorer; a shell process
// of 0 stops nothing); a process without a candidate window is passed over
// (a helper, the console server); at the first process with one, the
// window found last time when it is still a candidate of that process, else
// the foreground window when it is one, else its first candidate in the
// windows' order. Null when the walk finds none.
HWND ChooseAncestorsWindow(const TerminalFacts& facts);

// The search's decision: rule (a), else rule (b).
HWND ChooseTerminalWindow(const TerminalFacts& facts);

// The check command run for ConEmu: "\"<path>\" /GUIMACRO IsConEmu > nul:".
// false (and an empty text) when it does not fit capacity characters.
[[nodiscard]] bool FormatConEmuCheck(LPCWSTR conEmuCPath, LPWSTR command, size_t capacity);

// The window handle that a 32-bit handle value names in this process: the
// value sign-extended to the pointer's width, as Windows hands window handles
// between 32- and 64-bit processes.
HWND WindowFromHandleValue(DWORD value);

// A variable's value: "0" for no window, else the handle as "0x" and eight
// hexadecimal digits, lower case, or upper case when upperCase is set.
// buffer needs room for 11 characters.
void FormatWindowValue(LPWSTR buffer, HWND window, bool upperCase);
