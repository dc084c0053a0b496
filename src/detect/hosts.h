// Finding the terminal host window that shows this console.
#pragma once

#include <windows.h>

#include "detect/pure/matches.h"
#include "frame/pure/unique.h"

HWND FindConsole2Window();
HWND FindWinTermWindow();
HWND FindTakeCommandWindow();
HWND FindConEmuWindow();

// Any other pseudo-console terminal (WezTerm, Alacritty, VS Code's terminal
// and the like): the window ChooseTerminalWindow picks for this console's
// window, with TerminalWindow as the window found last time. Null at once
// unless this console's window is of class "PseudoConsoleWindow".
HWND FindTerminalWindow();

BOOL CALLBACK CollectWindowsOfClass(HWND window, LPARAM search);

// ---- Parts of the searches, for the searches themselves and their tests ----

// Fills table (emptied first) with the first CANDIDATE_SLOTS top-level
// windows whose class satisfies matches, then records their owners. Returns
// the number of filled slots.
int CollectCandidates(bool (*matches)(LPCWSTR className), CandidateTable* table);

// FindWinTermWindow for a given console window.
HWND FindWinTermWindowFor(HWND consoleWindow);

// FindTerminalWindow for a given console window and window found last time.
// Rule (a) is read first and needs no enumeration; rule (b) enumerates the
// top-level windows and records those of this process's ancestors.
HWND FindTerminalWindowFor(HWND consoleWindow, HWND previous);

// Top-level windows as the terminal search records them: a block of the C
// heap that grows, freed with the list.
class WindowRecordList {
public:
    // False, and the list no longer complete, when it could not grow.
    bool Add(const TopLevelWindow& window);
    const TopLevelWindow* Items() const { return items_.Get(); }
    int Count() const { return count_; }
    bool Complete() const { return !failed_; }

private:
    UniqueArray<TopLevelWindow> items_;
    int count_ = 0;
    int room_ = 0;
    bool failed_ = false;
};

// What the load reads of the desktop behind a pseudo console, in one
// enumeration for two searches: Windows Terminal's candidates (the first
// CANDIDATE_SLOTS "CASCADIA_HOSTING_WINDOW_CLASS" windows; once the table is
// full, further ones are ignored and the pass runs to its end) and the
// windows of this process's ancestors for the terminal search.
struct PseudoConsoleDesktop {
    HWND Console = nullptr;
    bool Pseudo = false;  // the console window is of class "PseudoConsoleWindow"
    HWND WinTermWindows[CANDIDATE_SLOTS] = {};
    DWORD WinTermProcessIds[CANDIDATE_SLOTS] = {};
    UINT WinTermCount = 0;
    WindowRecordList Windows;
};

// Reads the desktop for consoleWindow; nothing beyond its class when that is
// not "PseudoConsoleWindow". Builds the ancestor list when it is empty.
void ReadPseudoConsoleDesktop(HWND consoleWindow, PseudoConsoleDesktop* desktop);

// FindWinTermWindow's decision over a reading.
HWND WinTermWindowOn(const PseudoConsoleDesktop& desktop);

// FindTerminalWindowFor over a reading (the root owner is read afresh).
HWND TerminalWindowOn(const PseudoConsoleDesktop& desktop, HWND previous);

// The first top-level window, in enumeration order, of exactly className; null when none.
HWND FindFirstWindowOfClass(LPCWSTR className);

// The window named by a "ConEmuHWND" value when that is a whole number and
// the window's class is "VirtualConsoleClass"; null otherwise.
HWND ConEmuWindowFromText(LPCWSTR text);
