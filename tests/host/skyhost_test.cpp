// skyhost.exe run as a child process with the real plug-in DLL of this width: the
// load and its refusal, variables, the plug-in's command inside a batch
// file, staged popups that the plug-in's timer places while the host waits
// for input, and a help box dismissed by the host.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/child_process.h"
#include "frame/core/plugin.h"
#include "frame/pure/unique.h"

namespace {

std::wstring PluginPath() { return ProgramFolder() + PLUGIN_DLL_NAME; }

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

TEST(Skyhost, LoadsThePluginAndExpandsItsVariables) {
    SkyhostRun run = RunSkyhost(Quoted(PluginPath()), "echo %_winterm|%_CONSOLE2|%[_4ver]\r\nbogus\necho still here\n");
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 0u);
    EXPECT_EQ(run.out, "Skylatch v1.4.2 loaded.\r\n0|0|30.00\r\nstill here\r\n");
    EXPECT_EQ(run.err, "skyhost: line 2: unknown command \"bogus\" (skyhost --help lists the commands)\r\n");
}

TEST(Skyhost, AnOldHostVersionIsRefused) {
    SkyhostRun run = RunSkyhost(L"--host-version 8 " + Quoted(PluginPath()), "echo never run\n");
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 1u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Skylatch plugin: This plugin is for Take Command v9 or later!\r\nPlugin not loaded.\r\n"
              "skyhost: Skylatch refused to load (InitializePlugin returned -1); it is unloaded\r\n");

    // A pipe silences the loaded message; the plug-in still loads.
    run = RunSkyhost(L"--pipe " + Quoted(PluginPath()), "echo %_pipe\n");
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 0u);
    EXPECT_EQ(run.out, "1\r\n");
}

TEST(Skyhost, RunsThePluginCommandInsideABatchFile) {
    SkyhostRun run = RunSkyhost(L"--echo --batch C:\\jobs\\nightly.btm:12 " + Quoted(PluginPath()),
                                "skylatch /bogus\necho result %?\n");
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 0u);
    // The plug-in's error names the batch file and line that the host reports.
    EXPECT_EQ(run.err.rfind("Skylatch plugin: C:\\jobs\\nightly.btm [12]  ", 0), 0u) << run.err;
    EXPECT_NE(run.out.find("> skylatch /bogus\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("result 0\r\n"), std::string::npos) << run.out;  // %? holds the failure
    EXPECT_NE(run.out.find("result "), std::string::npos) << run.out;
}

TEST(Skyhost, ReportsUsageAndLoadErrors) {
    SkyhostRun run = RunSkyhost(L"", "");
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 2u);
    EXPECT_NE(run.err.find("no plug-in given"), std::string::npos) << run.err;

    // A missing file is named, and said to be missing.
    const std::wstring missing = ProgramFolder() + L"no_such_plugin.dll";
    run = RunSkyhost(Quoted(missing), "");
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 3u);
    EXPECT_EQ(run.err, "skyhost: cannot load " + Narrow(missing) + ": the file does not exist\r\n");

    run = RunSkyhost(Quoted(ProgramFolder() + L"no_such_folder\\plugin.dll"), "");
    EXPECT_EQ(run.end, 3u);
    EXPECT_NE(run.err.find("no_such_folder\\plugin.dll: the file does not exist\r\n"), std::string::npos) << run.err;

    // A folder is not a DLL.
    std::wstring folder = ProgramFolder();
    folder.pop_back();
    run = RunSkyhost(Quoted(folder), "");
    EXPECT_EQ(run.end, 3u);
    EXPECT_NE(run.err.find(": it is a folder, not a DLL\r\n"), std::string::npos) << run.err;
}

// --help lists every built-in command, `exit` among them, and `--`; each of
// them is a command that skyhost knows.
TEST(Skyhost, HelpListsEveryBuiltInCommandAndTheEndOfTheOptions) {
    SkyhostRun run = RunSkyhost(L"--help", "");
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 0u);
    const char* const verbs[] = {"echo",  "set",   "help",       "usage", "sleep", "popup", "popups",
                                 "close", "lower", "screenshot", "rem",   "quit",  "exit"};
    for (const char* verb : verbs) {
        SCOPED_TRACE(verb);
        // At the start of a command's line, or after another name on it ("quit, exit").
        bool listed = false;
        for (const char* before : {"\r\n  ", ", "})
            for (const char* after : {" ", ","})
                listed = listed || run.out.find(before + std::string(verb) + after) != std::string::npos;
        EXPECT_TRUE(listed) << run.out;
        // Known to skyhost: no "unknown command" for it.
        SkyhostRun known = RunSkyhost(Quoted(PluginPath()), std::string(verb) + "\n");
        EXPECT_EQ(known.err.find("unknown command"), std::string::npos) << known.err;
    }
    EXPECT_NE(run.out.find("\r\n  --                 end the options"), std::string::npos) << run.out;
}

// Whether window lies below above in the Z order.
bool IsBelow(HWND window, HWND above) {
    for (HWND next = GetWindow(above, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT))
        if (next == window) return true;
    return false;
}

// --no-plugin runs the script as the command processor runs without the
// plug-in; `lower` puts a popup behind the other windows (here a window of
// the test), as a popup that opened behind the terminal window.
TEST(Skyhost, RunsWithoutAPluginAndPutsAPopupBehindTheOtherWindows) {
    HWND terminal = CreateWindowExW(0, L"Static", L"skyhost test terminal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                    500, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, terminal);
    bool behind = false;
    auto isBehind = [&behind, terminal] {
        HWND popup = FindWindowW(L"#32770", L"Opened behind");
        behind = popup && IsBelow(popup, terminal);
        return behind;
    };
    SkyhostRun run = RunSkyhost(
        L"--no-plugin", {{"echo [%_console2]\npopup dialog 200 200 300 200 Opened behind\nlower 1\n", 5000, isBehind},
                         {"lower 2\nskylatch\npopups\n", 0, nullptr}});
    DestroyWindow(terminal);
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 0u);
    EXPECT_TRUE(behind) << "the popup did not go behind the test's window";
    EXPECT_EQ(run.out.find("loaded"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[]\r\n"), std::string::npos) << run.out;  // no plug-in, no variables
    EXPECT_NE(run.out.find("popup 1 put behind the other windows\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("popup 1 #32770: created at (200,200)-(500,400), now at (200,200)-(500,400)\r\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err,
              "skyhost: line 4: lower: there is no popup 2\r\n"
              "skyhost: line 5: unknown command \"skylatch\" (skyhost --help lists the commands)\r\n");
}

// Every script error names its line, with and without --strict.
TEST(Skyhost, EveryScriptErrorNamesItsLine) {
    const std::string script =
        "echo one\n"
        "bogus\n"
        "sleep soon\n"
        "set novalue\n"
        "popup dialog 1 2 0 0\n"
        "close 7\n"
        "usage\n"
        "screenshot C:\\no\\such\\folder\\shot.png\n"
        "echo caf\xE9\n"
        "echo done\n";
    SkyhostRun run = RunSkyhost(Quoted(PluginPath()), script);
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 0u);
    const char* const wanted[] = {
        "skyhost: line 2: unknown command \"bogus\"",
        "skyhost: line 3: sleep needs a number of milliseconds\r\n",
        "skyhost: line 4: set needs NAME=VALUE\r\n",
        "skyhost: line 5: popup needs a width and a height above 0\r\n",
        "skyhost: line 6: close: there is no popup 7\r\n",
        "skyhost: line 7: usage needs the name",
        "skyhost: line 8: screenshot: cannot write C:\\no\\such\\folder\\shot.png: ",
        "skyhost: line 9 is not run: not valid UTF-8",
    };
    for (const char* text : wanted) EXPECT_NE(run.err.find(text), std::string::npos) << text << " in:\n" << run.err;
    EXPECT_NE(run.out.find("done\r\n"), std::string::npos) << run.out;

    // With --strict the first error names its line, and the run ends there.
    run = RunSkyhost(L"--strict " + Quoted(PluginPath()), "echo one\nrem fine\nclose 7\necho NOT-RUN\n");
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 5u);
    EXPECT_EQ(run.err,
              "skyhost: line 3: close: there is no popup 7\r\n"
              "skyhost: --strict: the run ends at the script error on line 3\r\n");
    EXPECT_EQ(run.out.find("NOT-RUN"), std::string::npos) << run.out;
}

// A UTF-16 script is refused before the plug-in is loaded, whether it comes
// from a file or through a pipe: the plug-in's loaded message never shows.
TEST(Skyhost, AUtf16ScriptIsRefusedBeforeThePluginIsLoaded) {
    const std::string utf16(
        "\xFF\xFE"
        "e\0c\0h\0o\0 \0x\0\n\0",
        16);
    const std::string utf16WithoutMark("e\0c\0h\0o\0 \0x\0\n\0", 14);
    const std::string refusal =
        "skyhost: the script is UTF-16 text; it must be UTF-8 or ANSI text: nothing of it is run, and the plug-in is "
        "not loaded\r\n";
    const struct {
        const char* name;
        bool fromFile;
        const std::string& script;
    } cases[] = {
        {"file, byte-order mark", true, utf16},
        {"file, no byte-order mark", true, utf16WithoutMark},
        {"pipe, byte-order mark", false, utf16},
        {"pipe, no byte-order mark", false, utf16WithoutMark},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkyhostRun run = c.fromFile ? RunSkyhostFromFile(Quoted(PluginPath()), c.script)
                                    : RunSkyhost(Quoted(PluginPath()), c.script);
        ASSERT_TRUE(run.finished) << Describe(run);
        EXPECT_EQ(run.end, 5u);
        EXPECT_EQ(run.out, "") << "the plug-in was loaded";
        EXPECT_EQ(run.err, refusal);
    }

    // A UTF-8 script from a file runs as one through a pipe does, and so
    // does one shorter than the four bytes looked at.
    SkyhostRun run = RunSkyhostFromFile(Quoted(PluginPath()), "echo from a file\r\n");
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 0u) << run.err;
    EXPECT_EQ(run.out, "Skylatch v1.4.2 loaded.\r\nfrom a file\r\n");
    run = RunSkyhostFromFile(Quoted(PluginPath()), "rem");
    EXPECT_EQ(run.end, 0u) << run.err;
    EXPECT_EQ(run.out, "Skylatch v1.4.2 loaded.\r\n");
    run = RunSkyhost(Quoted(PluginPath()), "");
    EXPECT_EQ(run.end, 0u) << run.err;
    EXPECT_EQ(run.out, "Skylatch v1.4.2 loaded.\r\n");
}

// A skyhost given the plug-in of the other width says which skyhost to use,
// instead of the system's bare "Bad EXE format". scripts/test.sh names the
// other width's build in SKYLATCH_OTHER_WIDTH_BIN.
TEST(Skyhost, APluginOfTheOtherWidthIsNamedAsSuch) {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"SKYLATCH_OTHER_WIDTH_BIN", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) GTEST_SKIP() << "SKYLATCH_OTHER_WIDTH_BIN names no build of the other width";
    const bool wide = sizeof(void*) == 8;
    const std::wstring other = std::wstring(folder, length) + (wide ? L"\\Skylatch-x86.dll" : L"\\Skylatch-x64.dll");
    if (GetFileAttributesW(other.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no other-width DLL at " << std::string(other.begin(), other.end());

    SkyhostRun run = RunSkyhost(Quoted(other), "echo never run\n");
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 3u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "skyhost: " + std::string(other.begin(), other.end()) +
                           (wide ? " is a 32-bit DLL; use the 32-bit skyhost\r\n"
                                 : " is a 64-bit DLL; use the 64-bit skyhost\r\n"));
}

// The popup is staged off-screen and the host then only waits for input:
// the plug-in's timer must still run and bring it into view while no line
// arrives. The placement before the first show is off, so that only the
// timer can do it.
TEST(Skyhost, TimerRunsWhileTheHostWaitsForInput) {
    SetEnvironmentVariableW(L"Skylatch_Early_Placement", L"0");
    const auto unset = MakeScopeExit([] { SetEnvironmentVariableW(L"Skylatch_Early_Placement", nullptr); });
    bool placed = false;
    auto inView = [&placed] {
        HWND popup = FindWindowW(L"#32770", L"Staged while waiting");
        RECT rect;
        placed = popup && GetWindowRect(popup, &rect) && rect.left > -1000 && rect.top > -1000;
        return placed;
    };
    SkyhostRun run =
        RunSkyhost(Quoted(PluginPath()), {{"popup dialog -2000 -2000 300 200 Staged while waiting\n", 5000, inView},
                                          {"popups\nclose 1\npopups\n", 0, nullptr}});
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 0u);
    EXPECT_TRUE(placed) << run.out;
    const std::string created = "popup 1 #32770: created at (-2000,-2000)-(-1700,-1800), ";
    size_t first = run.out.find(created);
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_NE(run.out.compare(first + created.size(), 23, "now at (-2000,-2000)-(-"), 0) << run.out;
    EXPECT_NE(run.out.find(created + "closed\r\n"), std::string::npos) << run.out;
}

// With the placement before the first show, the popup staged off-screen is
// in view from its first show, and raised while the host waits for input:
// the raise is a message that the host's wait dispatches.
TEST(Skyhost, PopupIsInViewFromItsFirstShowAndRaisedWhileTheHostWaits) {
    bool raised = false;
    RECT seen = {};
    auto inFront = [&] {
        HWND popup = FindWindowW(L"#32770", L"Staged early");
        raised = popup && GetForegroundWindow() == popup && GetWindowRect(popup, &seen);
        return raised;
    };
    SkyhostRun run = RunSkyhost(
        Quoted(PluginPath()),
        {{"popup dialog -2000 -2000 300 200 Staged early\n", 5000, inFront}, {"popups\nclose 1\n", 0, nullptr}});
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 0u);
    EXPECT_TRUE(raised) << run.out;
    EXPECT_GT(seen.left, -1000) << run.out;
    EXPECT_NE(run.out.find("popup 1 #32770 at (-2000,-2000)-(-1700,-1800)\r\n"), std::string::npos) << run.out;
    const std::string created = "popup 1 #32770: created at (-2000,-2000)-(-1700,-1800), now at (";
    EXPECT_NE(run.out.find(created), std::string::npos) << run.out;
}

TEST(Skyhost, DismissesTheHelpBox) {
    SkyhostRun run = RunSkyhost(L"--dismiss-boxes " + Quoted(PluginPath()), "help _winterm\necho after\n");
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.end, 0u);
    EXPECT_NE(run.out.find("[message box \"Skylatch Plugin Help\"]\r\n%_WINTERM\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[dismissed with OK]\r\nafter\r\n"), std::string::npos) << run.out;
}

// What skyhost answers to bad input: each case is its arguments and script,
// a fragment that must be in its output (standard error unless it says
// otherwise), a fragment that must not, and the exit code. PLUGIN, CRASH
// and TEXT in the arguments stand for Skylatch-x86.dll, the crashing test
// plug-in and a text file named .dll.
struct BadInput {
    const char* name;
    const wchar_t* arguments;
    std::string script;
    const char* wanted;
    const char* unwanted;  // may be null
    DWORD exitCode;
    bool onStandardOutput;
    const wchar_t* crashIn;  // CRASH_PLUGIN_IN for the run, or null
};

std::wstring Substitute(std::wstring text, const std::wstring& word, const std::wstring& value) {
    for (size_t at; (at = text.find(word)) != std::wstring::npos;) text.replace(at, word.size(), value);
    return text;
}

TEST(Skyhost, AnswersBadInputInPlainWords) {
    const std::wstring textFile = ProgramFolder() + L"skyhost_not_a_plugin.dll";
    {
        const UniqueHandle file(CreateFileW(textFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file) << "cannot write " << Narrow(textFile) << " (error " << GetLastError() << ")";
        DWORD written = 0;
        WriteFile(file.Get(), "plain text, not a DLL\r\n", 23, &written, nullptr);
    }

    const BadInput cases[] = {
        {"-h", L"-h", "", "Usage: skyhost [options] PLUGIN.dll\r\n", "cannot load", 0, true, nullptr},
        {"/?", L"/?", "", "  -h, --help, /?     show this text\r\n", "cannot load", 0, true, nullptr},
        {"--help", L"--help PLUGIN", "", "Exit codes: 0", nullptr, 0, true, nullptr},
        {"--version", L"--version", "", "skyhost 1.4.2\r\n", nullptr, 0, true, nullptr},
        {"-x", L"-x PLUGIN", "", "skyhost: unknown option -x\r\n", "more than one", 2, false, nullptr},
        {"/x", L"PLUGIN /x", "", "skyhost: unknown option /x\r\n", nullptr, 2, false, nullptr},
        {"-help", L"-help", "", "skyhost: unknown option -help\r\n", nullptr, 2, false, nullptr},
        {"not a DLL", L"TEXT", "",
         "skyhost_not_a_plugin.dll: it is not a DLL (the file is not a Windows program file)\r\n", "%1", 3, false,
         nullptr},
        {"--batch :5", L"--batch :5 PLUGIN", "", "the batch file's NAME before the colon is empty in \":5\"",
         "line number", 2, false, nullptr},
        {"--batch x", L"--batch x PLUGIN", "", "\"x\" has no colon before a line number", nullptr, 2, false, nullptr},
        {"usage", L"PLUGIN", "usage\n",
         "skyhost: line 1: usage needs the name of a command or variable of the plug-in\r\n", "\"\"", 0, false,
         nullptr},
        {"help", L"PLUGIN", "help\n",
         "skyhost: line 1: help needs the name of a command or variable of the plug-in\r\n", "\"\"", 0, false, nullptr},
        {"screenshot", L"PLUGIN", "screenshot C:\\no\\such\\folder\\shot.png\n",
         "skyhost: line 1: screenshot: cannot write C:\\no\\such\\folder\\shot.png: ", "(error", 0, false, nullptr},
        {"NUL", L"PLUGIN", std::string("echo a\0b\necho after\n", 20),
         "skyhost: line 1 is not run: a NUL character at column 7", nullptr, 0, false, nullptr},
        {"Latin-1", L"PLUGIN", "echo caf\xE9\n", "skyhost: line 1 is not run: not valid UTF-8: byte 0xE9 at column 9",
         nullptr, 0, false, nullptr},
        {"UTF-16", L"PLUGIN",
         std::string("\xFF\xFE"
                     "e\0c\0h\0o\0\n\0",
                     12),
         "skyhost: the script is UTF-16 text; it must be UTF-8 or ANSI text", "unknown command", 5, false, nullptr},
        {"--strict", L"--strict PLUGIN", "bogus\necho NOT-RUN\n",
         "skyhost: --strict: the run ends at the script error on line 1\r\n", nullptr, 5, false, nullptr},
        {"--strict arguments", L"--strict PLUGIN", "echo one\nsleep soon\necho NOT-RUN\n",
         "skyhost: line 2: sleep needs a number of milliseconds\r\n", nullptr, 5, false, nullptr},
        {"crash in a command", L"CRASH", "crash now\necho NOT-RUN\n",
         "skyhost: the plug-in raised exception 0xC0000005 EXCEPTION_ACCESS_VIOLATION in crash; skyhost ends (exit "
         "code 4)\r\n",
         nullptr, 4, false, nullptr},
        {"crash in a variable", L"CRASH", "echo %_crash\n",
         "EXCEPTION_ACCESS_VIOLATION in the variable function _crash, while the line's variables were expanded",
         nullptr, 4, false, nullptr},
        {"crash in the timer", L"CRASH", "timercrash\nsleep 2000\necho NOT-RUN\n",
         "EXCEPTION_ACCESS_VIOLATION in its timer procedure; skyhost ends (exit code 4)", nullptr, 4, false, nullptr},
        {"crash in InitializePlugin", L"CRASH", "echo NOT-RUN\n",
         "EXCEPTION_ACCESS_VIOLATION in InitializePlugin; skyhost ends", nullptr, 4, false, L"InitializePlugin"},
        {"crash in ShutdownPlugin", L"CRASH", "echo before\n",
         "EXCEPTION_ACCESS_VIOLATION in ShutdownPlugin; skyhost ends", nullptr, 4, false, L"ShutdownPlugin"},
        {"crash report", L"CRASH", "crash\n", "in CrashPlugin.dll+0x", nullptr, 4, false, nullptr},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring arguments = Substitute(c.arguments, L"PLUGIN", Quoted(PluginPath()));
        arguments = Substitute(arguments, L"CRASH", Quoted(ProgramFolder() + L"CrashPlugin.dll"));
        arguments = Substitute(arguments, L"TEXT", Quoted(textFile));
        if (c.crashIn) SetEnvironmentVariableW(L"CRASH_PLUGIN_IN", c.crashIn);
        SkyhostRun run = RunSkyhost(arguments, c.script);
        SetEnvironmentVariableW(L"CRASH_PLUGIN_IN", nullptr);
        const std::string& output = c.onStandardOutput ? run.out : run.err;
        EXPECT_EQ(c.exitCode, run.end) << "stderr:\n" << run.err;
        EXPECT_NE(output.find(c.wanted), std::string::npos) << "wanted \"" << c.wanted << "\" in:\n" << output;
        if (c.unwanted) {
            EXPECT_EQ(output.find(c.unwanted), std::string::npos) << "did not want \"" << c.unwanted << "\" in:\n"
                                                                  << output;
        }
        EXPECT_EQ(run.out.find("NOT-RUN"), std::string::npos) << run.out;
    }
    DeleteFileW(textFile.c_str());
}

// A script error is reported and the script goes on, unless --strict.
TEST(Skyhost, ScriptErrorsEndTheRunOnlyWhenStrict) {
    const std::string script = "bogus\nusage\necho after\n";
    SkyhostRun run = RunSkyhost(Quoted(PluginPath()), script);
    EXPECT_EQ(0u, run.end) << run.err;
    EXPECT_NE(run.out.find("after\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("usage needs the name"), std::string::npos) << run.err;

    run = RunSkyhost(L"--strict " + Quoted(PluginPath()), script);
    EXPECT_EQ(5u, run.end) << run.err;
    EXPECT_EQ(run.out.find("after"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("usage needs the name"), std::string::npos) << run.err;

    // A run without errors ends with 0 under --strict too.
    run = RunSkyhost(L"--strict " + Quoted(PluginPath()), "echo fine\n");
    EXPECT_EQ(0u, run.end) << run.err;
    EXPECT_NE(run.out.find("fine\r\n"), std::string::npos) << run.out;
}

}  // namespace
