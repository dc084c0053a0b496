// The crash report seen from outside: the crasher fixture run as a child,
// its standard error and how it ended, for each way of dying; and the child
// end that the test helpers print.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "crash/crash_report.h"
#include "support/child_process.h"

namespace {

struct CrashCase {
    const char* mode;
    const char* report;  // a fragment of standard error
    DWORD exitCode;
};

const CrashCase CASES[] = {
    {"main", "crash: unhandled exception 0xC0000005 EXCEPTION_ACCESS_VIOLATION (writing 0x00000000",
     EXCEPTION_ACCESS_VIOLATION},
    {"main", " in crasher.exe+0x", EXCEPTION_ACCESS_VIOLATION},
    {"main", " (main); the program ends\r\n", EXCEPTION_ACCESS_VIOLATION},
    {"thread", "crash: unhandled exception 0xC0000094 EXCEPTION_INT_DIVIDE_BY_ZERO at 0x",
     EXCEPTION_INT_DIVIDE_BY_ZERO},
    // The dispatch swallows the fault, so only the report tells of it.
    {"timer", "crash: exception 0xC0000005 EXCEPTION_ACCESS_VIOLATION (writing 0x00000000", 5},
    {"timer", " (main); reported where it was raised, before any handler\r\n", 5},
    {"none", "", 7},
};

TEST(CrashReport, EachWayOfDyingIsReportedWithItsCode) {
    for (const CrashCase& test : CASES) {
        SCOPED_TRACE(test.mode);
        std::wstring mode(test.mode, test.mode + strlen(test.mode));
        SkyhostRun run = RunProgram(L"crasher.exe", mode, {{"", 0, nullptr}}, 20000);
        EXPECT_EQ(test.exitCode, run.end) << "stderr:\n" << run.err;
        EXPECT_NE(run.err.find(test.report), std::string::npos) << "wanted \"" << test.report << "\" in stderr:\n"
                                                                << run.err;
        // What the program printed before it died is not lost in its buffer.
        EXPECT_NE(run.out.find(std::string("crasher: ") + test.mode + "\r\n"), std::string::npos) << run.out;
    }
}

TEST(CrashReport, ASwallowedFaultIsReportedAndTheProgramGoesOn) {
    SkyhostRun run = RunProgram(L"crasher.exe", L"thread", {{"", 0, nullptr}}, 20000);
    EXPECT_EQ(std::string::npos, run.err.find("(main)")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(", thread ")) << run.err;
    run = RunProgram(L"crasher.exe", L"timer", {{"", 0, nullptr}}, 20000);
    EXPECT_EQ(std::string::npos, run.err.find("unhandled")) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("went on after the timer (fired: 1)")) << run.out;
}

TEST(ChildEnd, TellsAnExceptionFromAnExitCode) {
    ChildEnd end;
    EXPECT_EQ("not started", Describe(end));
    end.how = ChildEnd::STILL_RUNNING;
    EXPECT_EQ("still running when the wait ended (ended by the test)", Describe(end));
    EXPECT_NE(0u, end);
    end.how = ChildEnd::EXITED;
    end.code = 3;
    EXPECT_EQ("exit code 3", Describe(end));
    EXPECT_EQ(3u, end);
    end.code = 0xC0000005;
    EXPECT_EQ("exception 0xC0000005 EXCEPTION_ACCESS_VIOLATION", Describe(end));
    EXPECT_EQ(0xC0000005u, end);
    EXPECT_EQ(static_cast<int>(0xC0000005u), end);  // as an int exit code
    end.code = 0xFFFFFFFF;                          // a program's own -1
    EXPECT_EQ("exit code -1", Describe(end));
    EXPECT_EQ(-1, end);
    end.code = 0xC0001234;
    EXPECT_EQ("exception 0xC0001234 (no name)", Describe(end));
    // A failed check prints the end in words.
    EXPECT_EQ("exception 0xC0001234 (no name)", testing::PrintToString(end));
}

}  // namespace
