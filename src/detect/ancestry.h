// This process's ancestors and the processes attached to its console.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include "detect/pure/chain.h"

// Builds State.AncestorList for a process (0: this one). Returns -1 when no
// id can be had, 0 on any other failure (list empty), else AncestorCount.
int BuildAncestorList(DWORD processId);

// Records in a process snapshot; 0 for a null handle or an unreadable one.
int CountSnapshotProcesses(HANDLE snapshot);

// -1 no id or out place; 0 cannot open or read (out 0); 1 success.
int GetProcessCreationTime(DWORD processId, FILETIME* creationTime);

// Ids of the processes attached to this console, in the console's order;
// Count is 0 when none could be read.
void ReadConsoleProcessList(ConsoleProcessList* list);

// Full path of an attached ConEmuC64.exe or ConEmuC.exe (room for
// MODULE_PATH_CHARS characters). 0 found; 1 not found; -1 no out place.
int FindConEmuCPath(LPWSTR path);
