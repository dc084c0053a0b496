// How the stand-in host's Command reads a command line, as a pure function.
#pragma once

#include <string>

struct ParsedCommand {
    bool ok = false;
    std::wstring program;      // without quotation marks
    std::wstring arguments;    // the rest, redirection removed, trimmed
    bool outputToNul = false;  // "> nul:" and its spellings
    std::wstring error;        // why the line cannot run, when !ok
};

// Reads "program arguments [> nul:]": the program is quoted or runs to the
// first blank. Quoted text in the arguments is kept as it is. Outside quotes,
// '>' must send standard output to nul ("> nul:", ">nul", ">> NUL", "1>nul");
// '<', '|', '&' and any other redirection are refused, since no shell runs
// the line.
ParsedCommand ParseCommandLine(const wchar_t* line);

// The line CreateProcessW gets: the program quoted, then the arguments.
std::wstring BuildProcessCommandLine(const ParsedCommand& command);
