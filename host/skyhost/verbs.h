// The script's verbs: each input line has its variables expanded and runs
// as a command of the plug-in or as one of skyhost's built-in commands.
#pragma once

#include <string>

// The run of the script, set from the options before its first line.
struct ScriptRun {
    bool echoLines = false;  // print each line, after "> ", before it runs
    bool strict = false;     // a script error ends the run (--strict)
    bool failed = false;     // a script error was reported
};

extern ScriptRun Script;

// A script error: reported with its line, and under --strict the end of the run.
void ScriptError(const std::wstring& text);

// Runs one input line; false when the script asks to end.
bool RunLine(const std::wstring& input);
