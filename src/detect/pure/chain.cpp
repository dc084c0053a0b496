/*
 * Holds the process-tree and console-list decisions, each taking its system reader as a function
 * pointer so it can run over plain data. WalkAncestorChain climbs parent ids through a snapshot
 * table and uses creation times to notice a reused id. ReadProcessIdList regrows its buffer until
 * the console's whole id list fits. FindConEmuCPathAmong reads each id's executable path and
 * matches its file name, which FileNamePart cuts from the path.
 */
#include "detect/pure/chain.h"

#include <cwchar>

#include "detect/pure/names.h"

namespace {

constexpr DWORD FIRST_LIST_ROOM = 64;
// More ids than any console can have; a larger count is taken as a failure
// rather than sized into an allocation.
constexpr DWORD MOST_LIST_ROOM = 1u << 20;

// Joins the two 32-bit halves into one 64-bit count, so a later creation compares as greater.
ULONGLONG TimeValue(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// 0 when the time cannot be read.
ULONGLONG CreationTimeOf(CreationTimeFunction creationTime, DWORD processId) {
    FILETIME time = {};
    if (creationTime(processId, &time) != CREATION_TIME_READ) return 0;
    return TimeValue(time);
}

}  // namespace

const PROCESSENTRY32W* FindProcessEntry(const PROCESSENTRY32W* table, int count, DWORD processId) {
    if (!table || count <= 0 || processId == 0) return nullptr;
    for (int i = 0; i < count; ++i)
        if (table[i].th32ProcessID == processId) return &table[i];
    return nullptr;
}

int WalkAncestorChain(const PROCESSENTRY32W* table, int count, int limit, DWORD processId,
                      CreationTimeFunction creationTime, DWORD* chain) {
    const PROCESSENTRY32W* entry = FindProcessEntry(table, count, processId);
    if (!entry || !chain || limit < 1) return 0;

    // A result of 0 means the time could not be read, and it turns off the age check for the next
    // parent.
    ULONGLONG belowTime = CreationTimeOf(creationTime, processId);
    int length = 0;
    chain[length++] = processId;
    DWORD parent = entry->th32ParentProcessID;
    while (parent != 0 && length < limit) {
        const PROCESSENTRY32W* parentEntry = FindProcessEntry(table, count, parent);
        if (!parentEntry) break;  // the parent has ended
        ULONGLONG parentTime = 0;
        // Once a time is unreadable, parentTime stays 0 and is carried up as belowTime, so every
        // ancestor above is accepted unchecked.
        if (belowTime != 0) {
            parentTime = CreationTimeOf(creationTime, parent);
            // Younger than its supposed child: the id now names another process.
            if (parentTime != 0 && parentTime > belowTime) break;
        }
        chain[length++] = parent;
        belowTime = parentTime;
        parent = parentEntry->th32ParentProcessID;
    }
    return length;
}

void ReadProcessIdList(ProcessListFunction readList, ConsoleProcessList* list) {
    if (!list) return;
    list->Ids.Reset();
    list->Count = 0;
    DWORD room = FIRST_LIST_ROOM;
    UniqueArray<DWORD> ids(AllocateArray<DWORD>(room));
    for (;;) {
        if (!ids) return;
        // The reader returns the console's total count, which can exceed room; for example, 70
        // processes against room 64 return 70.
        const DWORD count = readList(ids.Get(), room);
        if (count == 0) return;
        if (count <= room) {
            // The array passes to list only when the whole list fit. On every earlier return the
            // list stays empty with Count 0, and the UniqueArray frees the buffer.
            list->Ids.Reset(ids.Release());
            list->Count = static_cast<int>(count);
            return;
        }
        // More processes than room: read again with room for all of them.
        if (count > MOST_LIST_ROOM) return;
        // The console can gain processes between reads, so the loop may grow the buffer more than
        // once.
        room = count;
        ids.Reset(AllocateArray<DWORD>(room));
    }
}

ConEmuCSearch FindConEmuCPathAmong(const DWORD* ids, int count, ModulePathFunction readPath, LPWSTR path) {
    if (!path) return CONEMUC_NO_OUT_PLACE;
    if (!ids || count <= 0) return CONEMUC_NOT_FOUND;
    UniqueArray<wchar_t> modulePath(AllocateArray<wchar_t>(MODULE_PATH_CHARS));
    if (!modulePath) return CONEMUC_NOT_FOUND;
    for (int i = 0; i < count; ++i) {
        wmemset(modulePath.Get(), 0, MODULE_PATH_CHARS);
        // The reader may leave the buffer unterminated, so the last slot is forced to a
        // terminator.
        readPath(ids[i], modulePath.Get(), MODULE_PATH_CHARS);
        modulePath.Get()[MODULE_PATH_CHARS - 1] = L'\0';
        if (!modulePath.Get()[0]) continue;
        if (!IsConEmuCName(FileNamePart(modulePath.Get()))) continue;
        // path needs room for MODULE_PATH_CHARS characters, since the copy can be that long,
        // terminator included.
        wcscpy(path, modulePath.Get());
        return CONEMUC_FOUND;
    }
    return CONEMUC_NOT_FOUND;
}

LPCWSTR FileNamePart(LPCWSTR path) {
    if (!path || !*path) return nullptr;
    LPCWSTR after = nullptr;
    bool separatorSeen = false;
    for (LPCWSTR p = path; *p; ++p) {
        if (*p == L'/' || *p == L'\\') {
            after = p + 1;
            separatorSeen = true;
        } else if (*p == L':' && !separatorSeen) {
            after = p + 1;
        }
    }
    return after ? after : path;
}
