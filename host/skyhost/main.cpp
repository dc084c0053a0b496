// skyhost: loads a TCC plug-in the way the command processor does and runs
// commands read from standard input, one a line, on its main thread, with a
// message loop that keeps running while it waits for input. The plug-in's
// load is loader.cpp's and each line's run verbs.cpp's; here are the options
// and the run loop.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "crash/crash_report.h"
#include "frame/pure/unique.h"
#include "skyhost/edge.h"
#include "skyhost/loader.h"
#include "skyhost/script.h"
#include "skyhost/verbs.h"
#include "takecmd/hostkit.h"

namespace {

// Printed through Out for -h, --help or /?. The exit codes listed here match the ExitCode values
// in loader.h.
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

// The main loop: lines from the reader, window messages in between and
// while waiting, so that the plug-in's timer keeps ticking.
void RunScript() {
    // The reader starts only here, after main's ScriptStartIsText has read the redirected input's
    // first bytes, which the reader then takes over.
    if (!StartInputReader()) {
        Err(L"cannot read standard input\r\n");
        return;
    }
    for (;;) {
        // Messages are dispatched before every line, so the plug-in's timers and windows run
        // between lines, and a WM_QUIT ends the run.
        if (!PumpMessages()) return;
        InputLine line;
        bool ended = false;
        // One line is taken per pass, and the loop goes on without waiting while lines remain, so
        // a single signal of the event can cover many queued lines.
        if (TakeInputLine(&line, &ended)) {
            if (!line.error.empty()) {
                // A line that could not be decoded is reported but not run. It still counts for
                // --strict below.
                ScriptError(L"line " + std::to_wstring(line.number) + L" is not run: " + line.error + L"\r\n");
            } else {
                // While RunLine runs, ScriptErr prefixes its messages with this number; 0
                // afterwards makes them plain again.
                SetScriptLine(line.number);
                const bool goOn = RunLine(line.text);
                SetScriptLine(0);
                // RunLine gives false for quit or exit, which ends the run just as the end of
                // input does.
                if (!goOn) return;
            }
            if (Script.strict && Script.failed) {
                Err(L"--strict: the run ends at the script error on line " + std::to_wstring(line.number) + L"\r\n");
                return;
            }
            continue;
        }
        // The reader has finished and the queue is empty, so no line can still come.
        if (ended) return;
        HANDLE event = InputEvent();
        // Wakes on either a new line (the reader signals the event after each push) or a message.
        // The event resets itself, and a line pushed after TakeInputLine leaves it signalled, so
        // that line is not missed.
        MsgWaitForMultipleObjectsEx(1, &event, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// The program's own name (argv[0]) is left out. If the command line cannot be split, the list is
// empty and ParseOptions sees no arguments.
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
    // Installed first, because guard.h requires it before GuardPlugin, which LoadPlugin calls.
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
    // These variables are set before the plug-in loads, so InitializePlugin already sees them.
    if (options.setHostVersion) HostSetVariable(L"_4ver", options.hostVersion.c_str());
    if (options.transient) HostSetVariable(L"_transient", L"1");
    if (options.pipe) HostSetVariable(L"_pipe", L"1");
    if (options.batch) {
        HostSetVariable(L"_batch", L"1");
        HostSetVariable(L"_batchname", options.batchName.c_str());
        HostSetVariable(L"_batchline", options.batchLine.c_str());
    }
    Script.echoLines = options.echo;
    Script.strict = options.strict;
    // Before the plug-in is loaded: a script that cannot be run at all
    // leaves it alone.
    if (!ScriptStartIsText()) {
        Err(L"the script is UTF-16 text; it must be UTF-8 or ANSI text: nothing of it is run, and the plug-in is "
            L"not loaded\r\n");
        return EXIT_SCRIPT_ERROR;
    }
    // Installed before the load, so that boxes shown by InitializePlugin are dismissed too.
    if (options.dismissBoxes) InstallBoxDismisser();

    // With --no-plugin nothing is loaded; the script still runs, and UnloadPlugin then does
    // nothing.
    int result = options.noPlugin ? EXIT_DONE : LoadPlugin(options.pluginPath);
    if (result == EXIT_DONE) {
        RunScript();
        UnloadPlugin();
        // Only --strict turns a script error into exit code 5. Without it, a run with errors still
        // ends with 0.
        if (Script.failed && Script.strict) result = EXIT_SCRIPT_ERROR;
    }
    RemoveBoxDismisser();
    return result;
}
