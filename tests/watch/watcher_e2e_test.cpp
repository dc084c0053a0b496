// The real plug-in loaded the way the host loads it, its timer ticking on
// this thread while the test pumps messages: popups of this thread are
// recognised, raised and placed, and the focus goes back after they close.
// Every case runs twice: with the placement before the first show
// (/EarlyPlacement, the default) and with Skylatch_Early_Placement=0
// (/TimerOnly), where the timer alone does it, exactly as before that
// placement existed. What the placement before the first show adds is in
// early_e2e_test.cpp.
//
// Started by CTest, the test process has no console window, so the host
// window is null unless a test makes a console of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/plugin_module.h"
#include "support/own_console.h"
#include "support/pump.h"
#include "support/work_area.h"
#include "test_windows.h"

namespace {

constexpr int TIMER_MS = 20;
// Long enough for ten ticks; waits for something that must happen use
// PumpUntil with WAIT_MS instead.
constexpr DWORD QUIET_MS = 10 * TIMER_MS + 100;
constexpr DWORD WAIT_MS = 3000;
constexpr int AWAY = 3000;  // far off the one 1920x1080 monitor of the test display
// Where the user drags a popup: on the screen, away from where the watcher
// puts it. (Wine unmaps a window moved wholly off the screen, and with no
// window manager it then waits two seconds, so tests move windows off the
// screen only when they make them.)
const POINT DRAGGED = {40, 40};

// Where centring puts window over frame: half the leftover, toward zero.
POINT CentreOver(const RECT& frame, HWND window) {
    RECT rect = WindowRectOf(window);
    return POINT{frame.left + ((frame.right - frame.left) - (rect.right - rect.left)) / 2,
                 frame.top + ((frame.bottom - frame.top) - (rect.bottom - rect.top)) / 2};
}

// Whether the placement before the first show is on.
enum Placement { EARLY_PLACEMENT, TIMER_ONLY };

class Watcher : public testing::TestWithParam<Placement> {
protected:
    void TearDown() override { plugin_.reset(); }

    bool Early() const { return GetParam() == EARLY_PLACEMENT; }

    // Loads the plug-in afresh with the two placement options.
    void Load(const wchar_t* alwaysCenter, const wchar_t* restoreFocus = L"2") {
        plugin_.reset();
        wchar_t timer[16];
        wsprintfW(timer, L"%d", TIMER_MS);
        SetEnvironmentVariableW(L"Skylatch_Early_Placement", Early() ? nullptr : L"0");
        SetEnvironmentVariableW(L"Skylatch_Timer", timer);
        SetEnvironmentVariableW(L"Skylatch_Console2_Only", L"0");
        SetEnvironmentVariableW(L"Skylatch_Always_Center", alwaysCenter);
        SetEnvironmentVariableW(L"Skylatch_Restore_Focus", restoreFocus);
        SetEnvironmentVariableW(L"noloadmsg", L"1");
        plugin_.reset(new PluginModule);
        ASSERT_TRUE(plugin_->Loaded()) << "LoadLibrary failed with error " << plugin_->LoadError();
        ASSERT_EQ(0, plugin_->Initialize());
    }

    // Gives this process a console window of its own, which then is the host
    // window the plug-in records at load.
    void MakeConsole(int x, int y) {
        ASSERT_TRUE(MakeOwnConsole());
        console_ = GetConsoleWindow();
        SetWindowPos(console_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(PumpUntil(
            [&] {
                return IsWindowVisible(console_) && IsAt(console_, POINT{x, y});
            },
            WAIT_MS))
            << "wanted the console window visible at " << POINT{x, y} << ", it is " << DescribeWindow(console_);
    }

    // A popup made off-screen and waited for until the watcher has raised
    // it: every window of this thread visible at that time has been
    // through one enumeration (the tick's, or the one right after a first
    // show). Its move would prove nothing: placed before its first show,
    // it is never seen off-screen.
    ::testing::AssertionResult HandledSentinel() {
        HWND sentinel = MakeDialog(AWAY, AWAY, 120, 80);
        if (PumpUntil([&] { return GetForegroundWindow() == sentinel; }, WAIT_MS)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the watcher did not raise the sentinel popup within " << WAIT_MS
                                             << " ms: " << DescribeWindow(sentinel) << "; " << ForegroundText();
    }

    std::unique_ptr<PluginModule> plugin_;
    HWND bystander_ = MakeWindow(L"Static", 1500, 50, 300, 200);
    HWND console_ = nullptr;
};

TEST_P(Watcher, EachPopupClassIsRaisedAndCentredOnce) {
    ScopedWindowClass listBox(L"TakeCommandListBox");
    ASSERT_TRUE(listBox.Registered());
    Load(L"1");
    for (const wchar_t* className : {L"#32770", L"TakeCommandListBox"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(className)));
        ASSERT_TRUE(MakeForeground(bystander_));
        HWND popup = MakeWindow(className, AWAY, AWAY, 300, 200);

        // No host window: centred in the work area of the popup's monitor,
        // which for a popup on no monitor is the primary one.
        ASSERT_TRUE(BecomesAt(popup, CentreOver(PrimaryWorkArea(), popup)));
        EXPECT_EQ(popup, GetForegroundWindow());

        // The user moves it away and works elsewhere: it is left alone.
        const POINT moved = DRAGGED;
        MoveWindow(popup, moved.x, moved.y, 300, 200, TRUE);
        EXPECT_TRUE(HandledSentinel());
        ASSERT_TRUE(MakeForeground(bystander_));
        PumpFor(QUIET_MS);
        EXPECT_TRUE(StaysAt(popup, moved));
        EXPECT_EQ(bystander_, GetForegroundWindow());
    }
}

TEST_P(Watcher, HiddenWindowsAndOtherClassesArePassedOver) {
    ScopedWindowClass lowerCase(L"takecommandlistbox");
    ASSERT_TRUE(lowerCase.Registered());
    Load(L"1");
    const POINT away = {AWAY, AWAY};
    HWND hidden = MakeDialog(away.x, away.y, 300, 200, false);
    HWND otherCase = MakeWindow(L"takecommandlistbox", away.x, away.y, 300, 200);
    HWND otherClass = MakeWindow(L"Static", away.x, away.y, 300, 200);
    EXPECT_TRUE(HandledSentinel());
    PumpFor(QUIET_MS);
    EXPECT_TRUE(StaysAt(hidden, away));
    EXPECT_TRUE(StaysAt(otherCase, away));
    EXPECT_TRUE(StaysAt(otherClass, away));

    // Shown, the dialog is handled on the next tick.
    ShowWindow(hidden, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(BecomesAt(hidden, CentreOver(PrimaryWorkArea(), hidden)));
    EXPECT_EQ(hidden, GetForegroundWindow());
}

TEST_P(Watcher, AsNeededMovesOnlyPopupsReachingOffScreen) {
    for (const wchar_t* mode : {L"0", L"-1"}) {  // any value but 1 and 2 acts as 0
        SCOPED_TRACE(testing::PrintToString(std::wstring(mode)));
        Load(mode);
        ASSERT_TRUE(MakeForeground(bystander_));
        const POINT inside = {200, 200};
        HWND seen = MakeDialog(inside.x, inside.y);
        ASSERT_TRUE(BecomesForeground(seen, WAIT_MS));
        // Only the title bar above the screen, the client area inside.
        const POINT titleOut = {600, -10};
        HWND edge = MakeDialog(titleOut.x, titleOut.y);
        HWND off = MakeDialog(-150, 400);
        EXPECT_TRUE(BecomesAt(off, CentreOver(PrimaryWorkArea(), off)));
        EXPECT_TRUE(StaysAt(seen, inside));
        EXPECT_TRUE(StaysAt(edge, titleOut));
        // The next load starts with an empty popup list.
        for (HWND popup : {seen, edge, off}) DestroyWindow(popup);
    }
}

TEST_P(Watcher, AlwaysCentreMovesEveryNewPopup) {
    Load(L"1");
    HWND inside = MakeDialog(200, 200);
    EXPECT_TRUE(BecomesAt(inside, CentreOver(PrimaryWorkArea(), inside)));
}

TEST_P(Watcher, BesideWithoutHostWindowCentresOnlyWhenNeeded) {
    Load(L"2");
    const POINT at = {200, 200};
    HWND inside = MakeDialog(at.x, at.y);
    ASSERT_TRUE(BecomesForeground(inside, WAIT_MS));
    HWND off = MakeDialog(AWAY, AWAY);
    EXPECT_TRUE(BecomesAt(off, CentreOver(PrimaryWorkArea(), off)));
    EXPECT_TRUE(StaysAt(inside, at));
}

TEST_P(Watcher, ConsoleWindowIsTheHostForCentringAndBeside) {
    ASSERT_NO_FATAL_FAILURE(MakeConsole(100, 100));
    const RECT host = WindowRectOf(console_);

    Load(L"1");
    HWND centred = MakeDialog(AWAY, AWAY);
    EXPECT_TRUE(BecomesAt(centred, CentreOver(host, centred)));
    DestroyWindow(centred);  // the next load starts with an empty popup list

    Load(L"2");
    // Above the console there is no room; below it, left edges aligned.
    HWND beside = MakeDialog(AWAY, AWAY, 300, 200);
    EXPECT_TRUE(BecomesAt(beside, POINT{host.left, host.bottom}));
    EXPECT_EQ(beside, GetForegroundWindow());
}

TEST_P(Watcher, ThirtyThirdPopupIsPlacedOnEveryTickUntilASlotFrees) {
    Load(L"1");
    // Popups that the placement before the first show missed are the
    // tick's, as before: with all its slots taken by popups not yet shown,
    // it misses every popup below. (One it placed the tick raises but never
    // moves: early_e2e_test.cpp.)
    if (Early())
        for (int i = 0; i < 32; ++i) MakeDialog(AWAY, AWAY, 120, 80, false);
    // With the foreground on this thread no raise touches the foreground
    // lock, whose change notice would make Wine rework all 33 windows.
    ASSERT_TRUE(MakeForeground(bystander_));
    const POINT centre = CentreOver(PrimaryWorkArea(), bystander_);  // all popups share the size
    std::vector<HWND> recorded;
    for (int i = 0; i < 32; ++i) recorded.push_back(MakeDialog(AWAY, AWAY));
    auto allCentred = [&]() -> ::testing::AssertionResult {
        for (size_t i = 0; i < recorded.size(); ++i)
            if (!IsAt(recorded[i], centre))
                return ::testing::AssertionFailure()
                       << "popup " << i << " is not at " << centre << ": " << DescribeWindow(recorded[i]);
        return ::testing::AssertionSuccess();
    };
    PumpUntil([&] { return static_cast<bool>(allCentred()); }, WAIT_MS);
    ASSERT_TRUE(allCentred());
    for (HWND popup : recorded) MoveWindow(popup, DRAGGED.x, DRAGGED.y, 300, 200, TRUE);

    HWND extra = MakeDialog(AWAY, AWAY);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(BecomesAt(extra, centre));
        MoveWindow(extra, DRAGGED.x, DRAGGED.y, 300, 200, TRUE);
    }
    for (HWND popup : recorded) EXPECT_TRUE(StaysAt(popup, DRAGGED));

    // A closed popup frees a slot: the extra one is recorded and then left alone.
    DestroyWindow(recorded.back());
    ASSERT_TRUE(BecomesAt(extra, centre));
    MoveWindow(extra, DRAGGED.x, DRAGGED.y, 300, 200, TRUE);
    EXPECT_TRUE(HandledSentinel());
    PumpFor(QUIET_MS);
    EXPECT_TRUE(StaysAt(extra, DRAGGED));
}

TEST_P(Watcher, ClosedPopupGivesTheFocusBackToTheHostWindow) {
    ASSERT_NO_FATAL_FAILURE(MakeConsole(100, 100));
    const struct {
        const wchar_t* restoreFocus;
        bool restored;
    } cases[] = {
        {L"1", true}, {L"0", false}, {L"2", false},  // only for Console2 and Windows Terminal, neither of which is here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.restoreFocus)));
        Load(L"1", c.restoreFocus);
        HWND popup = MakeDialog(AWAY, AWAY);
        ASSERT_TRUE(BecomesForeground(popup, WAIT_MS));
        ASSERT_TRUE(MakeForeground(bystander_));
        DestroyWindow(popup);
        if (c.restored) {
            EXPECT_TRUE(BecomesForeground(console_, WAIT_MS));
        } else {
            PumpFor(QUIET_MS);
            EXPECT_EQ(bystander_, GetForegroundWindow());
        }
    }
}

TEST_P(Watcher, NewPopupInTheSameTickKeepsTheFocus) {
    ASSERT_NO_FATAL_FAILURE(MakeConsole(100, 100));
    Load(L"1", L"1");
    HWND closing = MakeDialog(AWAY, AWAY);
    ASSERT_TRUE(BecomesForeground(closing, WAIT_MS));
    // No message is dispatched between the two calls, so no tick runs.
    DestroyWindow(closing);
    HWND next = MakeDialog(AWAY, AWAY);
    ASSERT_TRUE(BecomesAt(next, CentreOver(WindowRectOf(console_), next)));
    PumpFor(QUIET_MS);
    EXPECT_EQ(next, GetForegroundWindow());
}

INSTANTIATE_TEST_SUITE_P(Placement, Watcher, testing::Values(EARLY_PLACEMENT, TIMER_ONLY),
                         [](const testing::TestParamInfo<Placement>& info) {
                             return std::string(info.param == EARLY_PLACEMENT ? "EarlyPlacement" : "TimerOnly");
                         });

}  // namespace
