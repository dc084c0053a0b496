// Each terminal host staged under Wine with real processes and windows
// (tests/fixtures), and the real plug-in DLL of this width loaded below it by
// host_probe or skyhost as the command processor loads it: what the five
// variables show, where a popup is placed, and how the hidden console window
// takes and follows the Console2 window's rectangle. Windows Terminal and the
// other pseudo-console terminals are found behind a "PseudoConsoleWindow"
// window, which Wine's consoles never are: their searches are run by
// detect_child over a window of that class that it makes, and a real pseudo
// console (CreatePseudoConsole) shows what Wine's window is.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "staging.h"
#include "support/pump.h"
#include "support/temp_file.h"
#include "support/win32_checks.h"
#include "frame/core/plugin.h"
#include "frame/pure/unique.h"

namespace {

using Report = std::map<std::string, std::string>;

HANDLE NullDevice(DWORD access) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

// Runs a command line with the null device as its standard handles and
// waits for it; how it ended.
ChildEnd RunToEnd(const std::wstring& commandLine, DWORD flags = 0, DWORD timeoutMs = 60000) {
    StagedProcess process;
    {
        const UniqueHandle in(NullDevice(GENERIC_READ)), out(NullDevice(GENERIC_WRITE));
        process = StartStagedProcess(commandLine, flags, in.Get(), out.Get(), out.Get());
    }
    return process.Wait(timeoutMs);
}

struct ProbeRun {
    ChildEnd exitCode;
    Report report;
};

// host_frame FRAME_ARGS -- host_probe --report FILE PROBE_ARGS
ProbeRun RunProbeUnderFrame(const std::wstring& frameArguments, const std::wstring& probeArguments) {
    const UniqueTempFile file = MakeTempFile(L"det");  // the report
    const std::wstring line = SiblingProgram(L"host_frame.exe") + L" " + frameArguments + L" -- " +
                              SiblingProgram(L"host_probe.exe") + L" --report \"" + file.Get() + L"\" " +
                              probeArguments;
    ProbeRun run;
    run.exitCode = RunToEnd(line);
    run.report = ReadReport(file.Get());
    return run;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word) words.push_back(word);
    return words;
}

// The five variables in the order %_console2 %_conemu %_tcmdtab %_winterm
// %_terminal.
struct Variables {
    std::string console2, conemu, tcmdtab, winterm, terminal;
};

Variables VariablesOf(const Report& report) {
    auto found = report.find("variables");
    std::vector<std::string> words = Words(found == report.end() ? "" : found->second);
    words.resize(5, "(missing)");
    return {words[0], words[1], words[2], words[3], words[4]};
}

std::string Get(const Report& report, const char* key) {
    auto found = report.find(key);
    return found == report.end() ? "(missing " + std::string(key) + ")" : found->second;
}

RECT RectFrom(const Report& report, const char* key) {
    RECT rect = {-1, -1, -1, -1};
    ParseRect(Get(report, key), &rect);
    return rect;
}

std::string Describe(const Report& report) {
    std::string text;
    for (const auto& entry : report) text += "  " + entry.first + "=" + entry.second + "\n";
    return text;
}

// The probe exited with 0, the load returned 0 and the probe got to its
// end; a failure lists each part that differs.
::testing::AssertionResult LoadedAndDone(const ProbeRun& run) {
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    auto differs = [&result](const std::string& what) {
        if (result) result = ::testing::AssertionFailure();
        result << what << "; ";
    };
    if (!(run.exitCode == 0)) differs("the probe ended with " + ::Describe(run.exitCode) + ", wanted exit code 0");
    if (Get(run.report, "load") != "0") differs("load=" + Get(run.report, "load") + ", wanted 0");
    if (Get(run.report, "done") != "1") differs("done=" + Get(run.report, "done") + ", wanted 1");
    return result;
}

// The popup's centre lies on the host window's centre (within the pixel
// that halving an odd difference loses), and it was moved, not resized.
::testing::AssertionResult CentredOver(const RECT& host, const RECT& popup) {
    const double dx = (popup.left + popup.right) / 2.0 - (host.left + host.right) / 2.0;
    const double dy = (popup.top + popup.bottom) / 2.0 - (host.top + host.bottom) / 2.0;
    const bool centred = dx >= -1.0 && dx <= 1.0 && dy >= -1.0 && dy <= 1.0;
    const bool sized = popup.right - popup.left == 300 && popup.bottom - popup.top == 180;
    if (centred && sized) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "popup " << popup << " over host " << host << ": centres " << dx << ","
                                         << dy << " apart (wanted at most 1 each way), size wanted 300x180";
}

// A frame with one window of className that lingers, not an ancestor of
// anything the test starts afterwards; the window exists when it returns.
StagedProcess StartLingeringFrame(const std::wstring& className, const std::wstring& extra = L"") {
    StagedProcess frame;
    {
        const UniqueHandle in(NullDevice(GENERIC_READ)), out(NullDevice(GENERIC_WRITE));
        frame = StartStagedProcess(
            SiblingProgram(L"host_frame.exe") + L" --window " + className + L" " + extra + L" --linger 60000", 0,
            in.Get(), out.Get(), out.Get());
    }
    const DWORD id = frame.id;
    const std::wstring wanted = className;
    auto windowUp = [&] {
        HWND window = FindWindowW(wanted.c_str(), nullptr);
        for (; window; window = FindWindowExW(nullptr, window, wanted.c_str(), nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == id) return true;
        }
        return false;
    };
    EXPECT_TRUE(PumpUntil(windowUp, 15000))
        << "no window of class " << Utf8(className) << " of the lingering frame (process " << id
        << ", started: " << frame.Started() << ") appeared within 15 s";
    return frame;
}

// ---- Console2 ----

TEST(Console2Host, DirectParentIsFoundAndTheConsoleFollowsItsWindow) {
    ProbeRun run =
        RunProbeUnderFrame(L"--rect 300,200,700,450 --window Console_2_Main --child-console new", L"--popup --follow");
    SCOPED_TRACE(Describe(run.report));
    EXPECT_TRUE(LoadedAndDone(run));
    const std::string staged = Get(run.report, "staged");
    ASSERT_NE("0", staged);
    Variables values = VariablesOf(run.report);
    EXPECT_EQ(staged, values.console2);
    EXPECT_EQ("0", values.conemu);
    EXPECT_EQ("0", values.tcmdtab);
    EXPECT_EQ("0", values.winterm);
    EXPECT_EQ("0", values.terminal);

    // The popup is centred over the Console2 window.
    const RECT host = RectFrom(run.report, "staged_rect");
    EXPECT_EQ((RECT{300, 200, 1000, 650}), host);
    EXPECT_TRUE(CentredOver(host, RectFrom(run.report, "popup")));

    // The console window takes the Console2 window's rectangle, hidden, and
    // follows it when it moves.
    EXPECT_EQ(RectText(host), Get(run.report, "aligned"));
    EXPECT_EQ("0", Get(run.report, "console_visible"));
    EXPECT_NE(Get(run.report, "host_rect"), Get(run.report, "moved_to"));
    EXPECT_EQ(Get(run.report, "moved_to"), Get(run.report, "followed"));
}

// Console2 two levels up, with the process between it and this one owning
// the console window. Under Wine the console window belongs to the
// conhost.exe that Console2's console runs in, so that is the process put
// between them (started below conhost with the parent-process attribute).
TEST(Console2Host, TwoLevelsUpThroughTheConsoleWindowsOwner) {
    ProbeRun run = RunProbeUnderFrame(L"--own-console --window Console_2_Main --child-parent conhost",
                                      L"--attach-console {pid} --follow");
    SCOPED_TRACE(Describe(run.report));
    EXPECT_TRUE(LoadedAndDone(run));
    ASSERT_EQ("1", Get(run.report, "attach"));
    // The staging: the probe's parent is the process that owns the console window.
    ASSERT_EQ(Get(run.report, "console_owner"), Get(run.report, "parent"));
    Variables values = VariablesOf(run.report);
    EXPECT_NE("0", values.console2);
    EXPECT_EQ(Get(run.report, "host_rect"), Get(run.report, "aligned"));
    EXPECT_EQ(Get(run.report, "moved_to"), Get(run.report, "followed"));
}

TEST(Console2Host, TwoLevelsUpIsNotFoundWhenTheProcessBetweenDoesNotOwnTheConsoleWindow) {
    // Console2 -> host_frame (makes a console; conhost owns its window) -> probe.
    ProbeRun run =
        RunProbeUnderFrame(L"--window Console_2_Main -- " + SiblingProgram(L"host_frame.exe") + L" --own-console", L"");
    SCOPED_TRACE(Describe(run.report));
    EXPECT_TRUE(LoadedAndDone(run));
    ASSERT_NE(Get(run.report, "console_owner"), Get(run.report, "parent"));
    EXPECT_EQ("0", VariablesOf(run.report).console2);
}

TEST(Console2Host, AWindowOfAProcessThatIsNoAncestorIsNotFound) {
    StagedProcess stranger = StartLingeringFrame(L"Console_2_Main");
    const UniqueTempFile file = MakeTempFile(L"det");  // the report
    EXPECT_EQ(0,
              RunToEnd(SiblingProgram(L"host_probe.exe") + L" --report \"" + file.Get() + L"\"", CREATE_NEW_CONSOLE));
    Report report = ReadReport(file.Get());
    SCOPED_TRACE(Describe(report));
    EXPECT_EQ("0", Get(report, "load"));
    Variables values = VariablesOf(report);
    EXPECT_EQ("0", values.console2);
    EXPECT_EQ("0", values.tcmdtab);
}

// ---- Take Command ----

TEST(TakeCommandHost, AMainWindowOfAProcessOnThisConsoleIsFound) {
    for (const wchar_t* className : {L"XTPMainFrame", L"Afx:00400000:8:10003:0:1b"}) {
        SCOPED_TRACE(Utf8(className));
        ProbeRun run = RunProbeUnderFrame(L"--own-console --window " + std::wstring(className), L"--popup");
        SCOPED_TRACE(Describe(run.report));
        EXPECT_TRUE(LoadedAndDone(run));
        const std::string staged = Get(run.report, "staged");
        Variables values = VariablesOf(run.report);
        EXPECT_EQ(staged, values.tcmdtab);
        EXPECT_EQ("0", values.console2);
        EXPECT_EQ("0", values.conemu);
        EXPECT_EQ("0", values.winterm);
        EXPECT_EQ("0", values.terminal);
        // Found at load too: the popup goes over the Take Command window.
        EXPECT_TRUE(CentredOver(RectFrom(run.report, "staged_rect"), RectFrom(run.report, "popup")));
    }
}

TEST(TakeCommandHost, AMainWindowOfAProcessNotOnThisConsoleIsNotFound) {
    ProbeRun run = RunProbeUnderFrame(L"--window XTPMainFrame --child-console new", L"");
    SCOPED_TRACE(Describe(run.report));
    EXPECT_TRUE(LoadedAndDone(run));
    EXPECT_EQ("0", VariablesOf(run.report).tcmdtab);
}

// ---- ConEmu ----

TEST(ConEmuHost, TheConsoleProgramAnswersAndConEmuHwndNamesTheWindow) {
    struct Case {
        const wchar_t* program;
        const wchar_t* handle;
    };
    for (const Case& c : {Case{L"ConEmuC.exe", L"{window}"}, Case{L"ConEmuC64.exe", L"{window:x}"}}) {
        SCOPED_TRACE(Utf8(c.program));
        ProbeRun run =
            RunProbeUnderFrame(L"--own-console --window VirtualConsoleClass --set ConEmuHWND=" +
                                   std::wstring(c.handle) + L" --companion \"" + c.program + L" --linger 60000\"",
                               L"--popup");
        SCOPED_TRACE(Describe(run.report));
        EXPECT_TRUE(LoadedAndDone(run));
        Variables values = VariablesOf(run.report);
        EXPECT_EQ(Get(run.report, "staged"), values.conemu);
        EXPECT_EQ("0", values.console2);
        EXPECT_EQ("0", values.tcmdtab);
        EXPECT_EQ("0", values.winterm);
        EXPECT_EQ("0", values.terminal);
        EXPECT_TRUE(CentredOver(RectFrom(run.report, "staged_rect"), RectFrom(run.report, "popup")));
    }
}

TEST(ConEmuHost, AFailingCheckMeansNoConEmu) {
    ProbeRun run = RunProbeUnderFrame(
        L"--own-console --window VirtualConsoleClass --set ConEmuHWND={window} --set SKYLATCH_FAKE_ISCONEMU=1 "
        L"--companion \"ConEmuC.exe --linger 60000\"",
        L"");
    SCOPED_TRACE(Describe(run.report));
    EXPECT_TRUE(LoadedAndDone(run));
    EXPECT_EQ("0", VariablesOf(run.report).conemu);
}

// ---- What the load and the timer search, and when ----

// A file for the fake ConEmuC's log of check runs.
class CheckLogFile {
public:
    CheckLogFile()
        : file_(MakeTempFile(L"det")), setting_(L"--set \"SKYLATCH_FAKE_CONEMU_LOG=" + file_.Get() + L"\"") {}
    const std::wstring& Setting() const { return setting_; }

private:
    UniqueTempFile file_;
    std::wstring setting_;
};

const wchar_t CONEMU_ON_CONSOLE[] = L" --set ConEmuHWND={window} --companion \"ConEmuC.exe --linger 60000\"";

// A 32-bit TCC on 64-bit Windows in ConEmu: ConEmu's console program on the
// console is the 64-bit ConEmuC64.exe, whose module list a 32-bit process
// cannot read (GetModuleFileNameExW fails with error 998); its path comes from
// the process's image name instead. Staged where it means that: the 32-bit
// plug-in in a 64-bit prefix, with a 64-bit stand-in ConEmuC64.exe.
TEST(ConEmuHost, A64BitConEmuC64IsFoundByThe32BitPlugin) {
#ifdef _WIN64
    GTEST_SKIP() << "a 64-bit plug-in reads a 64-bit ConEmuC64.exe's module path directly; the case is the "
                    "32-bit plug-in's";
#else
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        GTEST_SKIP() << "a 32-bit system runs no 64-bit ConEmuC64.exe; this case runs in a 64-bit prefix";
    CheckLogFile log;
    ProbeRun run = RunProbeUnderFrame(L"--own-console --window VirtualConsoleClass --set ConEmuHWND={window} " +
                                          log.Setting() + L" --companion \"x64\\ConEmuC64.exe --linger 60000\"",
                                      L"--popup");
    SCOPED_TRACE(Describe(run.report));
    EXPECT_TRUE(LoadedAndDone(run));
    EXPECT_EQ("1", Get(run.report, "load_checks"));  // the check ran: the path was found
    Variables values = VariablesOf(run.report);
    EXPECT_EQ(Get(run.report, "staged"), values.conemu);
    EXPECT_EQ("0", values.console2);
    EXPECT_TRUE(CentredOver(RectFrom(run.report, "staged_rect"), RectFrom(run.report, "popup")));
#endif
}

TEST(LoadSequence, ATakeCommandWindowFoundAtLoadLeavesConEmuUnsearched) {
    CheckLogFile log;
    ProbeRun run = RunProbeUnderFrame(
        L"--own-console --rect 100,100,500,300 --window VirtualConsoleClass "
        L"--rect 700,400,600,350 --window XTPMainFrame " +
            log.Setting() + CONEMU_ON_CONSOLE,
        L"--popup");
    SCOPED_TRACE(Describe(run.report));
    EXPECT_TRUE(LoadedAndDone(run));
    EXPECT_EQ("0", Get(run.report, "load_checks"));
    Variables values = VariablesOf(run.report);
    EXPECT_EQ(Get(run.report, "staged"), values.conemu);  // searched afresh by the variable
    EXPECT_NE("0", values.tcmdtab);
    EXPECT_NE(values.conemu, values.tcmdtab);
    // The popup goes over the Take Command window.
    EXPECT_TRUE(CentredOver(RECT{700, 400, 1300, 750}, RectFrom(run.report, "popup")));
}

TEST(LoadSequence, AConsole2WindowLeavesTakeCommandAndConEmuUnsearched) {
    CheckLogFile log;
    ProbeRun run = RunProbeUnderFrame(
        L"--own-console --window Console_2_Main --window XTPMainFrame --window VirtualConsoleClass " + log.Setting() +
            CONEMU_ON_CONSOLE,
        L"--hide-console --popup");
    SCOPED_TRACE(Describe(run.report));
    EXPECT_TRUE(LoadedAndDone(run));
    EXPECT_EQ("0", Get(run.report, "load_checks"));
    // A change of the console window's visibility searches nothing either.
    EXPECT_EQ("0", Get(run.report, "hide_checks"));
    Variables values = VariablesOf(run.report);
    EXPECT_EQ(Get(run.report, "staged"), values.console2);
    EXPECT_NE("0", values.conemu);
    EXPECT_NE("0", values.tcmdtab);
    EXPECT_TRUE(CentredOver(RectFrom(run.report, "staged_rect"), RectFrom(run.report, "popup")));
}

TEST(WatchTimer, AChangeOfTheConsoleWindowsVisibilitySearchesConEmuAgain) {
    CheckLogFile log;
    ProbeRun run = RunProbeUnderFrame(
        L"--own-console --window VirtualConsoleClass " + log.Setting() + CONEMU_ON_CONSOLE, L"--hide-console --popup");
    SCOPED_TRACE(Describe(run.report));
    EXPECT_TRUE(LoadedAndDone(run));
    EXPECT_EQ("1", Get(run.report, "load_checks"));
    EXPECT_EQ("1", Get(run.report, "hide_checks"));
    // Found again: the popup still goes over the ConEmu window.
    EXPECT_TRUE(CentredOver(RectFrom(run.report, "staged_rect"), RectFrom(run.report, "popup")));
}

// ---- Windows Terminal ----

// Wine's console window has the class "WineConsoleClass", never
// "PseudoConsoleWindow": with a Windows Terminal window owned by an ancestor
// the DLL still finds nothing. The positive decision is tested with
// detect_child below and through the pure match.
TEST(WinTermHost, AConsoleWindowOfAnotherClassFindsNothing) {
    ProbeRun run = RunProbeUnderFrame(L"--window CASCADIA_HOSTING_WINDOW_CLASS --child-console new", L"");
    SCOPED_TRACE(Describe(run.report));
    EXPECT_TRUE(LoadedAndDone(run));
    EXPECT_NE("PseudoConsoleWindow", Get(run.report, "console_class"));
    EXPECT_EQ("0", VariablesOf(run.report).winterm);
    EXPECT_EQ("0", VariablesOf(run.report).terminal);
}

TEST(WinTermHost, AnAncestorsWindowIsFoundBehindAPseudoConsoleWindow) {
    const UniqueTempFile file = MakeTempFile(L"det");  // the report
    const std::wstring child = SiblingProgram(L"detect_child.exe") + L" --report \"" + file.Get() + L"\"";
    EXPECT_EQ(0, RunToEnd(SiblingProgram(L"host_frame.exe") +
                          L" --window CASCADIA_HOSTING_WINDOW_CLASS --child-console new -- " + child));
    Report report = ReadReport(file.Get());
    SCOPED_TRACE(Describe(report));
    ASSERT_EQ("1", Get(report, "done"));
    EXPECT_EQ(Get(report, "staged"), Get(report, "pseudo_winterm"));
    EXPECT_EQ("0", Get(report, "winterm"));  // the real console window's class
    EXPECT_GE(Words(Get(report, "ancestors")).size(), 1u);
    // The load's one reading gives it to Windows Terminal, and the other
    // pseudo-console terminals' search is then not asked.
    EXPECT_EQ(Get(report, "staged"), Get(report, "load_winterm"));
}

TEST(WinTermHost, AWindowOfAProcessThatIsNoAncestorIsNotFound) {
    StagedProcess stranger = StartLingeringFrame(L"CASCADIA_HOSTING_WINDOW_CLASS");
    const UniqueTempFile file = MakeTempFile(L"det");  // the report
    EXPECT_EQ(0, RunToEnd(SiblingProgram(L"detect_child.exe") + L" --report \"" + file.Get() + L"\""));
    Report report = ReadReport(file.Get());
    SCOPED_TRACE(Describe(report));
    ASSERT_EQ("1", Get(report, "done"));
    EXPECT_EQ("0", Get(report, "pseudo_winterm"));
}

// ---- Any other pseudo-console terminal ----

const wchar_t TERMINAL_CLASS[] = L"SkylatchStagedTerminal";

// detect_child below a command line of frames; its report.
Report RunDetectChild(const std::wstring& frames, const std::wstring& childArguments = L"") {
    const UniqueTempFile file = MakeTempFile(L"det");  // the report
    const std::wstring child =
        SiblingProgram(L"detect_child.exe") + L" --report \"" + file.Get() + L"\"" + childArguments;
    EXPECT_EQ(0, RunToEnd(frames.empty() ? child : frames + L" -- " + child));
    return ReadReport(file.Get());
}

std::vector<std::string> Items(const std::string& joined) {
    std::vector<std::string> items;
    std::istringstream stream(joined);
    std::string item;
    while (std::getline(stream, item, ',')) items.push_back(item);
    return items;
}

TEST(TerminalHost, TheParentsWindowIsFoundBehindAPseudoConsoleWindow) {
    Report report =
        RunDetectChild(SiblingProgram(L"host_frame.exe") + L" --window " + TERMINAL_CLASS + L" --child-console new");
    SCOPED_TRACE(Describe(report));
    ASSERT_EQ("1", Get(report, "done"));
    ASSERT_NE("0", Get(report, "staged"));
    EXPECT_EQ(Get(report, "staged"), Get(report, "pseudo_terminal"));
    EXPECT_EQ("0", Get(report, "pseudo_winterm"));  // not Windows Terminal's class
    // At load, from the reading Windows Terminal's search shares.
    EXPECT_EQ("0", Get(report, "load_winterm"));
    EXPECT_EQ(Get(report, "staged"), Get(report, "load_terminal"));
    EXPECT_EQ("0", Get(report, "terminal"));  // the real console window's class
}

TEST(TerminalHost, AHelperWithoutWindowsBetweenIsPassedOver) {
    // The terminal, then a helper with no window (as VS Code's pty host), then TCC.
    Report report = RunDetectChild(SiblingProgram(L"host_frame.exe") + L" --window " + TERMINAL_CLASS +
                                   L" --child-console new -- " + SiblingProgram(L"host_frame.exe"));
    SCOPED_TRACE(Describe(report));
    ASSERT_EQ("1", Get(report, "done"));
    EXPECT_EQ("", Get(report, "parent_windows"));
    EXPECT_EQ(Get(report, "staged"), Get(report, "pseudo_terminal"));
    EXPECT_EQ(Get(report, "staged"), Get(report, "load_terminal"));
}

TEST(TerminalHost, TheWindowFoundLastTimeIsKeptAmongTheTerminalsWindows) {
    // One terminal process, three windows: whichever was found before stays
    // found, so that the search does not follow the user to another of them.
    Report report = RunDetectChild(SiblingProgram(L"host_frame.exe") + L" --window " + TERMINAL_CLASS + L" --window " +
                                   TERMINAL_CLASS + L" --window " + TERMINAL_CLASS + L" --child-console new");
    SCOPED_TRACE(Describe(report));
    ASSERT_EQ("1", Get(report, "done"));
    const std::vector<std::string> windows = Items(Get(report, "parent_windows"));
    ASSERT_EQ(3u, windows.size());
    EXPECT_EQ(Get(report, "parent_windows"), Get(report, "kept"));
    EXPECT_NE(windows.end(), std::find(windows.begin(), windows.end(), Get(report, "pseudo_terminal")));
}

TEST(TerminalHost, NoWindowOfAnAncestorFindsNothing) {
    StagedProcess stranger = StartLingeringFrame(TERMINAL_CLASS);
    Report report = RunDetectChild(L"");
    SCOPED_TRACE(Describe(report));
    ASSERT_EQ("1", Get(report, "done"));
    EXPECT_EQ("0", Get(report, "pseudo_terminal"));
    EXPECT_EQ("0", Get(report, "load_terminal"));
}

// The window of className that process id owns; null when there is none.
HWND WindowOfProcess(const std::wstring& className, DWORD id) {
    for (HWND window = FindWindowW(className.c_str(), nullptr); window;
         window = FindWindowExW(nullptr, window, className.c_str(), nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == id) return window;
    }
    return nullptr;
}

// Rule (a) across processes, as Wine 8 allows it: the pseudo console's
// window owned by a window of a process that is no ancestor (a console
// program handed over to a terminal) is found through its root owner; so is
// a Windows Terminal window that owns it, which Windows Terminal's own
// search (an ancestor's window) passes over.
TEST(TerminalHost, TheRootOwnerIsFoundThoughItsProcessIsNoAncestor) {
    for (const wchar_t* className : {TERMINAL_CLASS, L"CASCADIA_HOSTING_WINDOW_CLASS"}) {
        SCOPED_TRACE(Utf8(className));
        StagedProcess stranger = StartLingeringFrame(className);
        const HWND owner = WindowOfProcess(className, stranger.id);
        ASSERT_NE(nullptr, owner);
        Report report = RunDetectChild(L"", L" --owner " + std::to_wstring(reinterpret_cast<UINT_PTR>(owner)));
        SCOPED_TRACE(Describe(report));
        ASSERT_EQ("1", Get(report, "done"));
        EXPECT_EQ(HandleText(owner), Get(report, "pseudo_terminal"));
        EXPECT_EQ(HandleText(owner), Get(report, "load_terminal"));
        EXPECT_EQ("0", Get(report, "pseudo_winterm"));
        EXPECT_EQ("0", Get(report, "load_winterm"));
        stranger.End();
    }
}

// ---- skyhost ----

// skyhost below a frame, fed a script; its standard output.
std::string RunSkyhostUnderFrame(const std::wstring& frameArguments, const std::string& script) {
    const UniqueHandle in(ScratchFile(script)), out(ScratchFile());
    const std::wstring line = SiblingProgram(L"host_frame.exe") + L" " + frameArguments + L" -- " +
                              SiblingProgram(L"skyhost.exe") + L" " + SiblingProgram(PLUGIN_DLL_NAME);
    StagedProcess frame = StartStagedProcess(line, 0, in.Get(), out.Get(), out.Get());
    EXPECT_EQ(0, frame.Wait(60000));
    return ReadAllText(out.Get());
}

TEST(StandInHost, EchoShowsTheVariables) {
    // The loaded message comes first; the two echo lines follow it.
    const std::string script =
        "echo staged %SKYLATCH_STAGED_WINDOW\r\n"
        "echo %_console2 %_conemu %_tcmdtab %_winterm %_terminal\r\n"
        "quit\r\n";
    std::string text = RunSkyhostUnderFrame(L"--window Console_2_Main --child-console new", script);
    SCOPED_TRACE(text);
    const size_t at = text.find("staged ");
    ASSERT_NE(std::string::npos, at);
    const std::string staged = Words(text.substr(at + 7))[0];
    ASSERT_EQ(10u, staged.size()) << staged;
    ASSERT_EQ(0u, staged.find("0x")) << staged;
    EXPECT_NE(std::string::npos, text.find("\r\n" + staged + " 0 0 0 0\r\n"));

    text = RunSkyhostUnderFrame(L"--child-console new",
                                "echo %_console2 %_conemu %_tcmdtab %_winterm %_terminal\r\nquit\r\n");
    SCOPED_TRACE(text);
    EXPECT_NE(std::string::npos, text.find("\r\n0 0 0 0 0\r\n"));
}

// A real pseudo console, as a terminal makes one, for skyhost and the DLL.
// Wine 8 runs the program in it, but its console window is a hidden
// "WineConsoleClass" window, not Windows' "PseudoConsoleWindow": the search
// then finds nothing, as for any console window of another class.
TEST(TerminalHost, ARealPseudoConsoleShowsItsWindowsClass) {
    const UniqueTempFile file = MakeTempFile(L"det");  // the report
    const std::string text = RunSkyhostUnderFrame(
        std::wstring(L"--window ") + TERMINAL_CLASS + L" --child-console pseudo --report \"" + file.Get() + L"\"",
        "echo terminal %_terminal winterm %_winterm staged %SKYLATCH_STAGED_WINDOW\r\n"
        "sleep 1000\r\nquit\r\n");
    Report report = ReadReport(file.Get());
    SCOPED_TRACE(Describe(report) + text);
    if (Get(report, "pseudo_console") == "none") GTEST_SKIP() << "this system has no CreatePseudoConsole";
    ASSERT_EQ("0x00000000", Get(report, "pseudo_console"));
    const std::string consoleClass = Get(report, "console_class");
    ASSERT_NE("", consoleClass) << "the frame could not attach to the console of skyhost";
    std::printf("the pseudo console's window is of class \"%s\"\n", consoleClass.c_str());
    const size_t at = text.find("terminal ");
    ASSERT_NE(std::string::npos, at);
    const std::vector<std::string> words = Words(text.substr(at));
    ASSERT_GE(words.size(), 6u);
    if (consoleClass == "PseudoConsoleWindow") {
        // What Windows gives: the frame, skyhost's parent, is the terminal.
        EXPECT_EQ(words[5], words[1]);
    } else {
        EXPECT_EQ("0", words[1]);
    }
    EXPECT_EQ("0", words[3]);
}

}  // namespace
