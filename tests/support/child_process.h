// Running the project's programs (skyhost, fixtures) as child processes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The running test program's folder, with its trailing separator; the DLLs,
// skyhost and the fixtures are built into the same folder.
std::wstring ProgramFolder();

// An inheritable scratch file holding content, positioned at its start; it
// is deleted when its last handle closes. INVALID_HANDLE_VALUE on failure.
HANDLE ScratchFile(const std::string& content = std::string());

// A file's whole content, read from its start.
std::string ReadAllText(HANDLE file);

// Input written to skyhost, then a wait with its input still open before the
// next step: waitMs, or less once until() is true.
struct SkyhostStep {
    std::string text;
    DWORD waitMs;
    std::function<bool()> until;
};

struct SkyhostRun {
    bool finished = false;  // ended by itself within the time allowed
    DWORD exitCode = 0;
    std::string out;
    std::string err;
};

// Runs skyhost.exe with the arguments, feeds it the steps through a pipe,
// closes its input and waits at most timeoutMs for it to end (then kills it).
SkyhostRun RunSkyhost(const std::wstring& arguments, const std::vector<SkyhostStep>& steps, DWORD timeoutMs = 20000);
SkyhostRun RunSkyhost(const std::wstring& arguments, const std::string& input, DWORD timeoutMs = 20000);
