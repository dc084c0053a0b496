#include "detect/ancestry.h"

#include <psapi.h>

#include <cstdlib>
#include <cwchar>

#include "detect/names.h"
#include "frame/plugin_state.h"

namespace {

constexpr DWORD FIRST_LIST_ROOM = 64;
// More ids than any console can have; a larger count is taken as a failure
// rather than sized into an allocation.
constexpr DWORD MOST_LIST_ROOM = 1u << 20;
constexpr DWORD MODULE_PATH_ACCESS = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;  // 0x410

ULONGLONG TimeValue(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// 0 when the time cannot be read.
ULONGLONG CreationTimeOf(CreationTimeFunction creationTime, DWORD processId) {
    FILETIME time = {};
    if (creationTime(processId, &time) != 1) return 0;
    return TimeValue(time);
}

void ResetEntry(PROCESSENTRY32W* entry) {
    ZeroMemory(entry, sizeof *entry);
    entry->dwSize = sizeof *entry;
}

// Copies up to room records of the snapshot into table; returns how many.
int ReadSnapshot(HANDLE snapshot, PROCESSENTRY32W* table, int room) {
    int filled = 0;
    if (room < 1) return 0;
    ResetEntry(&table[0]);
    if (!Process32FirstW(snapshot, &table[0])) return 0;
    for (filled = 1; filled < room; ++filled) {
        ResetEntry(&table[filled]);
        if (!Process32NextW(snapshot, &table[filled])) break;
    }
    return filled;
}

// QueryFullProcessImageNameW's shape. The function exists from Vista on; it
// is looked up at run time so that the DLL still loads where it is missing.
using ImageNameFunction = BOOL(WINAPI*)(HANDLE process, DWORD flags, LPWSTR path, PDWORD size);

ImageNameFunction FindImageNameQuery() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return nullptr;
    // GetProcAddress gives a generic function pointer; this one has the shape above.
    return reinterpret_cast<ImageNameFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "QueryFullProcessImageNameW")));
}

void ReadModulePath(DWORD processId, LPWSTR path, DWORD capacity) {
    wmemset(path, 0, capacity);
    UniqueHandle process(OpenProcess(MODULE_PATH_ACCESS, FALSE, processId));
    if (!process) return;
    if (!GetModuleFileNameExW(process.Get(), nullptr, path, capacity)) {
        // A 32-bit process cannot read a 64-bit process's module list (error
        // 998): a 32-bit TCC on 64-bit Windows beside ConEmuC64.exe. The
        // image name query reads the path across widths.
        path[0] = L'\0';
        const ImageNameFunction query = FindImageNameQuery();
        DWORD size = capacity;
        if (!query || !query(process.Get(), 0, path, &size)) path[0] = L'\0';
    }
    path[capacity - 1] = L'\0';
}

}  // namespace

int CountSnapshotProcesses(HANDLE snapshot) {
    if (!snapshot) return 0;
    PROCESSENTRY32W entry;
    ResetEntry(&entry);
    if (!Process32FirstW(snapshot, &entry)) return 0;
    int count = 1;
    for (;;) {
        ResetEntry(&entry);
        if (!Process32NextW(snapshot, &entry)) break;
        ++count;
    }
    return count;
}

const PROCESSENTRY32W* FindProcessEntry(const PROCESSENTRY32W* table, int count, DWORD processId) {
    if (!table || count <= 0 || processId == 0) return nullptr;
    for (int i = 0; i < count; ++i)
        if (table[i].th32ProcessID == processId) return &table[i];
    return nullptr;
}

int GetProcessCreationTime(DWORD processId, FILETIME* creationTime) {
    if (processId == 0 || !creationTime) return -1;
    *creationTime = FILETIME{};
    const DWORD access =
        State.WindowsVersion.dwMajorVersion >= 6 ? PROCESS_QUERY_LIMITED_INFORMATION : PROCESS_QUERY_INFORMATION;
    UniqueHandle process(OpenProcess(access, FALSE, processId));
    if (!process) return 0;
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process.Get(), &created, &exited, &kernel, &user)) return 0;
    *creationTime = created;
    return 1;
}

int WalkAncestorChain(const PROCESSENTRY32W* table, int count, int limit, DWORD processId,
                      CreationTimeFunction creationTime, DWORD* chain) {
    const PROCESSENTRY32W* entry = FindProcessEntry(table, count, processId);
    if (!entry || !chain || limit < 1) return 0;

    ULONGLONG belowTime = CreationTimeOf(creationTime, processId);
    int length = 0;
    chain[length++] = processId;
    DWORD parent = entry->th32ParentProcessID;
    while (parent != 0 && length < limit) {
        const PROCESSENTRY32W* parentEntry = FindProcessEntry(table, count, parent);
        if (!parentEntry) break;  // the parent has ended
        ULONGLONG parentTime = 0;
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

int BuildAncestorList(DWORD processId) {
    if (processId == 0) processId = GetCurrentProcessId();
    if (processId == 0) return -1;
    FreeAncestorList();

    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    const int records = CountSnapshotProcesses(snapshot.Get());
    UniqueArray<PROCESSENTRY32W> table(AllocateArray<PROCESSENTRY32W>(records));
    if (!table) return 0;
    const int filled = ReadSnapshot(snapshot.Get(), table.Get(), records);
    UniqueArray<DWORD> chain(AllocateArray<DWORD>(records));
    if (!chain) return 0;

    const int length = WalkAncestorChain(table.Get(), filled, records, processId, GetProcessCreationTime, chain.Get());
    if (length == 0) return 0;
    DWORD* list = static_cast<DWORD*>(std::malloc(length * sizeof(DWORD)));
    if (!list) return 0;
    for (int i = 0; i < length; ++i) list[i] = chain.Get()[i];
    State.AncestorList = list;
    State.AncestorCount = length;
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
        const DWORD count = readList(ids.Get(), room);
        if (count == 0) return;
        if (count <= room) {
            list->Ids.Reset(ids.Release());
            list->Count = static_cast<int>(count);
            return;
        }
        // More processes than room: read again with room for all of them.
        if (count > MOST_LIST_ROOM) return;
        room = count;
        ids.Reset(AllocateArray<DWORD>(room));
    }
}

void ReadConsoleProcessList(ConsoleProcessList* list) { ReadProcessIdList(GetConsoleProcessList, list); }

int FindConEmuCPathAmong(const DWORD* ids, int count, ModulePathFunction readPath, LPWSTR path) {
    if (!path) return -1;
    if (!ids || count <= 0) return 1;
    UniqueArray<wchar_t> modulePath(AllocateArray<wchar_t>(MODULE_PATH_CHARS));
    if (!modulePath) return 1;
    for (int i = 0; i < count; ++i) {
        wmemset(modulePath.Get(), 0, MODULE_PATH_CHARS);
        readPath(ids[i], modulePath.Get(), MODULE_PATH_CHARS);
        modulePath.Get()[MODULE_PATH_CHARS - 1] = L'\0';
        if (!modulePath.Get()[0]) continue;
        if (!IsConEmuCName(FileNamePart(modulePath.Get()))) continue;
        wcscpy(path, modulePath.Get());
        return 0;
    }
    return 1;
}

int FindConEmuCPath(LPWSTR path) {
    if (!path) return -1;
    ConsoleProcessList list;
    ReadConsoleProcessList(&list);
    return FindConEmuCPathAmong(list.Ids.Get(), list.Count, ReadModulePath, path);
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
