// A user's session in the stand-in host: skyhost.exe loads the real plug-in
// and runs the lines a user types.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/registry.h"

namespace {

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// An inheritable scratch file that goes away when closed.
HANDLE ScratchFile() {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"skc", 0, path);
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

struct Session {
    bool finished = false;
    DWORD exitCode = 0;
    std::string out;
    std::string err;
};

// Runs skyhost on the plug-in with the typed lines as its input; at most
// 30 seconds.
Session RunSession(const std::string& lines) {
    Session session;
    HANDLE input = ScratchFile(), out = ScratchFile(), err = ScratchFile();
    if (input == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) return session;
    DWORD written = 0;
    WriteFile(input, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    SetFilePointer(input, 0, nullptr, FILE_BEGIN);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring command =
        L"\"" + ProgramFolder() + L"skyhost.exe\" --dismiss-boxes --echo \"" + ProgramFolder() + L"Skylatch-x86.dll\"";
    PROCESS_INFORMATION process = {};
    if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        session.finished = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
        if (!session.finished) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 5000);
        }
        GetExitCodeProcess(process.hProcess, &session.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        session.out = ReadAll(out);
        session.err = ReadAll(err);
    }
    CloseHandle(input);
    CloseHandle(out);
    CloseHandle(err);
    return session;
}

const char* const HELP_LINES =
    "\t/C:\tcenter popup windows:  N A or W\n"
    "\t/D\trestore original plugin defaults\n"
    "\t/F:\treset focus when a dialog is closed:  N A or C\n"
    "\t/L:\tload plugin only if Console2 is detected:  Y or N  \n"
    "\t/R\trestore default options from the registry\n"
    "\t/S\tsave current options to the registry as default\n"
    "\nAny options may be combined except /D and /R.\n";

TEST(CommandInHost, AUserChangesAnOptionAndAsksForHelpAndUsage) {
    ScopedOptionsKeys keys;  // the load finds no stored options
    Session session = RunSession(
        "skylatch /c:w\r\n"
        "echo %?\r\n"
        "skylatch hello\r\n"
        "echo %?\r\n"
        "skylatch\r\n"
        "help skylatch\r\n"
        "usage skylatch\r\n"
        "quit\r\n");
    ASSERT_TRUE(session.finished);
    EXPECT_EQ(0u, session.exitCode);
    const std::string options =
        "\r\nSkylatch plugin v1.4.2 options:\r\n"
        "\r\n   Center popup windows .................  /C : put beside Window"
        "\r\n   Reset focus after a dialog closes ....  /F : Console2 and WinTerm only"
        "\r\n   Load only in Console2 / WinTerm ......  /L : No\r\n";
    EXPECT_EQ(std::string("Skylatch v1.4.2 loaded.\r\n") + "> skylatch /c:w\r\n" + options +
                  "> echo %?\r\n0\r\n"
                  "> skylatch hello\r\n"
                  "> echo %?\r\n1\r\n"
                  "> skylatch\r\n" +
                  options +
                  "> help skylatch\r\n"
                  "[message box \"Skylatch Plugin Help\"]\r\n"
                  "Display or change Skylatch options.\n\nSKYLATCH /C: /D /F: /L: /R /S\r\n\n" +
                  HELP_LINES +
                  "[dismissed with OK]\r\n"
                  "> usage skylatch\r\n"
                  "SKYLATCH /C: /D /F: /L: /R /S\r\n\n" +
                  HELP_LINES + "> quit\r\n",
              session.out);
    EXPECT_EQ("Skylatch plugin: Syntax error: \"HELLO\"\r\n", session.err);
}

}  // namespace
