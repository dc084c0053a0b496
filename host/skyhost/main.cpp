// skyhost: loads a TCC plug-in the way the command processor does and runs
// commands read from standard input, one a line, on its main thread, with a
// message loop that keeps running while it waits for input.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "crash/crash_report.h"
#include "frame/base/host_api.h"
#include "frame/pure/unique.h"
#include "skyhost/edge.h"
#include "skyhost/guard.h"
#include "skyhost/script.h"
#include "takecmd/hostkit.h"
#include "takecmd/system_message.h"
#include "takecmd/utf8.h"

namespace {

const wchar_t USAGE[] =
    L"Usage: skyhost [options] PLUGIN.dll\r\n"
    L"       skyhost [options] --no-plugin\r\n"
    L"\r\n"
    L"Loads a TCC plug-in as the command processor does (GetPluginInfo, then\r\n"
    L"InitializePlugin), registers its variables, and runs the commands read\r\n"
    L"from standard input, one a line, until \"quit\" or the end of input.\r\n"
    L"Every line has its variables expanded first, as TCC does.\r\n"
    L"\r\n"
    L"Options:\r\n"
    L"  --host-version TEXT\r\n"
    L"                     what %_4ver expands to (default 30.00)\r\n"
    L"  --transient        report a transient start (%_transient is 1)\r\n"
    L"  --pipe             report a pipe (%_pipe is 1)\r\n"
    L"  --batch NAME:LINE  report a running batch file (%_batch 1, %_batchname,\r\n"
    L"                     %_batchline)\r\n"
    L"  --dismiss-boxes    print message boxes shown on the host's thread and\r\n"
    L"                     close them, so that a scripted run never waits\r\n"
    L"  --echo             print each input line, after \"> \", before running it\r\n"
    L"  --strict           end the run at the first script error (exit code 5)\r\n"
    L"  --no-plugin        run the script with no plug-in loaded, as the command\r\n"
    L"                     processor runs without it\r\n"
    L"  --version          print skyhost's version\r\n"
    L"  -h, --help, /?     show this text\r\n"
    L"  --                 end the options: every later word is the plug-in's\r\n"
    L"                     path, even one that begins with - or /\r\n"
    L"\r\n"
    L"Commands:\r\n"
    L"  NAME ARGUMENTS     a command of the plug-in; %? and %_? give its result\r\n"
    L"  echo TEXT          print TEXT and a line end\r\n"
    L"  set NAME=VALUE     set an environment variable (no value: remove it)\r\n"
    L"  help NAME          call the plug-in's Help\r\n"
    L"  usage NAME         call the plug-in's Usage and print its text\r\n"
    L"  sleep MS           keep dispatching window messages for MS milliseconds\r\n"
    L"  popup CLASS X Y W H [TITLE]\r\n"
    L"                     show a popup window on the host's thread: CLASS dialog\r\n"
    L"                     (\"#32770\"), list (\"TakeCommandListBox\") or any class\r\n"
    L"  popups             where each popup was created and where it is now\r\n"
    L"  close N            close popup N\r\n"
    L"  lower N            put popup N behind every other window, as a popup\r\n"
    L"                     that opened behind the terminal window\r\n"
    L"  screenshot FILE    save the whole screen as a PNG file\r\n"
    L"  rem TEXT           a comment\r\n"
    L"  quit, exit         call ShutdownPlugin and end (so does the end of input)\r\n"
    L"\r\n"
    L"Scripts are UTF-8 (or ASCII) text. A script error (an unknown command, a\r\n"
    L"command's arguments, a line that is not valid UTF-8 or holds a NUL) is\r\n"
    L"reported with its line number and the script goes on, unless --strict is\r\n"
    L"given. A UTF-16 script is refused before the plug-in is loaded.\r\n"
    L"\r\n"
    L"Exit codes: 0 the input was run to its end; 1 the plug-in refused to load;\r\n"
    L"2 the options are wrong; 3 the plug-in cannot be loaded; 4 the plug-in\r\n"
    L"raised an exception; 5 a script error ended the run (--strict, or a\r\n"
    L"UTF-16 script).\r\n";

enum ExitCode {
    EXIT_DONE = 0,
    EXIT_REFUSED = 1,
    EXIT_USAGE = 2,
    EXIT_NOT_LOADED = 3,
    EXIT_PLUGIN_FAULT = 4,
    EXIT_SCRIPT_ERROR = 5
};

// The record GetPluginInfo returns: eleven 32-bit fields.
struct PluginInfoRecord {
    LPCWSTR Name;
    LPCWSTR Author;
    LPCWSTR Email;
    LPCWSTR WebPage;
    LPCWSTR Description;
    LPWSTR Functions;
    int MajorVersion;
    int MinorVersion;
    int Build;
    void* Reserved1;
    void* Reserved2;
};

using InfoFunction = PluginInfoRecord*(__stdcall*)();
using InitializeFunction = int(__stdcall*)();
using ShutdownFunction = int(__stdcall*)(int);
using CommandFunction = int(__stdcall*)(LPWSTR);
using HelpFunction = int(__stdcall*)(LPWSTR);
using UsageFunction = int(__stdcall*)(LPWSTR, LPWSTR);

struct PluginCommand {
    std::wstring name;
    CommandFunction function;
};

struct LoadedPlugin {
    UniqueModule module;
    std::wstring name;
    ShutdownFunction shutdown = nullptr;
    HelpFunction help = nullptr;
    UsageFunction usage = nullptr;
    std::vector<PluginCommand> commands;
    std::vector<std::wstring> variables;
};

LoadedPlugin Plugin;
bool EchoLines = false;
bool Strict = false;
bool ScriptFailed = false;  // a script error was reported

// A script error: reported with its line, and under --strict the end of the run.
void ScriptError(const std::wstring& text) {
    ScriptErr(text);
    ScriptFailed = true;
}

template <typename F>
F Export(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Plugin.module.Get(), name)));
}

void SetResult(int result) {
    std::wstring text = std::to_wstring(result);
    HostSetVariable(L"?", text.c_str());
    HostSetVariable(L"_?", text.c_str());
}

// A zero-filled writable copy of text, at least minimum characters long.
std::vector<wchar_t> Writable(const std::wstring& text, size_t minimum) {
    std::vector<wchar_t> buffer(text.size() + 1 > minimum ? text.size() + 1 : minimum, L'\0');
    text.copy(buffer.data(), text.size());
    return buffer;
}

// The names of Functions: the command names and the variables ('_' first).
void ReadFunctionList(LPCWSTR list) {
    for (const std::wstring& name : FunctionNames(list ? list : L"")) {
        FARPROC function = GetProcAddress(Plugin.module.Get(), Narrow(name).c_str());
        if (!function) {
            Err(L"the plug-in lists \"" + name + L"\" but does not export it\r\n");
            continue;
        }
        if (name[0] == L'_') {
            Plugin.variables.push_back(name);
        } else {
            Plugin.commands.push_back({name, reinterpret_cast<CommandFunction>(reinterpret_cast<void*>(function))});
        }
    }
}

// ImageWidth of a file's first bytes; 0 when it cannot be read.
int FileImageWidth(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    unsigned char head[4096];
    DWORD read = 0;
    return ReadFile(file.Get(), head, sizeof head, &read, nullptr) ? ImageWidth(head, read) : 0;
}

// Whether the file begins as every Windows program file does ("MZ").
bool StartsWithProgramHeader(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    char header[2] = {};
    DWORD read = 0;
    return ReadFile(file.Get(), header, 2, &read, nullptr) && read == 2 && header[0] == 'M' && header[1] == 'Z';
}

// LoadLibrary, GetPluginInfo, InitializePlugin; then the variables are
// registered. Returns an exit code when the plug-in is not kept.
int LoadPlugin(const std::wstring& path) {
    wchar_t full[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    std::wstring target = length > 0 && length < MAX_PATH * 4 ? std::wstring(full, length) : path;
    Plugin.module.Reset(LoadLibraryW(target.c_str()));
    if (!Plugin.module) {
        const DWORD error = GetLastError();
        // A DLL of the other width gets plain words instead of "Bad EXE format",
        // a missing file instead of "Module not found".
        const int width = FileImageWidth(target);
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            Err(L"cannot load " + target + L": the file does not exist\r\n");
        else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            Err(L"cannot load " + target + L": it is a folder, not a DLL\r\n");
        else if (width != 0 && width != static_cast<int>(sizeof(void*) * 8))
            Err(OtherWidthMessage(target, width));
        else if (error == ERROR_BAD_EXE_FORMAT)
            Err(L"cannot load " + target +
                (StartsWithProgramHeader(target) ? L": it is a Windows program file that cannot be loaded as a DLL "
                                                   L"here (damaged, or for another machine)\r\n"
                                                 : L": it is not a DLL (the file is not a Windows program file)\r\n"));
        else if (error == ERROR_MOD_NOT_FOUND)
            Err(L"cannot load " + target + L": a DLL that it needs was not found (" + SystemMessage(error, target) +
                L")\r\n");
        else
            Err(L"cannot load " + target + L": " + SystemMessage(error, target) + L"\r\n");
        return EXIT_NOT_LOADED;
    }
    // From here on an exception raised in the plug-in ends skyhost with a report.
    GuardPlugin(Plugin.module.Get(), EXIT_PLUGIN_FAULT);
    auto getInfo = Export<InfoFunction>("GetPluginInfo");
    auto initialize = Export<InitializeFunction>("InitializePlugin");
    Plugin.shutdown = Export<ShutdownFunction>("ShutdownPlugin");
    PluginInfoRecord* info = nullptr;
    if (getInfo) {
        PluginCall call(L"GetPluginInfo");
        info = getInfo();
    }
    if (!info || !initialize) {
        Err(target + L" is not a TCC plug-in: " +
            (!getInfo ? L"it has no GetPluginInfo"
             : !info  ? L"GetPluginInfo gave nothing"
                      : L"it has no InitializePlugin") +
            L"\r\n");
        UnguardPlugin();
        Plugin.module.Reset();
        return EXIT_NOT_LOADED;
    }
    Plugin.name = info->Name ? info->Name : L"the plug-in";
    Plugin.help = Export<HelpFunction>("Help");
    Plugin.usage = Export<UsageFunction>("Usage");

    int result = 0;
    {
        PluginCall call(L"InitializePlugin");
        result = initialize();
    }
    if (result != 0) {
        Err(Plugin.name + L" refused to load (InitializePlugin returned " + std::to_wstring(result) +
            L"); it is unloaded\r\n");
        // Whatever the refused load took is the plug-in's to give back.
        if (Plugin.shutdown) {
            PluginCall call(L"ShutdownPlugin");
            Plugin.shutdown(0);
        }
        UnguardPlugin();
        Plugin.module.Reset();
        return EXIT_REFUSED;
    }
    ReadFunctionList(info->Functions);
    for (const std::wstring& name : Plugin.variables)
        HostRegisterVariable(name.c_str(), reinterpret_cast<HostVariableFunction>(reinterpret_cast<void*>(
                                               GetProcAddress(Plugin.module.Get(), Narrow(name).c_str()))));
    return EXIT_DONE;
}

void UnloadPlugin() {
    if (!Plugin.module) return;
    for (const std::wstring& name : Plugin.variables) HostRegisterVariable(name.c_str(), nullptr);
    if (Plugin.shutdown) {
        PluginCall call(L"ShutdownPlugin");
        Plugin.shutdown(0);
    }
    DestroyStagedPopups();
    UnguardPlugin();
    Plugin = LoadedPlugin();  // unloads the module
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
    buffer.back() = L'\0';
    SetResult(result);
    if (result == 0) {
        ScriptErr(L"usage: the plug-in has no usage text for \"" + name + L"\"\r\n");
        return;
    }
    std::wstring usage = buffer.data();
    if (usage.empty() || usage.back() != L'\n') usage += L"\r\n";
    Out(usage);
}

void RunSet(const std::wstring& assignment) {
    std::wstring name, value;
    if (!ParseAssignment(assignment, &name, &value)) {
        ScriptError(L"set needs NAME=VALUE\r\n");
        return;
    }
    SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
}

// What the report of an exception names while a line's variables are
// expanded: the plug-in's variables that the line mentions.
std::wstring VariableCallName(const std::wstring& line) {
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
    if (!ok) ScriptFailed = true;
}

void RunEcho(const std::wstring& text) { Out(text + L"\r\n"); }

void RunSleep(const std::wstring& milliseconds) {
    int number = 0;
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

constexpr BuiltIn BUILT_INS[] = {
    {L"quit", nullptr},     {L"exit", nullptr},   {L"echo", RunEcho},   {L"set", RunSet},
    {L"help", RunHelp},     {L"usage", RunUsage}, {L"sleep", RunSleep}, {L"popup", RunPopup},
    {L"popups", RunPopups}, {L"close", RunClose}, {L"lower", RunLower}, {L"screenshot", RunScreenshot},
};

// Runs the plug-in's command of that name, if it has one; its result
// becomes %? and %_?.
bool RunPluginCommand(const ScriptLine& line) {
    for (const PluginCommand& command : Plugin.commands) {
        if (!IsVerb(line.verb, command.name.c_str())) continue;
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
    std::vector<wchar_t> buffer = Writable(input, 8192);
    const std::wstring what = VariableCallName(input);
    PluginCall call(what.c_str());
    HostExpandVariables(buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

// Runs one input line; false when the script asks to end.
bool RunLine(const std::wstring& input) {
    if (EchoLines) Out(L"> " + input + L"\r\n");
    ScriptLine first = SplitLine(input);
    if (first.verb.empty() || IsVerb(first.verb, L"rem")) return true;

    ScriptLine line = SplitLine(Expanded(input));
    if (line.verb.empty()) return true;
    // A plug-in's command takes the place of a built-in one of the same name.
    if (RunPluginCommand(line)) return true;
    for (const BuiltIn& builtIn : BUILT_INS) {
        if (!IsVerb(line.verb, builtIn.Verb)) continue;
        if (!builtIn.Run) return false;
        builtIn.Run(line.rest);
        return true;
    }
    ScriptError(L"unknown command \"" + line.verb + L"\" (skyhost --help lists the commands)\r\n");
    return true;
}

// The main loop: lines from the reader, window messages in between and
// while waiting, so that the plug-in's timer keeps ticking.
void RunScript() {
    if (!StartInputReader()) {
        Err(L"cannot read standard input\r\n");
        return;
    }
    for (;;) {
        if (!PumpMessages()) return;
        InputLine line;
        bool ended = false;
        if (TakeInputLine(&line, &ended)) {
            if (!line.error.empty()) {
                ScriptError(L"line " + std::to_wstring(line.number) + L" is not run: " + line.error + L"\r\n");
            } else {
                SetScriptLine(line.number);
                const bool goOn = RunLine(line.text);
                SetScriptLine(0);
                if (!goOn) return;
            }
            if (Strict && ScriptFailed) {
                Err(L"--strict: the run ends at the script error on line " + std::to_wstring(line.number) + L"\r\n");
                return;
            }
            continue;
        }
        if (ended) return;
        HANDLE event = InputEvent();
        MsgWaitForMultipleObjectsEx(1, &event, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

std::vector<std::wstring> Arguments() {
    std::vector<std::wstring> arguments;
    int count = 0;
    const UniqueLocal<LPWSTR> list(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!list) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(list.Get()[i]);
    return arguments;
}

}  // namespace

int main() {
    InstallCrashReport();
    HostOptions options = ParseOptions(Arguments());
    if (!options.ok) {
        Err(options.error + L"\r\nUsage: skyhost [options] PLUGIN.dll (skyhost --help tells more)\r\n");
        return EXIT_USAGE;
    }
    if (options.showHelp) {
        Out(USAGE);
        return EXIT_DONE;
    }
    if (options.showVersion) {
        Out(L"skyhost " SKYHOST_VERSION L"\r\n");
        return EXIT_DONE;
    }
    if (options.setHostVersion) HostSetVariable(L"_4ver", options.hostVersion.c_str());
    if (options.transient) HostSetVariable(L"_transient", L"1");
    if (options.pipe) HostSetVariable(L"_pipe", L"1");
    if (options.batch) {
        HostSetVariable(L"_batch", L"1");
        HostSetVariable(L"_batchname", options.batchName.c_str());
        HostSetVariable(L"_batchline", options.batchLine.c_str());
    }
    EchoLines = options.echo;
    Strict = options.strict;
    // Before the plug-in is loaded: a script that cannot be run at all
    // leaves it alone.
    if (!ScriptStartIsText()) {
        Err(L"the script is UTF-16 text; it must be UTF-8 or ANSI text: nothing of it is run, and the plug-in is "
            L"not loaded\r\n");
        return EXIT_SCRIPT_ERROR;
    }
    if (options.dismissBoxes) InstallBoxDismisser();

    int result = options.noPlugin ? EXIT_DONE : LoadPlugin(options.pluginPath);
    if (result == EXIT_DONE) {
        RunScript();
        UnloadPlugin();
        if (ScriptFailed && Strict) result = EXIT_SCRIPT_ERROR;
    }
    RemoveBoxDismisser();
    return result;
}
