#include "detect/ancestry.h"

#include <cstdlib>

// Placeholders until process ancestry lands.
int BuildAncestorList(DWORD) { return 0; }
int CountSnapshotProcesses(HANDLE) { return 0; }
const PROCESSENTRY32W* FindProcessEntry(const PROCESSENTRY32W*, int, DWORD) { return nullptr; }
int GetProcessCreationTime(DWORD, FILETIME*) { return -1; }
ConsoleProcessList::~ConsoleProcessList() { std::free(Ids); }
void ReadConsoleProcessList(ConsoleProcessList* list) {
    list->Ids = nullptr;
    list->Count = 0;
}
int FindConEmuCPath(LPWSTR path) { return path ? 1 : -1; }
LPCWSTR FileNamePart(LPCWSTR) { return nullptr; }
