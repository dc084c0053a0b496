// The main of every GoogleTest program: the crash report first, so that a
// test program that dies says how, then the tests.
#include <gtest/gtest.h>

#include "crash/crash_report.h"

int main(int argc, char** argv) {
    InstallCrashReport();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
