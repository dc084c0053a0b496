/*
 * Runs test programs from the test's own folder with standard input from a pipe or a file and
 * standard output and error in scratch files, then waits and reports how they ended. RunProgram
 * makes the pipe; RunWithInput feeds the scripted steps, closes the input, waits and reads both
 * outputs. Describe gives the wording used in failure messages.
 */
#include "support/child_process.h"

#include <cstdio>
#include <utility>

#include "crash/crash_report.h"
#include "frame/pure/unique.h"
#include "support/temp_file.h"

std::string Describe(const ChildEnd& end) {
    if (end.how == ChildEnd::NOT_STARTED) return "not started";
    if (end.how == ChildEnd::STILL_RUNNING) return "still running when the wait ended (ended by the test)";
    char text[96];
    if (IsExceptionCode(end.code)) {
        const char* name = ExceptionName(end.code);
        std::snprintf(text, sizeof text, "exception 0x%08lX %s", static_cast<unsigned long>(end.code),
                      name ? name : "(no name)");
    } else {
        std::snprintf(text, sizeof text, "exit code %lu", static_cast<unsigned long>(end.code));
        // Codes above 0x7FFFFFFF that are not exceptions are printed again as signed, so
        // 0xFFFFFFFF reads as exit code -1.
        if (end.code > 0x7FFFFFFFu)
            std::snprintf(text, sizeof text, "exit code %ld", static_cast<long>(static_cast<LONG>(end.code)));
    }
    return text;
}

std::string Describe(const SkyhostRun& run) {
    return (run.finished ? "ended by itself: " : "did not end by itself in time: ") + Describe(run.end) +
           "\n  standard output: \"" + run.out + "\"\n  standard error: \"" + run.err + "\"";
}

void PrintTo(const ChildEnd& end, std::ostream* stream) { *stream << Describe(end); }

// Checks without waiting: the end counts as exited only when the process is signalled and its exit
// code can be read; otherwise it stays still running.
ChildEnd EndOf(HANDLE process) {
    ChildEnd end;
    if (!process) return end;
    end.how = ChildEnd::STILL_RUNNING;
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &end.code))
        end.how = ChildEnd::EXITED;
    return end;
}

ChildEnd WaitForChild(HANDLE process, DWORD timeoutMs) {
    if (!process) return ChildEnd();
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
        // The child is ended with code 99 and given up to 5 s to go, yet the result says still
        // running, so the caller can tell the test ended it.
        TerminateProcess(process, 99);
        WaitForSingleObject(process, 5000);
        ChildEnd end;
        end.how = ChildEnd::STILL_RUNNING;
        return end;
    }
    return EndOf(process);
}

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Keeps the trailing separator, so C:\tests\run.exe gives C:\tests\; with no separator, npos
    // plus one wraps to 0 and the result is empty.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

SkyhostRun RunSkyhost(const std::wstring& arguments, const std::vector<SkyhostStep>& steps, DWORD timeoutMs) {
    return RunProgram(L"skyhost.exe", arguments, steps, timeoutMs);
}

namespace {

// Runs program with inputRead as its standard input (inheritable); the steps
// are written to inputWrite when there is one, which is then closed.
SkyhostRun RunWithInput(const std::wstring& program, const std::wstring& arguments, UniqueHandle inputRead,
                        UniqueHandle inputWrite, const std::vector<SkyhostStep>& steps, DWORD timeoutMs) {
    SkyhostRun run;
    // Both outputs go to scratch files; if either failed to open, the process is never started and
    // the run comes back empty.
    const UniqueHandle out(ScratchFile()), err(ScratchFile());

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead.Get();
    startup.hStdOutput = out.Get();
    startup.hStdError = err.Get();
    std::wstring line = L"\"" + ProgramFolder() + program + L"\" " + arguments;
    PROCESS_INFORMATION process = {};
    BOOL started = out && err &&
                   CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    const UniqueHandle childProcess(started ? process.hProcess : nullptr),
        childThread(started ? process.hThread : nullptr);
    inputRead.Reset();  // the child holds its own copy: the pipe ends when the writer closes
    if (started && inputWrite) {
        for (const SkyhostStep& step : steps) {
            DWORD written = 0;
            WriteFile(inputWrite.Get(), step.text.data(), static_cast<DWORD>(step.text.size()), &written, nullptr);
            // After each write the loop waits up to waitMs, polling every 20 ms, and stops early
            // when until returns true or the child exits; the next step is still written.
            const ULONGLONG deadline = GetTickCount64() + step.waitMs;
            while (GetTickCount64() < deadline && !(step.until && step.until()))
                if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) break;
        }
    }
    // Closing the write end gives the child end of input; it must come before the wait, or a child
    // that reads to the end would never exit.
    inputWrite.Reset();
    if (started) {
        run.end = WaitForChild(process.hProcess, timeoutMs);
        run.finished = run.end.Exited();
        run.out = ReadAllText(out.Get());
        run.err = ReadAllText(err.Get());
    }
    return run;
}

}  // namespace

SkyhostRun RunProgram(const std::wstring& program, const std::wstring& arguments, const std::vector<SkyhostStep>& steps,
                      DWORD timeoutMs) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    UniqueHandle inputRead, inputWrite;
    if (!CreatePipe(inputRead.Put(), inputWrite.Put(), &inherit, 0)) return SkyhostRun();
    // The write end is kept from the child; an inherited copy would hold the pipe open after
    // inputWrite closes, and the child would never see end of input.
    SetHandleInformation(inputWrite.Get(), HANDLE_FLAG_INHERIT, 0);
    return RunWithInput(program, arguments, std::move(inputRead), std::move(inputWrite), steps, timeoutMs);
}

SkyhostRun RunSkyhost(const std::wstring& arguments, const std::string& input, DWORD timeoutMs) {
    // One step with no wait and no condition: the whole input is written at once, then the pipe is
    // closed.
    return RunSkyhost(arguments, std::vector<SkyhostStep>{{input, 0, nullptr}}, timeoutMs);
}

SkyhostRun RunSkyhostFromFile(const std::wstring& arguments, const std::string& input, DWORD timeoutMs) {
    UniqueHandle file(ScratchFile(input));
    if (!file) return SkyhostRun();
    // The file itself is the child's standard input, so there is no writer and no steps.
    return RunWithInput(L"skyhost.exe", arguments, std::move(file), UniqueHandle(), {}, timeoutMs);
}
