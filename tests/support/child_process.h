// Running the project's programs (skyhost, fixtures) as child processes.
#pragma once

#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The running test program's folder, with its trailing separator; the DLLs,
// skyhost and the fixtures are built into the same folder.
std::wstring ProgramFolder();

// How a child process ended: its exit code, or that it had not ended when
// the wait was over (it is then ended by the waiter), or that it never
// started. Compares equal to an exit code only when it exited with it, and
// prints itself in words in a failed check, so that a child that died by
// an exception says so even when it printed nothing.
struct ChildEnd {
    enum How { NOT_STARTED, STILL_RUNNING, EXITED };
    How how = NOT_STARTED;
    DWORD code = 0;  // the exit code, when EXITED
    bool Exited() const { return how == EXITED; }
};

// "exit code 3", "exception 0xC0000005 EXCEPTION_ACCESS_VIOLATION",
// "still running when the wait ended (ended by the test)", "not started".
std::string Describe(const ChildEnd& end);
void PrintTo(const ChildEnd& end, std::ostream* stream);
inline std::ostream& operator<<(std::ostream& stream, const ChildEnd& end) { return stream << Describe(end); }
inline bool operator==(const ChildEnd& end, long long code) {
    return end.how == ChildEnd::EXITED && static_cast<long long>(end.code) == (code & 0xFFFFFFFFll);
}
inline bool operator==(long long code, const ChildEnd& end) { return end == code; }
inline bool operator!=(const ChildEnd& end, long long code) { return !(end == code); }
inline bool operator!=(long long code, const ChildEnd& end) { return !(end == code); }

// Waits at most timeoutMs for a started process; one still running then is
// ended (exit code 99) and reported as STILL_RUNNING.
ChildEnd WaitForChild(HANDLE process, DWORD timeoutMs);
// How a process that has ended ended (STILL_RUNNING when it has not).
ChildEnd EndOf(HANDLE process);

// Input written to skyhost, then a wait with its input still open before the
// next step: waitMs, or less once until() is true.
struct SkyhostStep {
    std::string text;
    DWORD waitMs;
    std::function<bool()> until;
};

struct SkyhostRun {
    bool finished = false;  // ended by itself within the time allowed
    ChildEnd end;           // its exit code, or how else it ended
    std::string out;
    std::string err;
};

// How the run ended and everything it printed, for a failed check:
//   ASSERT_TRUE(run.finished) << Describe(run);
std::string Describe(const SkyhostRun& run);

// Runs skyhost.exe with the arguments, feeds it the steps through a pipe,
// closes its input and waits at most timeoutMs for it to end (then kills it).
SkyhostRun RunSkyhost(const std::wstring& arguments, const std::vector<SkyhostStep>& steps, DWORD timeoutMs = 20000);
SkyhostRun RunSkyhost(const std::wstring& arguments, const std::string& input, DWORD timeoutMs = 20000);
// skyhost with its standard input redirected from a file that holds input,
// as `skyhost PLUGIN.dll < script.txt` runs it.
SkyhostRun RunSkyhostFromFile(const std::wstring& arguments, const std::string& input, DWORD timeoutMs = 20000);
// The same for another program of the program folder.
SkyhostRun RunProgram(const std::wstring& program, const std::wstring& arguments, const std::vector<SkyhostStep>& steps,
                      DWORD timeoutMs = 20000);
