// The load sequence and the unload, run in-process against the stand-in host.
#include <gtest/gtest.h>

#include <windows.h>

#include "frame/base/error_report.h"
#include "frame/core/plugin.h"
#include "frame/base/plugin_state.h"
#include "support/capture.h"
#include "support/own_console.h"
#include "support/registry.h"
#include "support/win32_checks.h"
#include "frame/pure/unique.h"
#include "takecmd/hostkit.h"
#include "watch/early.h"

namespace {

// Has SetTimer's signature and returns 0, which SetTimer returns on failure. LoadPlugin takes it
// in place of the timer function, so the load's timer-error path runs without a real failure.
UINT_PTR WINAPI FailingSetTimer(HWND, UINT_PTR, UINT, TIMERPROC) { return 0; }

// A fresh state, a clean options key, and the host facts of an ordinary
// interactive TCC v30 session.
class LoadTest : public ::testing::Test {
protected:
    // Each test starts from an empty state. Setting `_transient`, `_pipe` and `_batch` to 0 lets
    // the loaded message print and keeps the batch file name out of error headers. A null value
    // passed to SetEnvironmentVariableW deletes each option variable, so only defaults or the
    // clean keys supply options.
    void SetUp() override {
        ResetPluginState();
        HostSetVariable(L"_4ver", L"30.00");
        HostSetVariable(L"_transient", L"0");
        HostSetVariable(L"_pipe", L"0");
        HostSetVariable(L"_batch", L"0");
        for (const wchar_t* name : {L"noloadmsg", L"Skylatch_Timer", L"Skylatch_Console2_Only",
                                    L"Skylatch_Always_Center", L"Skylatch_Restore_Focus", L"Skylatch_Early_Placement"})
            SetEnvironmentVariableW(name, nullptr);
    }
    // Shutdown comes before the reset so a timer or placement hook started by the test is stopped
    // while the state still holds it. ShutdownIsHarmlessTwiceAndAfterARefusal shows this is fine
    // after a refused load too.
    void TearDown() override {
        ShutdownPlugin(0);
        ResetPluginState();
    }

    // Lives for the whole test, so every registry read made by the load sees the clean options
    // key.
    ScopedOptionsKeys keys_;
    // Collects standard output and error text, read through Out() and Err() and emptied by
    // Clear().
    OutputCapture output_;
};

TEST_F(LoadTest, LoadsAnnouncesAndStartsTheTimer) {
    ASSERT_EQ(0, InitializePlugin());
    EXPECT_EQ(L"Skylatch v1.4.2 loaded.\r\n", output_.Out());
    EXPECT_EQ(L"", output_.Err());
    EXPECT_NE(0u, State.TimerId);
    EXPECT_EQ(GetCurrentThreadId(), State.MainThreadId);
    // These are the defaults with no option set. Every case in
    // ScreenRefreshTicksFollowTheTimerInterval matches 3000 / TimerMS rounded down, as does 3000 /
    // 125 = 24 here.
    EXPECT_EQ(125, State.Options.TimerMS);
    EXPECT_EQ(24, State.ScreenRefreshTicks);
    EXPECT_EQ(1, State.Options.AlwaysCenter);
    EXPECT_EQ(2, State.Options.RestoreFocus);
    EXPECT_EQ(0, State.Options.Console2Only);
    EXPECT_EQ(nullptr, State.TerminalWindow) << "no pseudo console here";
    // The virtual screen width comes from the system metric, and Right is derived as Left + Width
    // rather than read separately.
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), State.VirtualScreen.Width);
    EXPECT_EQ(State.VirtualScreen.Left + State.VirtualScreen.Width, State.VirtualScreen.Right);
}

// The placement before the first show is started after every check that
// can refuse the load, and stopped by the unload.
TEST_F(LoadTest, TheHookComesWithALoadThatGoesOnAndGoesWithTheUnload) {
    ASSERT_EQ(0, InitializePlugin());
    // A successful load starts early placement, and ShutdownPlugin stops it.
    EXPECT_TRUE(EarlyPlacementRunning());
    ShutdownPlugin(0);
    EXPECT_FALSE(EarlyPlacementRunning());

    // Refused by Console2Only, or for want of a timer: no hook.
    ResetPluginState();
    // No accepted host window exists in this process, so Console2Only makes the load fail before
    // the hook starts.
    SetEnvironmentVariableW(L"Skylatch_Console2_Only", L"1");
    EXPECT_EQ(-1, InitializePlugin());
    EXPECT_FALSE(EarlyPlacementRunning());
    SetEnvironmentVariableW(L"Skylatch_Console2_Only", nullptr);
    ResetPluginState();
    // The timer failure also refuses the load before the hook.
    EXPECT_EQ(-1, LoadPlugin(FailingSetTimer));
    EXPECT_FALSE(EarlyPlacementRunning());

    // Turned off.
    ResetPluginState();
    // With early placement turned off the load still succeeds and only the timer runs.
    SetEnvironmentVariableW(L"Skylatch_Early_Placement", L"0");
    ASSERT_EQ(0, InitializePlugin());
    EXPECT_FALSE(EarlyPlacementRunning());
    EXPECT_NE(0u, State.TimerId) << "the timer alone";
}

// "9" and "10" both pass, which a text comparison would not give, since "10" sorts before "9".
// "8.50" is refused because only its integer part counts. Empty and "abc" are refused because
// GetHostVersion reads them as 0.
TEST_F(LoadTest, HostVersionIsComparedAsANumber) {
    const struct {
        const wchar_t* version;
        int result;
    } cases[] = {{L"8", -1}, {L"8.50", -1}, {L"9", 0}, {L"10", 0}, {L"10.00", 0}, {L"", -1}, {L"abc", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.version));
        ResetPluginState();
        HostSetVariable(L"_4ver", c.version);
        output_.Clear();
        EXPECT_EQ(c.result, InitializePlugin());
        // Shuts down after each case so an accepted load's timer does not carry into the next
        // case.
        ShutdownPlugin(0);
        if (c.result == -1) {
            EXPECT_EQ(L"Skylatch plugin: This plugin is for Take Command v9 or later!\r\nPlugin not loaded.\r\n",
                      output_.Err());
            // The version check runs before any state is filled. Contrast the Console2Only
            // refusal, which leaves MainThreadId set.
            EXPECT_EQ(0u, State.MainThreadId) << "an old host's refusal touches nothing";
        }
    }
}

TEST_F(LoadTest, OldHostIsRefusedQuietlyOnlyForTransientOrPipe) {
    HostSetVariable(L"_4ver", L"8");
    // noloadmsg silences only the loaded message and the Console2Only refusal; the version error
    // still goes to standard error.
    SetEnvironmentVariableW(L"noloadmsg", L"1");  // does not silence the version message
    EXPECT_EQ(-1, InitializePlugin());
    EXPECT_NE(std::wstring::npos, output_.Err().find(L"v9 or later"));

    // Either host variable at 1 silences the version error entirely. Each one is set back to "0"
    // so the next pass tests the other alone.
    for (const wchar_t* quiet : {L"_transient", L"_pipe"}) {
        SCOPED_TRACE(Narrow(quiet));
        output_.Clear();
        HostSetVariable(quiet, L"1");
        EXPECT_EQ(-1, InitializePlugin());
        EXPECT_EQ(L"", output_.Err());
        EXPECT_EQ(L"", output_.Out());
        HostSetVariable(quiet, L"0");
    }
}

// Any noloadmsg value, even "0", suppresses the loaded message, so only the variable's presence
// counts. `_transient` or `_pipe` at 1 does the same, while the load itself still succeeds.
TEST_F(LoadTest, NoLoadMessageWhenTransientPipedOrAsked) {
    const struct {
        const wchar_t* name;
        const wchar_t* value;
        bool host;
    } cases[] = {{L"noloadmsg", L"yes", false},
                 {L"noloadmsg", L"0", false},
                 {L"_transient", L"1", true},
                 {L"_pipe", L"1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        ResetPluginState();
        // Host facts go through HostSetVariable, while noloadmsg is a process environment
        // variable; each is cleared the same way it was set.
        if (c.host)
            HostSetVariable(c.name, c.value);
        else
            SetEnvironmentVariableW(c.name, c.value);
        output_.Clear();
        EXPECT_EQ(0, InitializePlugin());
        EXPECT_EQ(L"", output_.Out());
        ShutdownPlugin(0);
        if (c.host)
            HostSetVariable(c.name, L"0");
        else
            SetEnvironmentVariableW(c.name, nullptr);
    }
}

TEST_F(LoadTest, Console2OnlyRefusesABareConsoleOnStandardOutput) {
    // The refusal goes to standard output, not standard error, and no timer is created.
    SetEnvironmentVariableW(L"Skylatch_Console2_Only", L"1");
    EXPECT_EQ(-1, InitializePlugin());
    EXPECT_EQ(L"Skylatch: Neither Console2 nor Windows Terminal was detected.\r\n    Plugin not loaded.\r\n",
              output_.Out());
    EXPECT_EQ(L"", output_.Err());
    EXPECT_EQ(0u, State.TimerId);
    // MainThreadId is filled before the Console2Only gate and the refusal does not clear it.
    EXPECT_NE(0u, State.MainThreadId) << "the state filled before the gate stays filled";

    // Silenced like the loaded message.
    ResetPluginState();
    output_.Clear();
    // The same noloadmsg switch that hides the loaded message hides this refusal.
    SetEnvironmentVariableW(L"noloadmsg", L"1");
    EXPECT_EQ(-1, InitializePlugin());
    EXPECT_EQ(L"", output_.Out());
}

TEST_F(LoadTest, TimerFailureIsReportedEvenWhenQuiet) {
    // The timer error ignores noloadmsg and goes to standard error.
    SetEnvironmentVariableW(L"noloadmsg", L"1");
    EXPECT_EQ(-1, LoadPlugin(FailingSetTimer));
    EXPECT_EQ(L"Skylatch plugin: Error creating timer!  Plugin not loaded.\r\n", output_.Err());
    EXPECT_EQ(L"", output_.Out());
    EXPECT_EQ(0u, State.TimerId);
    // Options were loaded before the timer was asked for, so TimerMS keeps its default 125.
    EXPECT_EQ(125, State.Options.TimerMS) << "the state filled so far stays filled";
}

TEST_F(LoadTest, ScreenRefreshTicksFollowTheTimerInterval) {
    const struct {
        const wchar_t* timer;
        int ms;
        int ticks;
    } cases[] = {{L"10", 10, 300}, {L"100", 100, 30}, {L"700", 700, 4}, {L"1000", 1000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.timer));
        ResetPluginState();
        SetEnvironmentVariableW(L"Skylatch_Timer", c.timer);
        ASSERT_EQ(0, InitializePlugin());
        EXPECT_EQ(c.ms, State.Options.TimerMS);
        EXPECT_EQ(c.ticks, State.ScreenRefreshTicks);
        ShutdownPlugin(0);
    }
}

TEST_F(LoadTest, ShutdownIsHarmlessTwiceAndAfterARefusal) {
    ASSERT_EQ(0, InitializePlugin());
    // Shutdown returns 0, zeroes TimerId and clears AncestorList; a second call finds nothing to
    // stop and still returns 0.
    EXPECT_EQ(0, ShutdownPlugin(0));
    EXPECT_EQ(0u, State.TimerId);
    EXPECT_EQ(nullptr, State.AncestorList);
    EXPECT_EQ(0, ShutdownPlugin(0));

    ResetPluginState();
    EXPECT_EQ(-1, LoadPlugin(FailingSetTimer));
    // After a timer failure the shutdown also returns 0 and leaves the ancestor list empty with a
    // count of 0.
    EXPECT_EQ(0, ShutdownPlugin(0));
    EXPECT_EQ(nullptr, State.AncestorList);
    EXPECT_EQ(0, State.AncestorCount);
}

TEST_F(LoadTest, TheTimerTicksOnTheLoadingThread) {
    // Stand in for the watcher's tick: the real timer must dispatch here.
    ASSERT_EQ(0, InitializePlugin());
    // A thread timer has no window, so its WM_TIMER arrives on the queue of the thread that called
    // SetTimer.
    UINT_PTR id = State.TimerId;
    MSG message;
    bool ticked = false;
    int timerMessages = 0;
    // The loop polls for up to 3000 ms by GetTickCount64, sleeping 5 ms between empty polls rather
    // than spinning.
    ULONGLONG deadline = GetTickCount64() + 3000;
    while (!ticked && GetTickCount64() < deadline) {
        // PM_REMOVE with a WM_TIMER-only filter takes the message without dispatching it, so the
        // timer procedure does not run here.
        if (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            ++timerMessages;
            // A match needs a null hwnd (a thread timer), wParam equal to this timer's id, and a
            // nonzero lParam, which is where WM_TIMER carries a timer procedure. Any other
            // WM_TIMER is only counted for the failure message.
            ticked = message.hwnd == nullptr && message.wParam == id && message.lParam != 0;
        } else {
            Sleep(5);
        }
    }
    EXPECT_TRUE(ticked) << "no WM_TIMER of timer " << id << " without a window and with a procedure within 3 s; "
                        << timerMessages << " other WM_TIMER messages came";
}

// Every error message starts with this prefix; inside a batch file it names
// the file and line, printed as text even when the name holds a '%'.
TEST(ErrorHeader, OutsideAndInsideABatchFile) {
    OutputCapture output;
    HostSetVariable(L"_batch", L"0");
    // With `_batch` at 0 only the prefix is written, on standard error.
    WriteErrorHeader();
    EXPECT_EQ(L"Skylatch plugin: ", output.Err());

    output.Clear();
    HostSetVariable(L"_batch", L"1");
    HostSetVariable(L"_batchname", L"C:\\jobs\\100%s done.btm");
    HostSetVariable(L"_batchline", L"42");
    WriteErrorHeader();
    // The batch name's '%' appears unchanged, so the name is printed as text rather than used as a
    // format. Two spaces follow the bracketed line number.
    EXPECT_EQ(L"Skylatch plugin: C:\\jobs\\100%s done.btm [42]  ", output.Err());
    EXPECT_EQ(L"", output.Out());

    output.Clear();
    // Any nonzero `_batch` counts as inside a batch file, including the two-digit "12".
    HostSetVariable(L"_batch", L"12");  // nesting level of ten or more
    WriteErrorHeader();
    EXPECT_NE(std::wstring::npos, output.Err().find(L"[42]")) << Narrow(output.Err());
    HostSetVariable(L"_batch", L"0");
}

TEST(HostProbes, VersionAndQuietStart) {
    const struct {
        const wchar_t* text;
        unsigned version;
    } versions[] = {{L"9.00", 9}, {L"30", 30}, {L" 12x", 12}, {L"", 0}, {L"x9", 0}};
    for (const auto& v : versions) {
        SCOPED_TRACE(Narrow(v.text));
        HostSetVariable(L"_4ver", v.text);
        EXPECT_EQ(v.version, GetHostVersion());
    }
    HostSetVariable(L"_transient", L"0");
    HostSetVariable(L"_pipe", L"0");
    EXPECT_FALSE(IsQuietStart()) << "with _transient 0 and _pipe 0";
    HostSetVariable(L"_pipe", L"1");
    // One of the two host variables at 1 is enough for a quiet start.
    EXPECT_TRUE(IsQuietStart()) << "with _transient 0 and _pipe 1";
    HostSetVariable(L"_pipe", L"0");
}

TEST(HostProbes, WindowsVersionIsFilled) {
    ResetPluginState();
    EXPECT_TRUE(ProbeWindowsVersion()) << "error " << GetLastError();
    // The size field is set to the extended structure's size, so the call can fill the extended
    // members.
    EXPECT_EQ(sizeof(OSVERSIONINFOEXW), State.WindowsVersion.dwOSVersionInfoSize);
    EXPECT_GE(State.WindowsVersion.dwMajorVersion, 5u);
}

TEST(HostWindow, FirstKnownHostWins) {
    ResetPluginState();
    // These handle values are only stored and compared, never passed to a window function.
    HWND a = reinterpret_cast<HWND>(0x10), b = reinterpret_cast<HWND>(0x20), c = reinterpret_cast<HWND>(0x30),
         d = reinterpret_cast<HWND>(0x40);
    EXPECT_EQ(nullptr, GetHostWindow());
    State.ConsoleWindow = c;
    EXPECT_EQ(c, GetHostWindow());
    State.TerminalWindow = d;
    // The order shown is Console2Window, then WinTermWindow, then TerminalWindow, then
    // ConsoleWindow.
    EXPECT_EQ(d, GetHostWindow()) << "another pseudo-console terminal wins over the console window";
    State.WinTermWindow = b;
    EXPECT_EQ(b, GetHostWindow()) << "Windows Terminal wins over another pseudo-console terminal";
    State.Console2Window = a;
    EXPECT_EQ(a, GetHostWindow()) << "Console2 wins over Windows Terminal";
    State.Console2Window = nullptr;
    State.WinTermWindow = nullptr;
    // TakeCommandWindow is preferred over ConEmuWindow, and both over TerminalWindow; with both
    // cleared the result falls back to d.
    State.TakeCommandWindow = a;
    State.ConEmuWindow = b;
    EXPECT_EQ(a, GetHostWindow());
    State.TakeCommandWindow = nullptr;
    EXPECT_EQ(b, GetHostWindow());
    State.ConEmuWindow = nullptr;
    EXPECT_EQ(d, GetHostWindow());
    // This TEST has no fixture teardown, so it resets the state itself to keep these handles out
    // of later tests.
    ResetPluginState();
}

// Another pseudo-console terminal's window, set in the state record as the
// load's fifth search leaves it: it satisfies Console2Only as a Windows
// Terminal window does, with the refusal's text unchanged otherwise, and
// the load aligns the console window with it when there is no Console2 or
// Windows Terminal window.
class TerminalWindowTest : public ::testing::Test {
protected:
    // These tests write window fields straight into the state, so it is reset before and after
    // each one.
    void SetUp() override { ResetPluginState(); }
    void TearDown() override { ResetPluginState(); }
    OutputCapture output_;
};

TEST_F(TerminalWindowTest, SatisfiesTheConsole2OnlyGate) {
    // One handle value is placed in a different field per case, so only the field decides
    // acceptance.
    HWND terminal = reinterpret_cast<HWND>(0x40);
    const struct {
        const char* what;
        HWND console2, winTerm, takeCommand, conEmu, terminal;
        bool accepted;
    } cases[] = {
        {"nothing", nullptr, nullptr, nullptr, nullptr, nullptr, false},
        {"another pseudo-console terminal", nullptr, nullptr, nullptr, nullptr, terminal, true},
        {"Windows Terminal", nullptr, terminal, nullptr, nullptr, nullptr, true},
        {"Console2", terminal, nullptr, nullptr, nullptr, nullptr, true},
        {"a Take Command tab", nullptr, nullptr, terminal, nullptr, nullptr, false},
        {"ConEmu", nullptr, nullptr, nullptr, terminal, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPluginState();
        output_.Clear();
        State.Console2Window = c.console2;
        State.WinTermWindow = c.winTerm;
        State.TakeCommandWindow = c.takeCommand;
        State.ConEmuWindow = c.conEmu;
        State.TerminalWindow = c.terminal;
        State.Options.Console2Only = 1;
        // Called with true, a refusal writes its text to standard output. The Console2Window,
        // WinTermWindow and TerminalWindow fields are accepted; TakeCommandWindow and ConEmuWindow
        // alone are not.
        EXPECT_EQ(c.accepted, ConsoleHostAccepted(true));
        EXPECT_EQ(c.accepted
                      ? L""
                      : L"Skylatch: Neither Console2 nor Windows Terminal was detected.\r\n    Plugin not loaded.\r\n",
                  output_.Out());
        State.Options.Console2Only = 0;
        // With Console2Only at 0 the gate accepts every case, including the empty one.
        EXPECT_TRUE(ConsoleHostAccepted(true)) << "Console2Only 0 takes anything";
    }
}

TEST_F(TerminalWindowTest, TheLoadAlignsTheConsoleWindowWithIt) {
    // The process gets its own console, freed on scope exit, so GetConsoleWindow returns a real
    // window to move.
    ASSERT_TRUE(MakeOwnConsole());
    const HWND console = GetConsoleWindow();
    const auto freeConsole = MakeScopeExit([] { FreeConsole(); });
    // The two windows are placed at different corners, so the console's new corner shows which one
    // it followed.
    HWND terminal = CreateWindowExW(0, L"STATIC", L"terminal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 130, 90, 640, 410,
                                    nullptr, nullptr, nullptr, nullptr);
    HWND winTerm = CreateWindowExW(0, L"STATIC", L"Windows Terminal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 170, 110, 600,
                                   380, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, terminal);
    ASSERT_NE(nullptr, winTerm);
    // Wine's console window keeps a size of whole character cells: its top
    // left corner shows where it went.
    auto topLeft = [](HWND window) {
        RECT rect = {};
        GetWindowRect(window, &rect);
        return POINT{rect.left, rect.top};
    };

    // Windows Terminal's window wins.
    State.WinTermWindow = winTerm;
    State.TerminalWindow = terminal;
    AlignWithHost();
    EXPECT_EQ(topLeft(winTerm), topLeft(console));

    State.WinTermWindow = nullptr;
    // With WinTermWindow cleared, the console follows TerminalWindow, and this call also hides it.
    AlignWithHost();
    EXPECT_EQ(topLeft(terminal), topLeft(console));
    EXPECT_FALSE(IsWindowVisible(console)) << "aligned and hidden in one call";
    // The windows are left to the end of the test's process: under Wine
    // destroying a shown window waits about two seconds.
}

}  // namespace
