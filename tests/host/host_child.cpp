// A small program for the host's tests: host_child CODE [TEXT] writes TEXT
// (if given) to standard output and exits with CODE.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "crash/crash_report.h"

int main(int argc, char** argv) {
    InstallCrashReport();
    if (argc > 2) {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), argv[2], static_cast<DWORD>(strlen(argv[2])), &written, nullptr);
    }
    return argc > 1 ? atoi(argv[1]) : 0;
}
