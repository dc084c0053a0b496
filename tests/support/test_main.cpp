// The main of every GoogleTest program: the crash report first, so that a
// test program that dies says how, then the tests, then the word to the
// runner that they are over.
#include <gtest/gtest.h>

#include "crash/crash_report.h"
#include "support/tests_done.h"

int main(int argc, char** argv) {
    InstallCrashReport();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RecordTestsDone(result);
    return result;
}
