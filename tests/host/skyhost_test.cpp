// skyhost.exe run as a child process with the real plug-in DLL of this width: the
// load and its refusal, variables, the plug-in's command inside a batch
// file, staged popups that the plug-in's timer places while the host waits
// for input, and a help box dismissed by the host.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/child_process.h"
#include "frame/plugin.h"

namespace {

std::wstring PluginPath() { return ProgramFolder() + PLUGIN_DLL_NAME; }

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

TEST(Skyhost, LoadsThePluginAndExpandsItsVariables) {
    SkyhostRun run = RunSkyhost(Quoted(PluginPath()), "echo %_winterm|%_CONSOLE2|%[_4ver]\r\nbogus\necho still here\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out, "Skylatch v1.4.2 loaded.\r\n0|0|30.00\r\nstill here\r\n");
    EXPECT_EQ(run.err, "skyhost: unknown command \"bogus\" (skyhost --help lists the commands)\r\n");
}

TEST(Skyhost, AnOldHostVersionIsRefused) {
    SkyhostRun run = RunSkyhost(L"--version 8 " + Quoted(PluginPath()), "echo never run\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Skylatch plugin: This plugin is for Take Command v9 or later!\r\nPlugin not loaded.\r\n"
              "skyhost: Skylatch refused to load (InitializePlugin returned -1); it is unloaded\r\n");

    // A pipe silences the loaded message; the plug-in still loads.
    run = RunSkyhost(L"--pipe " + Quoted(PluginPath()), "echo %_pipe\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out, "1\r\n");
}

TEST(Skyhost, RunsThePluginCommandInsideABatchFile) {
    SkyhostRun run = RunSkyhost(L"--echo --batch C:\\jobs\\nightly.btm:12 " + Quoted(PluginPath()),
                                "skylatch /bogus\necho result %?\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    // The plug-in's error names the batch file and line that the host reports.
    EXPECT_EQ(run.err.rfind("Skylatch plugin: C:\\jobs\\nightly.btm [12]  ", 0), 0u) << run.err;
    EXPECT_NE(run.out.find("> skylatch /bogus\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("result 0\r\n"), std::string::npos) << run.out;  // %? holds the failure
    EXPECT_NE(run.out.find("result "), std::string::npos) << run.out;
}

TEST(Skyhost, ReportsUsageAndLoadErrors) {
    SkyhostRun run = RunSkyhost(L"", "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_NE(run.err.find("no plug-in given"), std::string::npos) << run.err;

    run = RunSkyhost(Quoted(ProgramFolder() + L"no_such_plugin.dll"), "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_NE(run.err.find("cannot load"), std::string::npos) << run.err;
}

// A skyhost given the plug-in of the other width says which skyhost to use,
// instead of the system's bare "Bad EXE format". scripts/test.sh names the
// other width's build in SKYLATCH_OTHER_WIDTH_BIN.
TEST(Skyhost, APluginOfTheOtherWidthIsNamedAsSuch) {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"SKYLATCH_OTHER_WIDTH_BIN", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) GTEST_SKIP() << "SKYLATCH_OTHER_WIDTH_BIN names no build of the other width";
    const bool wide = sizeof(void*) == 8;
    const std::wstring other = std::wstring(folder, length) + (wide ? L"\\Skylatch-x86.dll" : L"\\Skylatch-x64.dll");
    if (GetFileAttributesW(other.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no other-width DLL at " << std::string(other.begin(), other.end());

    SkyhostRun run = RunSkyhost(Quoted(other), "echo never run\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "skyhost: " + std::string(other.begin(), other.end()) +
                           (wide ? " is a 32-bit DLL; use the 32-bit skyhost\r\n"
                                 : " is a 64-bit DLL; use the 64-bit skyhost\r\n"));
}

// The popup is staged off-screen and the host then only waits for input:
// the plug-in's timer must still run and bring it into view while no line
// arrives.
TEST(Skyhost, TimerRunsWhileTheHostWaitsForInput) {
    bool placed = false;
    auto inView = [&placed] {
        HWND popup = FindWindowW(L"#32770", L"Staged while waiting");
        RECT rect;
        placed = popup && GetWindowRect(popup, &rect) && rect.left > -1000 && rect.top > -1000;
        return placed;
    };
    SkyhostRun run =
        RunSkyhost(Quoted(PluginPath()), {{"popup dialog -2000 -2000 300 200 Staged while waiting\n", 5000, inView},
                                          {"popups\nclose 1\npopups\n", 0, nullptr}});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(placed) << run.out;
    const std::string created = "popup 1 #32770: created at (-2000,-2000)-(-1700,-1800), ";
    size_t first = run.out.find(created);
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_NE(run.out.compare(first + created.size(), 23, "now at (-2000,-2000)-(-"), 0) << run.out;
    EXPECT_NE(run.out.find(created + "closed\r\n"), std::string::npos) << run.out;
}

TEST(Skyhost, DismissesTheHelpBox) {
    SkyhostRun run = RunSkyhost(L"--dismiss-boxes " + Quoted(PluginPath()), "help _winterm\necho after\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_NE(run.out.find("[message box \"Skylatch Plugin Help\"]\r\n%_WINTERM\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[dismissed with OK]\r\nafter\r\n"), std::string::npos) << run.out;
}

}  // namespace
