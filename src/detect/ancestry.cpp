/*
 * Reads the process tree and this console's attached processes through Windows APIs and leaves the
 * decisions to WalkAncestorChain and FindConEmuCPathAmong. BuildAncestorList calls
 * FreeAncestorList, takes one toolhelp snapshot, counts its records, copies them into a table of
 * that size and walks the chain from the given process. The result goes into State.AncestorList
 * and State.AncestorCount. GetProcessCreationTime and ReadModulePath are handed to the walking
 * routines as callbacks, so they can ask about live processes.
 */
#include "detect/ancestry.h"

#include <psapi.h>

#include <cstdlib>
#include <cwchar>

#include "detect/pure/names.h"
#include "frame/base/plugin_state.h"

namespace {

// GetModuleFileNameExW needs both query and memory-read rights on the target process.
constexpr DWORD MODULE_PATH_ACCESS = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;  // 0x410

// Process32FirstW and Process32NextW need dwSize set; zeroing first keeps stale fields from a
// previous record out.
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
    // Stops at room or at the snapshot's end, whichever comes first: room 3 over 2 records returns
    // 2.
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

// Leaves an empty string when the process cannot be opened or neither query gives a path.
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
        // In and out, the size counts characters.
        DWORD size = capacity;
        if (!query || !query(process.Get(), 0, path, &size)) path[0] = L'\0';
    }
    // Guarantees a terminator even when a query filled the whole buffer.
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

int GetProcessCreationTime(DWORD processId, FILETIME* creationTime) {
    if (processId == 0 || !creationTime) return CREATION_TIME_REFUSED;
    *creationTime = FILETIME{};
    // PROCESS_QUERY_LIMITED_INFORMATION exists only from major version 6 on; earlier systems need
    // the full query right.
    const DWORD access =
        State.WindowsVersion.dwMajorVersion >= 6 ? PROCESS_QUERY_LIMITED_INFORMATION : PROCESS_QUERY_INFORMATION;
    UniqueHandle process(OpenProcess(access, FALSE, processId));
    if (!process) return CREATION_TIME_UNREADABLE;
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process.Get(), &created, &exited, &kernel, &user)) return CREATION_TIME_UNREADABLE;
    *creationTime = created;
    return CREATION_TIME_READ;
}

int BuildAncestorList(DWORD processId) {
    // A second zero check follows because the fallback id is taken as it comes.
    if (processId == 0) processId = GetCurrentProcessId();
    if (processId == 0) return ANCESTORS_NO_ID;
    FreeAncestorList();

    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return ANCESTORS_NONE;
    // The same snapshot is walked again below, so the table and chain sized by this count hold
    // every record.
    const int records = CountSnapshotProcesses(snapshot.Get());
    UniqueArray<PROCESSENTRY32W> table(AllocateArray<PROCESSENTRY32W>(records));
    if (!table) return ANCESTORS_NONE;
    const int filled = ReadSnapshot(snapshot.Get(), table.Get(), records);
    UniqueArray<DWORD> chain(AllocateArray<DWORD>(records));
    if (!chain) return ANCESTORS_NONE;

    const int length = WalkAncestorChain(table.Get(), filled, records, processId, GetProcessCreationTime, chain.Get());
    if (length == 0) return ANCESTORS_NONE;
    // The list is copied at its exact length into memory State keeps after this call's arrays are
    // freed.
    DWORD* list = static_cast<DWORD*>(std::malloc(length * sizeof(DWORD)));
    if (!list) return ANCESTORS_NONE;
    for (int i = 0; i < length; ++i) list[i] = chain.Get()[i];
    State.AncestorList = list;
    State.AncestorCount = length;
    return length;
}

void ReadConsoleProcessList(ConsoleProcessList* list) { ReadProcessIdList(GetConsoleProcessList, list); }

ConEmuCSearch FindConEmuCPath(LPWSTR path) {
    if (!path) return CONEMUC_NO_OUT_PLACE;
    ConsoleProcessList list;
    ReadConsoleProcessList(&list);
    // ReadModulePath is the callback that reads each attached process's path.
    return FindConEmuCPathAmong(list.Ids.Get(), list.Count, ReadModulePath, path);
}
