// The tick driven by hand over State set by the test, with real windows:
// the flag changes over consecutive ticks, the restoration, the refresh
// count and the host fields that the tick rewrites.
#include <gtest/gtest.h>

#include "frame/base/plugin_state.h"
#include "support/own_console.h"
#include "support/pump.h"
#include "test_windows.h"
#include "watch/pure/decisions.h"
#include "watch/raise.h"
#include "watch/timer.h"

namespace {

void Tick() { WatchTimerProc(nullptr, WM_TIMER, 0, 0); }

// Whether window is in the popup list; either way the answer says where,
// or what the list holds.
::testing::AssertionResult Recorded(HWND window) {
    for (int slot = 0; slot < POPUP_SLOTS; ++slot)
        if (State.PopupList[slot] == window)
            return ::testing::AssertionSuccess() << DescribeWindow(window) << " is in slot " << slot;
    ::testing::AssertionResult absent = ::testing::AssertionFailure();
    absent << DescribeWindow(window) << " is in no slot; the list holds";
    int held = 0;
    for (int slot = 0; slot < POPUP_SLOTS; ++slot)
        if (State.PopupList[slot]) {
            absent << (held++ ? ", " : " ") << slot << ": " << State.PopupList[slot];
        }
    if (!held) absent << " nothing";
    return absent;
}

class TickTest : public testing::Test {
protected:
    void SetUp() override {
        ResetPluginState();
        State.MainThreadId = GetCurrentThreadId();
        RefreshVirtualScreen();
        State.ScreenRefreshTicks = 24;
        State.Options.AlwaysCenter = 0;
    }
    void TearDown() override { ResetPluginState(); }

    // A popup handled by one tick, then a bystander window of the test given
    // the foreground and the popup destroyed: what a restoration must undo.
    ::testing::AssertionResult CloseHandledPopup() {
        HWND popup = MakeDialog(200, 200);
        Tick();
        ::testing::AssertionResult recorded = Recorded(popup);
        if (!recorded) return recorded;
        ::testing::AssertionResult foreground = MakeForeground(bystander_);
        if (!foreground) return foreground;
        DestroyWindow(popup);
        return ::testing::AssertionSuccess();
    }

    HWND host_ = MakeWindow(L"Static", 100, 100, 800, 600);
    HWND bystander_ = MakeWindow(L"Static", 1000, 100, 300, 300);
};

TEST_F(TickTest, RestorationFollowsOnTheTickAfterTheClose) {
    const struct {
        const char* name;
        int restoreFocus;
        bool console2;  // the host is a Console2 window, else the bare console window
        bool restored;
    } cases[] = {
        {"never", 0, true, false},
        {"always, bare console", 1, false, true},
        {"Console2 and Windows Terminal only, Console2", 2, true, true},
        {"Console2 and Windows Terminal only, bare console", 2, false, false},
        {"another value acts as always", 7, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        (c.console2 ? State.Console2Window : State.ConsoleWindow) = host_;
        State.ConsoleVisible = IsWindowVisible(State.ConsoleWindow);
        State.Options.RestoreFocus = c.restoreFocus;
        ASSERT_TRUE(CloseHandledPopup());

        Tick();  // purges the closed popup
        EXPECT_EQ(c.restored ? 1 : 0, State.FocusPending);
        EXPECT_EQ(bystander_, GetForegroundWindow());

        Tick();
        EXPECT_EQ(0, State.FocusPending);
        EXPECT_EQ(c.restored ? host_ : bystander_, GetForegroundWindow());
    }
}

TEST_F(TickTest, NewPopupInTheSameTickCancelsTheRestoration) {
    State.ConsoleWindow = host_;
    State.Options.RestoreFocus = 1;
    ASSERT_TRUE(CloseHandledPopup());
    HWND next = MakeDialog(300, 300);

    Tick();
    EXPECT_TRUE(Recorded(next));
    EXPECT_EQ(0, State.FocusPending);
    EXPECT_EQ(next, GetForegroundWindow());

    Tick();
    EXPECT_EQ(next, GetForegroundWindow());
}

TEST_F(TickTest, TwoClosedPopupsOneRestorationAndHiddenPopupKeepsItsSlot) {
    State.ConsoleWindow = host_;
    State.Options.RestoreFocus = 1;
    HWND first = MakeDialog(200, 200);
    HWND second = MakeDialog(250, 250);
    HWND hidden = MakeDialog(300, 300);
    Tick();
    ASSERT_TRUE(Recorded(first));
    ASSERT_TRUE(Recorded(second));
    ASSERT_TRUE(Recorded(hidden));

    ShowWindow(hidden, SW_HIDE);
    Tick();
    EXPECT_TRUE(Recorded(hidden));
    EXPECT_EQ(0, State.FocusPending);

    DestroyWindow(first);
    DestroyWindow(second);
    ASSERT_TRUE(MakeForeground(bystander_));
    Tick();
    EXPECT_EQ(1, State.FocusPending);
    EXPECT_FALSE(Recorded(first));
    EXPECT_FALSE(Recorded(second));
    Tick();
    EXPECT_EQ(host_, GetForegroundWindow());
    EXPECT_EQ(0, State.FocusPending);
}

TEST_F(TickTest, RestoringTickDoesNothingElseAndIsNotCounted) {
    State.ConsoleWindow = host_;
    State.FocusPending = 1;
    State.ScreenRefreshTicks = 3;
    State.ScreenRefreshCounter = 2;  // the next counted tick refreshes
    const ScreenRect stale = {1, 2, 3, 4, 5, 6};
    State.VirtualScreen = stale;
    HWND popup = MakeDialog(200, 200);

    Tick();
    EXPECT_EQ(host_, GetForegroundWindow());
    EXPECT_FALSE(Recorded(popup));
    EXPECT_EQ(2, State.ScreenRefreshCounter);
    EXPECT_EQ(5, State.VirtualScreen.Right);

    Tick();  // counted: the refresh comes now, and the popup is handled
    EXPECT_TRUE(Recorded(popup));
    EXPECT_EQ(0, State.ScreenRefreshCounter);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), State.VirtualScreen.Width);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN), State.VirtualScreen.Right);

    State.VirtualScreen = stale;
    Tick();
    Tick();
    EXPECT_EQ(2, State.ScreenRefreshCounter);
    EXPECT_EQ(5, State.VirtualScreen.Right);
    Tick();
    EXPECT_EQ(0, State.ScreenRefreshCounter);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), State.VirtualScreen.Width);
}

TEST_F(TickTest, PendingRestorationWithTheHostInFrontMakesNoCall) {
    State.ConsoleWindow = host_;
    ASSERT_TRUE(MakeForeground(host_));
    // A window of the test above the host in Z order: a raise of the host
    // would bring the host above it.
    SetWindowPos(bystander_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(host_, GetForegroundWindow());
    ASSERT_EQ(bystander_, GetWindow(host_, GW_HWNDPREV));
    State.FocusPending = 1;

    Tick();
    EXPECT_EQ(0, State.FocusPending);
    EXPECT_EQ(bystander_, GetWindow(host_, GW_HWNDPREV));
}

TEST_F(TickTest, NoHostWindowClearsTheRestorationAllTheSame) {
    State.FocusPending = 1;
    ASSERT_TRUE(MakeForeground(bystander_));
    Tick();
    EXPECT_EQ(0, State.FocusPending);
    EXPECT_EQ(bystander_, GetForegroundWindow());
}

// A restoration whose first attempt the host window did not answer, as that
// tick leaves it: waiting since `since`, with the bystander in front. The
// host window here is of this thread, which answers a probe at once; the
// hung window of another process is in tests/soak/hung_foreground_test.cpp.
class WaitingRestorationTest : public TickTest {
protected:
    ::testing::AssertionResult Waiting(DWORD since) {
        State.ConsoleWindow = host_;
        State.Options.RestoreFocus = 1;
        State.FocusPending = FOCUS_WAITING;
        State.Waiting = FocusWait{host_, bystander_, since};
        return MakeForeground(bystander_);
    }
};

TEST_F(WaitingRestorationTest, TheTickGoesOnWhileItWaitsAndRaisesTheHostOnceItAnswered) {
    ASSERT_TRUE(Waiting(GetTickCount()));
    State.ScreenRefreshCounter = 0;

    Tick();  // not answered yet: the probe goes out, and the tick goes on
    EXPECT_EQ(FOCUS_WAITING, State.FocusPending);
    EXPECT_EQ(1, State.ScreenRefreshCounter) << "the waiting tick was not counted";
    EXPECT_EQ(bystander_, GetForegroundWindow());
    PumpFor(50);
    ASSERT_TRUE(AnswerProbeAnswered(host_)) << "a window of this thread did not answer the probe";

    HWND popup = MakeDialog(200, 200);
    Tick();  // the restoration is carried out, and that is all this tick does
    EXPECT_EQ(FOCUS_NONE, State.FocusPending);
    EXPECT_EQ(host_, GetForegroundWindow());
    EXPECT_FALSE(Recorded(popup));
    EXPECT_EQ(1, State.ScreenRefreshCounter);

    Tick();
    EXPECT_TRUE(Recorded(popup));
}

TEST_F(WaitingRestorationTest, APopupRecordedMeanwhileCancelsIt) {
    ASSERT_TRUE(Waiting(GetTickCount()));
    HWND popup = MakeDialog(200, 200);

    Tick();
    EXPECT_TRUE(Recorded(popup));
    EXPECT_EQ(FOCUS_NONE, State.FocusPending);
    EXPECT_EQ(popup, GetForegroundWindow());
    PumpFor(50);
    Tick();
    EXPECT_EQ(popup, GetForegroundWindow());
}

// Dropped: the tick then goes on, here to a new popup. The probe's answer
// is there already; it comes too late, or after the user has moved on.
class DroppedRestorationTest : public WaitingRestorationTest,
                               public testing::WithParamInterface<bool /* the foreground moved */> {};

TEST_P(DroppedRestorationTest, AfterTheLimitOrWhenTheForegroundMoved) {
    const bool foregroundMoved = GetParam();
    ASSERT_TRUE(Waiting(GetTickCount() - (foregroundMoved ? 0 : FOCUS_WAIT_LIMIT_MS)));
    SendAnswerProbe(host_);
    ASSERT_TRUE(AnswerProbeAnswered(host_));
    if (foregroundMoved) State.Waiting.Foreground = host_;  // another window was in front at the attempt
    HWND popup = MakeDialog(200, 200);

    Tick();
    EXPECT_EQ(FOCUS_NONE, State.FocusPending);
    EXPECT_TRUE(Recorded(popup));
    EXPECT_EQ(popup, GetForegroundWindow()) << "the tick did not go on to the new popup";
    Tick();
    EXPECT_EQ(popup, GetForegroundWindow());
}

INSTANTIATE_TEST_SUITE_P(WaitingRestoration, DroppedRestorationTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ForegroundMoved" : "WaitedForTheLimit";
                         });

TEST_F(TickTest, ConsoleVisibilityChangeSearchesTakeCommandAndConEmuAgain) {
    // Stale handles show whether the searches ran: nothing of the kind
    // exists on the test desktop, so a search gives null.
    HWND stale = bystander_;
    State.ConsoleWindow = host_;
    State.ConsoleVisible = 1;
    State.TakeCommandWindow = stale;
    State.ConEmuWindow = stale;

    Tick();  // visibility unchanged
    EXPECT_EQ(stale, State.TakeCommandWindow);

    ShowWindow(host_, SW_HIDE);
    Tick();
    EXPECT_EQ(0, State.ConsoleVisible);
    EXPECT_EQ(nullptr, State.TakeCommandWindow);
    EXPECT_EQ(nullptr, State.ConEmuWindow);

    // With a Console2 host a change re-detects nothing.
    State.Console2Window = bystander_;
    State.TakeCommandWindow = stale;
    ShowWindow(host_, SW_SHOWNOACTIVATE);
    Tick();
    EXPECT_EQ(1, State.ConsoleVisible);
    EXPECT_EQ(stale, State.TakeCommandWindow);
}

TEST_F(TickTest, VanishedWindowsTerminalIsForgottenForGood) {
    State.WinTermWindow = host_;  // this console is no pseudo console: the search finds nothing
    Tick();
    EXPECT_EQ(nullptr, State.WinTermWindow);
}

// Another pseudo-console terminal's window in the state record: every tick
// searches it again while there is no Console2 or Windows Terminal window;
// here the search finds nothing (this console is no pseudo console), and a
// window once forgotten stays forgotten.
TEST_F(TickTest, AnotherPseudoConsoleTerminalIsSearchedAgainAndForgottenForGood) {
    State.ConsoleWindow = bystander_;
    State.TerminalWindow = host_;
    Tick();
    EXPECT_EQ(nullptr, State.TerminalWindow);
    Tick();
    EXPECT_EQ(nullptr, State.TerminalWindow);
    EXPECT_EQ(bystander_, GetHostWindow());

    // With a Console2 or Windows Terminal window it is not searched.
    State.Console2Window = bystander_;
    State.TerminalWindow = host_;
    Tick();
    EXPECT_EQ(host_, State.TerminalWindow);
    State.Console2Window = nullptr;
    State.WinTermWindow = bystander_;
    Tick();
    EXPECT_EQ(host_, State.TerminalWindow);
    EXPECT_EQ(nullptr, State.WinTermWindow) << "Windows Terminal searched instead, and gone";
}

// The host the tick restores the focus to is taken before the searches: a
// restoration due goes to the terminal's window found by the last tick.
TEST_F(TickTest, APendingRestorationGoesToAnotherPseudoConsoleTerminal) {
    State.ConsoleWindow = bystander_;
    State.TerminalWindow = host_;
    State.FocusPending = 1;
    ASSERT_TRUE(MakeForeground(bystander_));
    Tick();
    EXPECT_EQ(0, State.FocusPending);
    EXPECT_EQ(host_, GetForegroundWindow());
}

// The console window needs a console of the test's own; wine started from a
// shell has none, so the test makes one.
class ConsoleAlignTest : public TickTest {
protected:
    void SetUp() override {
        TickTest::SetUp();
        ASSERT_TRUE(MakeOwnConsole());
        console_ = GetConsoleWindow();
    }
    HWND console_ = nullptr;
};

TEST_F(ConsoleAlignTest, ConsoleTakesTheHostRectangleAndHides) {
    SetWindowPos(host_, nullptr, 160, 120, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(IsShown(console_));

    EXPECT_EQ(1, AlignConsoleWindow(host_));
    EXPECT_TRUE(IsHidden(console_));
    EXPECT_EQ((POINT{160, 120}), TopLeftOf(console_));
    EXPECT_EQ(0, AlignConsoleWindow(nullptr));

    // With the rectangles equal nothing is called: the console stays shown.
    RECT consoleRect = WindowRectOf(console_);
    SetWindowPos(host_, nullptr, consoleRect.left, consoleRect.top, consoleRect.right - consoleRect.left,
                 consoleRect.bottom - consoleRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(console_, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(console_) != 0; }, 2000))
        << "the console window was not shown again: " << DescribeWindow(console_);
    EXPECT_EQ(0, AlignConsoleWindow(host_));
    EXPECT_TRUE(IsShown(console_));
}

TEST_F(ConsoleAlignTest, EveryTickAlignsWithTheConsole2Window) {
    State.ConsoleWindow = console_;
    State.ConsoleVisible = 1;
    State.Console2Window = host_;
    SetWindowPos(host_, nullptr, 220, 140, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);

    Tick();
    EXPECT_TRUE(IsHidden(console_));
    EXPECT_EQ(220, WindowRectOf(console_).left) << DescribeWindow(console_);
    Tick();  // sees the hidden console; with Console2 nothing else follows
    EXPECT_EQ(0, State.ConsoleVisible);

    SetWindowPos(host_, nullptr, 260, 180, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    Tick();
    EXPECT_EQ((POINT{260, 180}), TopLeftOf(console_));
}

}  // namespace
