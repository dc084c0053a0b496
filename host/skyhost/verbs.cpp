/*
 * Runs one script line at a time. The raw line is echoed if asked, blank and rem lines are
 * skipped, the variables are expanded through the host, and then the plug-in's commands are tried
 * before the BUILT_INS table. The global Script carries echoLines and the failed flag: ScriptError
 * and NoteFailure set failed, while RunLine returns false only for a verb with no handler (quit,
 * exit). Each call into plug-in code runs inside a PluginCall that names it.
 */
#include "skyhost/verbs.h"

#include <windows.h>

#include <vector>

#include "skyhost/edge.h"
#include "skyhost/guard.h"
#include "skyhost/loader.h"
#include "skyhost/script.h"
#include "takecmd/hostkit.h"

// Shared by every line of a run; once any line sets failed, nothing here clears it.
ScriptRun Script;

// Prints the message and marks the run as failed. Messages sent through ScriptErr alone, such as
// "no help for", do not count as failures.
void ScriptError(const std::wstring& text) {
    ScriptErr(text);
    Script.failed = true;
}

namespace {

// %? and %_? both get the same decimal text.
void SetResult(int result) {
    std::wstring text = std::to_wstring(result);
    HostSetVariable(L"?", text.c_str());
    HostSetVariable(L"_?", text.c_str());
}

// A zero-filled writable copy of text, at least minimum characters long.
std::vector<wchar_t> Writable(const std::wstring& text, size_t minimum) {
    // For "ab" with a minimum of 8192, the result is 8192 zeros with 'a' and 'b' at the front. A
    // minimum of 1 still gives text.size()+1 characters, so the copy always ends in a NUL.
    std::vector<wchar_t> buffer(text.size() + 1 > minimum ? text.size() + 1 : minimum, L'\0');
    text.copy(buffer.data(), text.size());
    return buffer;
}

bool IsVerb(const std::wstring& verb, const wchar_t* name) { return lstrcmpiW(verb.c_str(), name) == 0; }

void RunHelp(const std::wstring& name) {
    if (name.empty()) {
        ScriptError(L"help needs the name of a command or variable of the plug-in\r\n");
        return;
    }
    if (!Plugin.help) {
        ScriptError(L"help: the plug-in has no Help\r\n");
        return;
    }
    std::vector<wchar_t> text = Writable(name, 1);
    int result = 0;
    {
        PluginCall call(L"Help");
        // The braces end the PluginCall before SetResult, so only the plug-in's own code runs
        // under the name "Help".
        result = Plugin.help(text.data());
    }
    SetResult(result);
    if (result == 0) ScriptErr(L"help: the plug-in has no help for \"" + name + L"\"\r\n");
}

void RunUsage(const std::wstring& name) {
    if (name.empty()) {
        ScriptError(L"usage needs the name of a command or variable of the plug-in\r\n");
        return;
    }
    if (!Plugin.usage) {
        ScriptError(L"usage: the plug-in has no Usage\r\n");
        return;
    }
    std::vector<wchar_t> text = Writable(name, 1);
    std::vector<wchar_t> buffer(1024, L'\0');
    int result = 0;
    {
        PluginCall call(L"Usage");
        result = Plugin.usage(text.data(), buffer.data());
    }
    // The last slot is forced to NUL in case the plug-in filled all 1024 characters without a
    // terminator.
    buffer.back() = L'\0';
    SetResult(result);
    if (result == 0) {
        ScriptErr(L"usage: the plug-in has no usage text for \"" + name + L"\"\r\n");
        return;
    }
    std::wstring usage = buffer.data();
    // A line end is added unless the text already ends in '\n'.
    if (usage.empty() || usage.back() != L'\n') usage += L"\r\n";
    Out(usage);
}

void RunSet(const std::wstring& assignment) {
    std::wstring name, value;
    if (!ParseAssignment(assignment, &name, &value)) {
        ScriptError(L"set needs NAME=VALUE\r\n");
        return;
    }
    // Passing null for an empty value removes the variable from the process environment, as
    // SetEnvironmentVariableW does.
    SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
}

// What the report of an exception names while a line's variables are
// expanded: the plug-in's variables that the line mentions.
std::wstring VariableCallName(const std::wstring& line) {
    // Both sides are lowered so the match ignores case. The search is for "%name" or "%[name" as a
    // substring, so "%_abcd" also matches a variable named "_abc".
    std::wstring folded = line, names;
    CharLowerBuffW(&folded[0], static_cast<DWORD>(folded.size()));
    for (const std::wstring& name : Plugin.variables) {
        std::wstring lower = name;
        CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
        if (folded.find(L"%" + lower) == std::wstring::npos && folded.find(L"%[" + lower) == std::wstring::npos)
            continue;
        names += (names.empty() ? L"" : L", ") + name;
    }
    return names.empty() ? L"a variable function, while the line's variables were expanded"
                         : L"the variable function " + names + L", while the line's variables were expanded";
}

// Staged popups and screenshots report their own errors; a failure still
// counts as a script error.
void NoteFailure(bool ok) {
    if (!ok) Script.failed = true;
}

void RunEcho(const std::wstring& text) { Out(text + L"\r\n"); }

void RunSleep(const std::wstring& milliseconds) {
    int number = 0;
    // Zero is accepted and negative numbers are rejected; the wait goes through PumpFor rather
    // than a plain sleep.
    if (ParseInteger(milliseconds, &number) && number >= 0)
        PumpFor(static_cast<DWORD>(number));
    else
        ScriptError(L"sleep needs a number of milliseconds\r\n");
}

void RunPopup(const std::wstring& arguments) {
    PopupRequest request;
    std::wstring error;
    if (ParsePopupRequest(arguments, &request, &error))
        NoteFailure(CreateStagedPopup(request));
    else
        ScriptError(error + L"\r\n");
}

void RunPopups(const std::wstring&) { ListStagedPopups(); }

void RunClose(const std::wstring& popup) {
    int number = 0;
    if (ParseInteger(popup, &number))
        NoteFailure(CloseStagedPopup(number));
    else
        ScriptError(L"close needs a popup number\r\n");
}

void RunLower(const std::wstring& popup) {
    int number = 0;
    if (ParseInteger(popup, &number))
        NoteFailure(LowerStagedPopup(number));
    else
        ScriptError(L"lower needs a popup number\r\n");
}

void RunScreenshot(const std::wstring& path) { NoteFailure(TakeScreenshot(path)); }

// The built-in commands, each given the rest of its line with the variables
// expanded. A verb without a handler ends the script.
struct BuiltIn {
    const wchar_t* Verb;
    void (*Run)(const std::wstring& rest);
};

// quit and exit have no handler, which makes RunLine return false and end the script.
constexpr BuiltIn BUILT_INS[] = {
    {L"quit", nullptr},     {L"exit", nullptr},   {L"echo", RunEcho},   {L"set", RunSet},
    {L"help", RunHelp},     {L"usage", RunUsage}, {L"sleep", RunSleep}, {L"popup", RunPopup},
    {L"popups", RunPopups}, {L"close", RunClose}, {L"lower", RunLower}, {L"screenshot", RunScreenshot},
};

// Runs the plug-in's command of that name, if it has one; its result
// becomes %? and %_?.
bool RunPluginCommand(const ScriptLine& line) {
    // The comparison ignores case, and the first matching command in the plug-in's list wins.
    for (const PluginCommand& command : Plugin.commands) {
        if (!IsVerb(line.verb, command.name.c_str())) continue;
        // The 8192-character zeroed buffer lets the command write into its arguments in place.
        std::vector<wchar_t> arguments = Writable(line.rest, 8192);
        int result = 0;
        {
            PluginCall call(command.name.c_str());
            result = command.function(arguments.data());
        }
        SetResult(result);
        return true;
    }
    return false;
}

// The line with its variables expanded, as the command processor does.
std::wstring Expanded(const std::wstring& input) {
    // The host expands in place within the whole buffer. The PluginCall lasts until the return, so
    // a fault in a variable function is reported under the variable names found in the line.
    std::vector<wchar_t> buffer = Writable(input, 8192);
    const std::wstring what = VariableCallName(input);
    PluginCall call(what.c_str());
    HostExpandVariables(buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

}  // namespace

bool RunLine(const std::wstring& input) {
    // The echo shows the line as written, before expansion.
    if (Script.echoLines) Out(L"> " + input + L"\r\n");
    ScriptLine first = SplitLine(input);
    // A blank or rem line is caught before expansion, so none of its variables, including the
    // plug-in's variable functions, are ever evaluated.
    if (first.verb.empty() || IsVerb(first.verb, L"rem")) return true;

    ScriptLine line = SplitLine(Expanded(input));
    // A line whose expansion is blank does nothing.
    if (line.verb.empty()) return true;
    // A plug-in's command takes the place of a built-in one of the same name.
    if (RunPluginCommand(line)) return true;
    for (const BuiltIn& builtIn : BUILT_INS) {
        if (!IsVerb(line.verb, builtIn.Verb)) continue;
        // Returning false ends the script.
        if (!builtIn.Run) return false;
        builtIn.Run(line.rest);
        return true;
    }
    // An unknown verb counts as a script error but still returns true; what happens next depends
    // on the caller reading Script.failed.
    ScriptError(L"unknown command \"" + line.verb + L"\" (skyhost --help lists the commands)\r\n");
    return true;
}
