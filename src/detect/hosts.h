// Finding the terminal host window that shows this console.
#pragma once

#include <windows.h>

#include "detect/matches.h"

HWND FindConsole2Window();
HWND FindWinTermWindow();
HWND FindTakeCommandWindow();
HWND FindConEmuWindow();

BOOL CALLBACK CollectWindowsOfClass(HWND window, LPARAM search);

// ---- Parts of the searches, for the searches themselves and their tests ----

// Fills table (emptied first) with the first CANDIDATE_SLOTS top-level
// windows whose class satisfies matches, then records their owners. Returns
// the number of filled slots.
int CollectCandidates(bool (*matches)(LPCWSTR className), CandidateTable* table);

// FindWinTermWindow for a given console window.
HWND FindWinTermWindowFor(HWND consoleWindow);

// The first top-level window, in enumeration order, of exactly className; null when none.
HWND FindFirstWindowOfClass(LPCWSTR className);

// The window named by a "ConEmuHWND" value when that is a whole number and
// the window's class is "VirtualConsoleClass"; null otherwise.
HWND ConEmuWindowFromText(LPCWSTR text);
