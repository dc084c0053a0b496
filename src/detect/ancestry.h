// This process's ancestors and the processes attached to its console.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include "frame/unique.h"

// Room of a module path, in characters.
constexpr DWORD MODULE_PATH_CHARS = 16384;

// Builds State.AncestorList for a process (0: this one). Returns -1 when no
// id can be had, 0 on any other failure (list empty), else AncestorCount.
int BuildAncestorList(DWORD processId);

// Records in a process snapshot; 0 for a null handle or an unreadable one.
int CountSnapshotProcesses(HANDLE snapshot);

// The record of processId in table, or null.
const PROCESSENTRY32W* FindProcessEntry(const PROCESSENTRY32W* table, int count, DWORD processId);

// -1 no id or out place; 0 cannot open or read (out 0); 1 success.
int GetProcessCreationTime(DWORD processId, FILETIME* creationTime);

// A creation-time lookup of GetProcessCreationTime's shape.
using CreationTimeFunction = int (*)(DWORD processId, FILETIME* creationTime);

// The chain walk behind BuildAncestorList, over a table of snapshot records.
// Writes processId, its parent, the parent's parent and so on into chain
// (room for limit ids) and returns how many; 0 when processId is not in the
// table. The walk stops at a parent id of 0, at a parent that is not in the
// table (it has ended), at a parent created later than the process below it
// (its id was reused), and once the chain holds limit ids. A creation time
// that cannot be read (0) accepts that ancestor and every one above it.
int WalkAncestorChain(const PROCESSENTRY32W* table, int count, int limit, DWORD processId,
                      CreationTimeFunction creationTime, DWORD* chain);

// Ids of the processes attached to this console, in the console's order.
// The list owns its array; Count is 0 when none could be read.
struct ConsoleProcessList {
    UniqueArray<DWORD> Ids;
    int Count = 0;
};
void ReadConsoleProcessList(ConsoleProcessList* list);

// GetConsoleProcessList's shape: fills up to room ids, returns how many the
// console has (more than room when they did not fit), 0 on failure.
using ProcessListFunction = DWORD(WINAPI*)(LPDWORD ids, DWORD room);

// ReadConsoleProcessList with the list source given: starts with room for 64
// ids and grows the room until the whole list fits.
void ReadProcessIdList(ProcessListFunction readList, ConsoleProcessList* list);

// Full path of an attached ConEmuC64.exe or ConEmuC.exe (room for 16384
// characters). 0 found; 1 not found; -1 no out place.
int FindConEmuCPath(LPWSTR path);

// Writes the full path of a process's main executable into path (room for
// capacity characters, cleared first); leaves it empty when the process
// cannot be opened or its path cannot be read.
using ModulePathFunction = void (*)(DWORD processId, LPWSTR path, DWORD capacity);

// FindConEmuCPath over a given list of ids and path reader: the first id
// whose executable is ConEmuC64.exe or ConEmuC.exe gives its whole path.
int FindConEmuCPathAmong(const DWORD* ids, int count, ModulePathFunction readPath, LPWSTR path);

// The part of path after its last separator (a pointer into path), or null.
LPCWSTR FileNamePart(LPCWSTR path);
