// The main of every GoogleTest program: the crash report first, so that a
// test program that dies says how, then the tests, then the word to the
// runner that they are over.
//
// The tests run on a thread of their own, and the program ends only when
// every other thread of it has ended. GoogleTest on Windows keeps a second
// thread (the watcher of its thread-local registry) waiting on the thread
// that runs the tests. Wine 8 ends a process by sending each of its other
// threads a signal; now and then a thread takes a second signal inside the
// handler of the first, that handler faults in pthread_getspecific, and
// the kernel ends the whole process by SIGSEGV after every test has
// passed. With the tests on their own thread the watcher sees that thread
// end and returns by itself, so no thread is left for Wine to signal.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include "crash/crash_report.h"
#include "frame/pure/unique.h"
#include "support/tests_done.h"

namespace {

struct TestRun {
    int argc;
    char** argv;
    int result;
};

DWORD WINAPI RunTests(LPVOID parameter) {
    TestRun* run = static_cast<TestRun*>(parameter);
    testing::InitGoogleTest(&run->argc, run->argv);
    run->result = RUN_ALL_TESTS();
    return 0;
}

// The number of threads of this process other than the caller, or -1.
int OtherThreads() {
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return -1;
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int others = 0;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry))
        if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) ++others;
    return others;
}

// Waits until the caller is this process's only thread, at most timeoutMs.
void WaitForOtherThreadsToEnd(DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (OtherThreads() > 0 && GetTickCount64() < deadline) Sleep(5);
}

}  // namespace

int main(int argc, char** argv) {
    InstallCrashReport();
    TestRun run = {argc, argv, 1};
    UniqueHandle tests(CreateThread(nullptr, 0, RunTests, &run, 0, nullptr));
    if (tests)
        WaitForSingleObject(tests.Get(), INFINITE);
    else
        RunTests(&run);
    tests.Reset();
    WaitForOtherThreadsToEnd(2000);
    RecordTestsDone(run.result);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(run.result));
    return run.result;
}
