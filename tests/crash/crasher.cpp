// A program that dies on purpose, so that the crash report can be seen.
//   crasher main     writes through a null pointer on the main thread
//   crasher thread   divides by zero on a second thread
//   crasher timer    faults in a timer procedure, which the message
//                    dispatch swallows; the program then says it went on
//   crasher none     ends normally with exit code 7
//   crasher exit-hang  says its tests are over, then hangs in its exit
//   crasher leave-child  starts "crasher sleep" with its standard handles,
//                    as Wine starts explorer.exe for the first program that
//                    needs the desktop, and ends while that child lives on
//   crasher sleep    sleeps for 20 seconds
//   crasher signal   (32-bit) sends its own Wine process the Unix signal
//                    SIGXCPU, which Wine does not handle: the process dies
//                    as Wine itself would, with no Windows exception
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crash/crash_report.h"
#include "frame/pure/unique.h"
#include "support/tests_done.h"

namespace {
// volatile keeps the compiler from seeing through the faults.
int* volatile Nowhere = nullptr;
volatile int Zero = 0;

__attribute__((noinline)) void WriteNowhere() { *Nowhere = 1; }

DWORD WINAPI DivideOnThread(LPVOID) { return 10 / Zero; }

// kill(getpid(), SIGXCPU) through the Linux system call gate of 32-bit
// code, which Wine leaves to the kernel. (64-bit Wine takes a syscall made
// by Windows code for a Windows system call, so the 64-bit build has none.)
bool SendUnixSignal() {
#if defined(__i386__)
    const long sigxcpu = 24;
    long pid;
    asm volatile("int $0x80" : "=a"(pid) : "a"(20L) : "memory");
    long result;
    asm volatile("int $0x80" : "=a"(result) : "a"(37L), "b"(pid), "c"(sigxcpu) : "memory");
    return result == 0;
#else
    return false;
#endif
}

// Starts "crasher sleep", which inherits this program's standard handles.
int LeaveChild() {
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 3;
    std::wstring line = L"\"" + std::wstring(program) + L"\" sleep";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) return 4;
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    std::printf("crasher: left a child that holds this program's output\n");
    return 0;
}

bool TimerFired = false;
void CALLBACK FaultingTimer(HWND, UINT, UINT_PTR, DWORD) {
    TimerFired = true;
    WriteNowhere();
}
}  // namespace

int main(int argc, char** argv) {
    InstallCrashReport();
    const char* mode = argc > 1 ? argv[1] : "";
    std::printf("crasher: %s\n", mode);
    if (!std::strcmp(mode, "main")) {
        WriteNowhere();
    } else if (!std::strcmp(mode, "thread")) {
        HANDLE thread = CreateThread(nullptr, 0, DivideOnThread, nullptr, 0, nullptr);
        WaitForSingleObject(thread, 10000);
    } else if (!std::strcmp(mode, "timer")) {
        UINT_PTR timer = SetTimer(nullptr, 0, 10, FaultingTimer);
        const ULONGLONG deadline = GetTickCount64() + 5000;
        MSG message;
        while (!TimerFired && GetTickCount64() < deadline) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        KillTimer(nullptr, timer);
        std::printf("crasher: went on after the timer (fired: %d)\n", TimerFired ? 1 : 0);
        return 5;
    } else if (!std::strcmp(mode, "none")) {
        return 7;
    } else if (!std::strcmp(mode, "signal")) {
        std::fflush(stdout);
        if (!SendUnixSignal()) {
            std::printf("crasher: no Unix signal sent on this width\n");
            return 6;
        }
        Sleep(5000);
    } else if (!std::strcmp(mode, "leave-child")) {
        return LeaveChild();
    } else if (!std::strcmp(mode, "sleep")) {
        Sleep(20000);
        return 0;
    } else if (!std::strcmp(mode, "exit-hang")) {
        std::atexit([] { Sleep(INFINITE); });
        RecordTestsDone(0);
        return 0;
    }
    std::printf("crasher: still alive\n");
    return 1;
}
