// skyhost.exe run as a child process with the real Skylatch-x86.dll: the
// load and its refusal, variables, the plug-in's command inside a batch
// file, staged popups that the plug-in's timer places while the host waits
// for input, and a help box dismissed by the host.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "support/capture.h"

namespace {

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring PluginPath() { return ProgramFolder() + L"Skylatch-x86.dll"; }

// Input written to skyhost, then a wait (with its input still open) before
// the next step: waitMs, or less once until() is true.
struct InputStep {
    std::string text;
    DWORD waitMs;
    std::function<bool()> until;
};

struct HostRun {
    bool finished = false;
    DWORD exitCode = 0;
    std::string out;
    std::string err;
};

HANDLE TemporaryFile() {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"sky", 0, path);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

std::string ReadAll(HANDLE file) {
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) text.append(chunk, read);
    return text;
}

// Runs skyhost with the arguments, feeds it the steps through a pipe, closes
// its input and waits at most timeoutMs for it to end.
HostRun RunSkyhost(const std::wstring& arguments, const std::vector<InputStep>& steps, DWORD timeoutMs = 20000) {
    HostRun run;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE inputRead = nullptr, inputWrite = nullptr;
    if (!CreatePipe(&inputRead, &inputWrite, &inherit, 0)) return run;
    SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    HANDLE out = TemporaryFile(), err = TemporaryFile();

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring line = L"\"" + ProgramFolder() + L"skyhost.exe\" " + arguments;
    PROCESS_INFORMATION process = {};
    BOOL started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                   CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(inputRead);
    if (started) {
        for (const InputStep& step : steps) {
            DWORD written = 0;
            WriteFile(inputWrite, step.text.data(), static_cast<DWORD>(step.text.size()), &written, nullptr);
            const ULONGLONG deadline = GetTickCount64() + step.waitMs;
            while (GetTickCount64() < deadline && !(step.until && step.until()))
                if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) break;
        }
    }
    CloseHandle(inputWrite);
    if (started) {
        run.finished = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
        if (!run.finished) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 5000);
        }
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        run.out = ReadAll(out);
        run.err = ReadAll(err);
    }
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    return run;
}

HostRun RunSkyhost(const std::wstring& arguments, const std::string& input) {
    return RunSkyhost(arguments, std::vector<InputStep>{{input, 0, nullptr}});
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

TEST(Skyhost, LoadsThePluginAndExpandsItsVariables) {
    HostRun run = RunSkyhost(Quoted(PluginPath()), "echo %_winterm|%_CONSOLE2|%[_4ver]\r\nbogus\necho still here\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out, "Skylatch v1.4.2 loaded.\r\n0|0|30.00\r\nstill here\r\n");
    EXPECT_EQ(run.err, "skyhost: unknown command \"bogus\" (skyhost --help lists the commands)\r\n");
}

TEST(Skyhost, AnOldHostVersionIsRefused) {
    HostRun run = RunSkyhost(L"--version 8 " + Quoted(PluginPath()), "echo never run\n");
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
    HostRun run = RunSkyhost(L"--echo --batch C:\\jobs\\nightly.btm:12 " + Quoted(PluginPath()),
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
    HostRun run = RunSkyhost(L"", "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_NE(run.err.find("no plug-in given"), std::string::npos) << run.err;

    run = RunSkyhost(Quoted(ProgramFolder() + L"no_such_plugin.dll"), "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_NE(run.err.find("cannot load"), std::string::npos) << run.err;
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
    HostRun run =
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
    HostRun run = RunSkyhost(L"--dismiss-boxes " + Quoted(PluginPath()), "help _winterm\necho after\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_NE(run.out.find("[message box \"Skylatch Plugin Help\"]\r\n%_WINTERM\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[dismissed with OK]\r\nafter\r\n"), std::string::npos) << run.out;
}

}  // namespace
