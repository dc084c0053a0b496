// The decisions behind the ancestry and the console's process list, over
// plain data and given readers: no system call of their own.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include "frame/pure/buffers.h"
#include "frame/pure/unique.h"

// A list of process ids that owns its array; Count is 0 when none could be
// read.
struct ConsoleProcessList {
    UniqueArray<DWORD> Ids;
    int Count = 0;
};

// The record of processId in table, or null.
const PROCESSENTRY32W* FindProcessEntry(const PROCESSENTRY32W* table, int count, DWORD processId);

// What a creation-time lookup reports.
enum CreationTimeRead : int {
    CREATION_TIME_READ = 1,        // the time is in *creationTime
    CREATION_TIME_UNREADABLE = 0,  // the process cannot be opened or read (the time is 0)
    CREATION_TIME_REFUSED = -1,    // no id or no out place
};

// A creation-time lookup of GetProcessCreationTime's shape: a
// CreationTimeRead as an int.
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

// GetConsoleProcessList's shape: fills up to room ids, returns how many the
// console has (more than room when they did not fit), 0 on failure.
using ProcessListFunction = DWORD(WINAPI*)(LPDWORD ids, DWORD room);

// ReadConsoleProcessList with the list source given: starts with room for 64
// ids and grows the room until the whole list fits.
void ReadProcessIdList(ProcessListFunction readList, ConsoleProcessList* list);

// Writes the full path of a process's main executable into path (room for
// capacity characters, cleared first); leaves it empty when the process
// cannot be opened or its path cannot be read.
using ModulePathFunction = void (*)(DWORD processId, LPWSTR path, DWORD capacity);

// What the search for an attached ConEmuC finds.
enum ConEmuCSearch : int {
    CONEMUC_FOUND = 0,          // its whole path is in path
    CONEMUC_NOT_FOUND = 1,      // none attached, or none whose path could be read
    CONEMUC_NO_OUT_PLACE = -1,  // a null path
};

// FindConEmuCPath over a given list of ids and path reader: the first id
// whose executable is ConEmuC64.exe or ConEmuC.exe gives its whole path.
[[nodiscard]] ConEmuCSearch FindConEmuCPathAmong(const DWORD* ids, int count, ModulePathFunction readPath, LPWSTR path);

// The part of path after its last separator (a pointer into path), or null.
LPCWSTR FileNamePart(LPCWSTR path);
