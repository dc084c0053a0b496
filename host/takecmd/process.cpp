// Command and GetParentPID: running one program, and a process's parent.
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "frame/base/host_api.h"
#include "frame/pure/unique.h"
#include "takecmd/command_line.h"
#include "takecmd/hostkit.h"
#include "takecmd/system_message.h"

namespace {
// Written through Qprintf, so an installed sink receives these messages as stream 2.
void WriteError(const std::wstring& text) { Qprintf(GetStdHandle(STD_ERROR_HANDLE), L"%s", text.c_str()); }

// A copy of a standard handle that the child can inherit; empty when there
// is no such handle.
HANDLE InheritableCopy(HANDLE handle) {
    // Duplicating with bInheritHandle TRUE lets the child inherit the handle without changing the
    // host's own handles. A missing handle or a failed copy leaves that slot of the child empty.
    HANDLE copy = nullptr;
    if (!handle || handle == INVALID_HANDLE_VALUE) return nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

int Run(const ParsedCommand& command) {
    // The copies are closed when Run returns; the child keeps its own inherited handles.
    UniqueHandle input(InheritableCopy(GetStdHandle(STD_INPUT_HANDLE)));
    UniqueHandle error(InheritableCopy(GetStdHandle(STD_ERROR_HANDLE)));
    UniqueHandle output;
    if (command.outputToNul) {
        // The null device is opened inheritable so that the child can write to it.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        output.Reset(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!output) {
            DWORD why = GetLastError();
            WriteError(L"Command: cannot open the null device: " + SystemMessage(why, L"NUL") + L"\r\n");
            // A failure with no error code is still returned as 1, never as 0.
            return why ? static_cast<int>(why) : 1;
        }
    } else {
        output.Reset(InheritableCopy(GetStdHandle(STD_OUTPUT_HANDLE)));
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = output.Get();
    startup.hStdError = error.Get();
    std::wstring line = BuildProcessCommandLine(command);
    // CreateProcessW may write into its command-line buffer, so it gets a writable, terminated
    // copy.
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    PROCESS_INFORMATION process = {};
    // With no application name, the program is taken from the quoted first word. TRUE passes the
    // inheritable handles prepared above.
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        DWORD why = GetLastError();
        WriteError(L"Command: cannot start \"" + command.program + L"\": " + SystemMessage(why, command.program) +
                   L"\r\n");
        return why ? static_cast<int>(why) : 1;
    }
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    // Waits with no time limit, so Command returns only after the program ends.
    WaitForSingleObject(processHandle.Get(), INFINITE);
    DWORD exitCode = 1;
    // If the exit code cannot be read, the result is 1.
    if (!GetExitCodeProcess(processHandle.Get(), &exitCode)) return 1;
    return static_cast<int>(exitCode);
}

int RunCommandLine(LPCWSTR commandLine) {
    ParsedCommand command = ParseCommandLine(commandLine);
    if (!command.ok) {
        // A line that cannot be parsed is reported together with its text and gives 1.
        WriteError(L"Command: " + command.error + L": " + std::wstring(commandLine ? commandLine : L"") + L"\r\n");
        return 1;
    }
    return Run(command);
}
}  // namespace

extern "C" {
int __stdcall Command(LPWSTR commandLine, int) {
    int result = RunCommandLine(commandLine);
    // Each result, including a failure to start or to parse, becomes the value of both %? and %_?.
    std::wstring text = std::to_wstring(result);
    HostSetVariable(L"?", text.c_str());
    HostSetVariable(L"_?", text.c_str());
    return result;
}

int __stdcall GetParentPID(int processId) {
    // The snapshot lists every process; if it cannot be taken, the result is -1.
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return -1;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ProcessID == static_cast<DWORD>(processId)) return static_cast<int>(entry.th32ParentProcessID);
    }
    return -1;
}
}
