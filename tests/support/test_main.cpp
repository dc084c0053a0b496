// The main of every GoogleTest program: the crash report first, so that a
// test program that dies says how, then the tests, then the word to the
// runner that they are over.
//
// The program ends by TerminateProcess rather than by returning. GoogleTest
// on Windows keeps a second thread (the watcher of its thread-local
// registry) waiting on the main thread. Wine 8's ExitProcess kills that
// thread with a signal and then runs the C library's exit() without waiting
// for the thread to be gone; now and then the dying thread takes a second
// signal while exit() tears the process down, its handler faults in
// pthread_getspecific, and the kernel ends the whole process by SIGSEGV
// after every test has passed. TerminateProcess leaves without exit(), so
// nothing is torn down under that thread. Everything the program printed
// has been flushed by then, and no test relies on the C runtime's or any
// DLL's clean-up at exit.
#include <gtest/gtest.h>

#include <windows.h>

#include "crash/crash_report.h"
#include "support/tests_done.h"

int main(int argc, char** argv) {
    InstallCrashReport();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    RecordTestsDone(result);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
