// This process's ancestors and the processes attached to its console.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include "detect/pure/chain.h"

// What BuildAncestorList returns besides a count of one or more.
enum : int {
    ANCESTORS_NO_ID = -1,  // no id can be had
    ANCESTORS_NONE = 0,    // any other failure: the list is empty
};

// Builds State.AncestorList for a process (0: this one) and returns
// AncestorCount, or ANCESTORS_NO_ID or ANCESTORS_NONE.
int BuildAncestorList(DWORD processId);

// Records in a process snapshot; 0 for a null handle or an unreadable one.
int CountSnapshotProcesses(HANDLE snapshot);

// The creation time of a process: a CreationTimeRead, as an int to fit
// CreationTimeFunction.
[[nodiscard]] int GetProcessCreationTime(DWORD processId, FILETIME* creationTime);

// Ids of the processes attached to this console, in the console's order;
// Count is 0 when none could be read.
void ReadConsoleProcessList(ConsoleProcessList* list);

// Full path of an attached ConEmuC64.exe or ConEmuC.exe (room for
// MODULE_PATH_CHARS characters).
[[nodiscard]] ConEmuCSearch FindConEmuCPath(LPWSTR path);
