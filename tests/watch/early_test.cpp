// Placement before the first show (src/watch/early.cpp) run in-process over
// State set by the test, with real windows: which windows the hook follows,
// the placement written into the first show, the slots, reentrancy, what the
// tick does with a popup placed so, and the clean stop.
#include <gtest/gtest.h>

#include "frame/base/plugin_state.h"
#include "support/pump.h"
#include "test_windows.h"
#include "watch/early.h"
#include "watch/pure/geometry.h"
#include "watch/timer.h"

namespace {

constexpr int AWAY = 3000;  // far off the one 1920x1080 monitor of the test display

void Tick() { WatchTimerProc(nullptr, WM_TIMER, 0, 0); }

// The phase of window's early slot; EARLY_FREE when it has none.
int PhaseOf(HWND window) {
    for (const EarlySlot& slot : State.EarlySlots)
        if (slot.Phase != EARLY_FREE && slot.Window == window) return slot.Phase;
    return EARLY_FREE;
}

int TakenSlots() {
    int taken = 0;
    for (const EarlySlot& slot : State.EarlySlots) taken += slot.Phase != EARLY_FREE ? 1 : 0;
    return taken;
}

bool Recorded(HWND window) {
    for (HWND slot : State.PopupList)
        if (slot == window) return true;
    return false;
}

class EarlyTest : public testing::Test {
protected:
    void SetUp() override {
        ResetPluginState();
        State.MainThreadId = GetCurrentThreadId();
        RefreshVirtualScreen();
        State.ScreenRefreshTicks = 24;
        State.Options.AlwaysCenter = CENTER_ALWAYS;
        State.ConsoleWindow = host_;
        State.ConsoleVisible = 1;
        ASSERT_TRUE(StartEarlyPlacement());
        ASSERT_TRUE(EarlyPlacementRunning());
    }
    void TearDown() override {
        StopEarlyPlacement();
        ResetPluginState();
    }

    // Where the tick centres a popup of this size over the host window.
    POINT CentredOverHost(HWND popup) const {
        const RECT rect = WindowRectOf(popup);
        return CenteredPosition(WindowRectOf(host_), RectWidth(rect), RectHeight(rect));
    }

    // Pumps until the raise after the first show has recorded popup.
    ::testing::AssertionResult RecordedSoon(HWND popup) {
        if (PumpUntil([&] { return Recorded(popup); }, 2000)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << DescribeWindow(popup) << " was not recorded within 2 s";
    }

    HWND host_ = MakeWindow(L"Static", 100, 100, 800, 600);
    HWND bystander_ = MakeWindow(L"Static", 1000, 100, 300, 300);
};

TEST(SubclassFunctions, WinesComctl32GivesTheSameByNameAndByOrdinal) {
    HMODULE comctl32 = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(nullptr, comctl32);
    SubclassFunctions byName, byOrdinal, either;
    ASSERT_TRUE(LookUpSubclassFunctions(comctl32, SUBCLASS_BY_NAME, &byName));
    ASSERT_TRUE(LookUpSubclassFunctions(comctl32, SUBCLASS_BY_ORDINAL, &byOrdinal))
        << "comctl32 5.80 and later export SetWindowSubclass, RemoveWindowSubclass and DefSubclassProc as "
           "410, 412 and 413";
    EXPECT_EQ(reinterpret_cast<void*>(byName.Set), reinterpret_cast<void*>(byOrdinal.Set));
    EXPECT_EQ(reinterpret_cast<void*>(byName.Remove), reinterpret_cast<void*>(byOrdinal.Remove));
    EXPECT_EQ(reinterpret_cast<void*>(byName.Def), reinterpret_cast<void*>(byOrdinal.Def));
    ASSERT_TRUE(LookUpSubclassFunctions(comctl32, SUBCLASS_BY_NAME_OR_ORDINAL, &either));
    EXPECT_EQ(reinterpret_cast<void*>(byName.Set), reinterpret_cast<void*>(either.Set));

    // Nothing to look in, or a module without them (and without
    // DllGetVersion, so its ordinals are not tried): nothing found.
    EXPECT_FALSE(LookUpSubclassFunctions(nullptr, SUBCLASS_BY_NAME_OR_ORDINAL, &either));
    EXPECT_EQ(nullptr, reinterpret_cast<void*>(either.Set));
    EXPECT_FALSE(LookUpSubclassFunctions(GetModuleHandleW(L"kernel32.dll"), SUBCLASS_BY_NAME_OR_ORDINAL, &either));
    FreeLibrary(comctl32);
}

TEST_F(EarlyTest, FollowsNewTopLevelWindowsOfTheWatchedClassesOnly) {
    ScopedWindowClass lowerCase(L"takecommandlistbox");
    ASSERT_TRUE(lowerCase.Registered());
    HWND dialog = MakeDialog(AWAY, AWAY, 300, 200, false);
    EXPECT_EQ(EARLY_WAITING, PhaseOf(dialog));
    EXPECT_FALSE(HasItsClassProcedure(dialog)) << "subclassed until its first show";

    HWND other = MakeWindow(L"Static", AWAY, AWAY, 300, 200, false);
    HWND otherCase = MakeWindow(L"takecommandlistbox", AWAY, AWAY, 300, 200, false);
    HWND child = CreateWindowExW(0, L"#32770", L"child", WS_CHILD, 0, 0, 50, 50, host_, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, child);
    HWND messageOnly = CreateWindowExW(0, L"#32770", L"message-only", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, messageOnly);
    for (HWND window : {other, otherCase, child, messageOnly}) {
        SCOPED_TRACE(DescribeWindow(window));
        EXPECT_EQ(EARLY_FREE, PhaseOf(window));
        EXPECT_TRUE(HasItsClassProcedure(window));
    }
    EXPECT_EQ(1, TakenSlots());

    // Destroyed before its first show: the slot is free again.
    DestroyWindow(dialog);
    EXPECT_EQ(0, TakenSlots());
}

TEST_F(EarlyTest, EveryWayOfShowingIsPlacedAtTheFirstShowAndRaisedRightAfter) {
    ScopedWindowClass listBox(L"TakeCommandListBox");
    ASSERT_TRUE(listBox.Registered());
    const struct {
        const char* name;
        void (*show)(HWND);
        bool visibleAtCreation;
    } ways[] = {
        {"SW_SHOWNOACTIVATE", [](HWND w) { ShowWindow(w, SW_SHOWNOACTIVATE); }, false},
        {"SW_SHOW", [](HWND w) { ShowWindow(w, SW_SHOW); }, false},
        {"SetWindowPos with SWP_SHOWWINDOW, no move, no size",
         [](HWND w) {
             SetWindowPos(w, nullptr, 0, 0, 0, 0,
                          SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
         },
         false},
        {"WS_VISIBLE at creation", nullptr, true},
    };
    for (const auto& way : ways) {
        for (const wchar_t* className : {L"#32770", L"TakeCommandListBox"}) {
            SCOPED_TRACE(testing::Message() << way.name << ", " << testing::PrintToString(std::wstring(className)));
            ASSERT_TRUE(MakeForeground(bystander_));
            HWND popup;
            if (way.visibleAtCreation) {
                popup = CreateWindowExW(0, className, L"visible at creation",
                                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, AWAY, AWAY, 300, 200, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
                ASSERT_NE(nullptr, popup);
            } else {
                popup = MakeWindow(className, AWAY, AWAY, 300, 200, false);
                ASSERT_EQ(EARLY_WAITING, PhaseOf(popup));
                way.show(popup);
            }
            // Placed inside the show, and let go.
            EXPECT_EQ(CentredOverHost(popup), TopLeftOf(popup));
            EXPECT_TRUE(IsShown(popup));
            EXPECT_EQ(EARLY_PLACED, PhaseOf(popup));
            EXPECT_TRUE(HasItsClassProcedure(popup));
            EXPECT_FALSE(Recorded(popup)) << "recorded and raised only once the thread pumps again";

            // The raise comes with the next messages, not with the tick.
            ASSERT_TRUE(RecordedSoon(popup));
            EXPECT_EQ(popup, GetForegroundWindow());
            EXPECT_EQ(1, State.NewPopupSeen);
            EXPECT_EQ(0, TakenSlots());
            EXPECT_EQ(CentredOverHost(popup), TopLeftOf(popup));
            State.NewPopupSeen = 0;
        }
    }
}

TEST_F(EarlyTest, ThePlacementIsDecidedOverTheRectangleOfTheShow) {
    State.Options.AlwaysCenter = CENTER_AS_NEEDED;
    const UINT show = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;

    // Made inside the screen, shown outside it: centred, with its new size.
    HWND leaving = MakeDialog(200, 200, 300, 200, false);
    SetWindowPos(leaving, nullptr, -1000, 200, 360, 240, show);
    EXPECT_EQ(360, RectWidth(WindowRectOf(leaving)));
    EXPECT_EQ(CentredOverHost(leaving), TopLeftOf(leaving));

    // Made outside, shown inside: left where it is shown.
    HWND coming = MakeDialog(-1000, 200, 300, 200, false);
    SetWindowPos(coming, nullptr, 200, 250, 0, 0, show | SWP_NOSIZE);
    EXPECT_EQ((POINT{200, 250}), TopLeftOf(coming));
    EXPECT_EQ(EARLY_PLACED, PhaseOf(coming)) << "placed (where it is shown) all the same";

    // Beside: below the host window, left edges aligned.
    State.Options.AlwaysCenter = CENTER_BESIDE;
    HWND beside = MakeDialog(AWAY, AWAY, 300, 200, false);
    ShowWindow(beside, SW_SHOWNOACTIVATE);
    EXPECT_EQ((POINT{100, 700}), TopLeftOf(beside));
}

TEST_F(EarlyTest, TheTickRecordsAndRaisesAPlacedPopupButNeverMovesIt) {
    HWND popup = MakeDialog(AWAY, AWAY, 300, 200, false);
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    ASSERT_EQ(EARLY_PLACED, PhaseOf(popup));
    // Moved by its owner before the thread pumps (a dialog resizing itself).
    const POINT moved = {40, 40};
    MoveWindow(popup, moved.x, moved.y, 320, 220, TRUE);
    ASSERT_TRUE(MakeForeground(bystander_));

    Tick();
    EXPECT_TRUE(Recorded(popup));
    EXPECT_EQ(popup, GetForegroundWindow());
    EXPECT_EQ(moved, TopLeftOf(popup));
    EXPECT_EQ(EARLY_FREE, PhaseOf(popup));
}

TEST_F(EarlyTest, TheRaiseAfterTheFirstShowCountsAsATickForTheRestoration) {
    State.Options.RestoreFocus = RESTORE_ALWAYS;
    // Recorded by the raise after its first show and closed before any
    // tick: the focus goes back on the tick after the one that sees it gone.
    HWND first = MakeDialog(AWAY, AWAY, 300, 200, false);
    ShowWindow(first, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(RecordedSoon(first));
    ASSERT_TRUE(MakeForeground(bystander_));
    DestroyWindow(first);
    Tick();
    EXPECT_EQ(1, State.FocusPending);
    Tick();
    EXPECT_EQ(host_, GetForegroundWindow());
    EXPECT_EQ(0, State.FocusPending);

    // One closed and the next opened between two ticks: the raise after the
    // next one's first show purges the closed one and records the next one
    // in one go, so no restoration takes the focus from it.
    HWND closing = MakeDialog(AWAY, AWAY, 300, 200, false);
    ShowWindow(closing, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(RecordedSoon(closing));
    DestroyWindow(closing);
    HWND next = MakeDialog(AWAY, AWAY, 300, 200, false);
    ShowWindow(next, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(RecordedSoon(next));
    EXPECT_EQ(0, State.FocusPending);
    Tick();
    Tick();
    EXPECT_EQ(next, GetForegroundWindow());
}

TEST_F(EarlyTest, WithThePopupListFullAPlacedPopupIsRaisedOnEveryTickButNotMoved) {
    for (HWND& slot : State.PopupList) slot = MakeWindow(L"Static", 0, 0, 10, 10, false);
    HWND popup = MakeDialog(AWAY, AWAY, 300, 200, false);
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    const POINT moved = {40, 40};
    MoveWindow(popup, moved.x, moved.y, 300, 200, TRUE);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(MakeForeground(bystander_));
        Tick();
        EXPECT_FALSE(Recorded(popup));
        EXPECT_EQ(popup, GetForegroundWindow());
        EXPECT_EQ(moved, TopLeftOf(popup));
        EXPECT_EQ(EARLY_PLACED, PhaseOf(popup)) << "still known as placed";
    }
    // A slot frees: recorded, and still where it is.
    DestroyWindow(State.PopupList[3]);
    Tick();
    EXPECT_TRUE(Recorded(popup));
    EXPECT_EQ(moved, TopLeftOf(popup));
    EXPECT_EQ(EARLY_FREE, PhaseOf(popup));
}

// A list popup that, the first time it is shown, opens a second one (of
// the same class, made visible) from its WM_SHOWWINDOW, as a popup that
// opens another while it appears. Only the first one opens another.
HWND Inner = nullptr;
bool Opened = false;
LRESULT CALLBACK OpensAnotherWhenShown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SHOWWINDOW && wParam && !Opened) {
        Opened = true;
        Inner = CreateWindowExW(0, L"TakeCommandListBox", L"inner", WS_POPUP | WS_CAPTION | WS_VISIBLE, AWAY + 500,
                                AWAY, 200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(EarlyTest, APopupOpenedFromAnotherOnesFirstShowIsPlacedToo) {
    ScopedWindowClass listBox(L"TakeCommandListBox", OpensAnotherWhenShown);
    ASSERT_TRUE(listBox.Registered());
    Inner = nullptr;
    Opened = false;
    HWND outer = MakeWindow(L"TakeCommandListBox", AWAY, AWAY, 300, 200, false);
    ShowWindow(outer, SW_SHOWNOACTIVATE);
    ASSERT_NE(nullptr, Inner);
    EXPECT_EQ(CentredOverHost(Inner), TopLeftOf(Inner));
    EXPECT_EQ(CentredOverHost(outer), TopLeftOf(outer));
    EXPECT_EQ(EARLY_PLACED, PhaseOf(Inner));
    EXPECT_EQ(EARLY_PLACED, PhaseOf(outer));
    EXPECT_TRUE(HasItsClassProcedure(Inner));
    EXPECT_TRUE(HasItsClassProcedure(outer));

    ASSERT_TRUE(RecordedSoon(outer));
    EXPECT_TRUE(Recorded(Inner));
    EXPECT_EQ(0, TakenSlots()) << "no slot lost";
    // Every slot can be had again.
    for (int i = 0; i < EARLY_SLOTS; ++i) EXPECT_EQ(EARLY_WAITING, PhaseOf(MakeDialog(AWAY, AWAY, 100, 100, false)));
    EXPECT_EQ(EARLY_SLOTS, TakenSlots());
}

TEST_F(EarlyTest, WithEverySlotTakenTheNextPopupIsLeftToTheTick) {
    HWND waiting[EARLY_SLOTS];
    for (HWND& window : waiting) window = MakeDialog(AWAY, AWAY, 100, 100, false);
    HWND missed = MakeDialog(AWAY, AWAY, 300, 200, false);
    EXPECT_EQ(EARLY_FREE, PhaseOf(missed));
    EXPECT_TRUE(HasItsClassProcedure(missed));
    ShowWindow(missed, SW_SHOWNOACTIVATE);
    EXPECT_EQ((POINT{AWAY, AWAY}), TopLeftOf(missed)) << "first shown where it was made";
    Tick();
    EXPECT_TRUE(Recorded(missed));
    EXPECT_EQ(CentredOverHost(missed), TopLeftOf(missed)) << "placed by the tick, as before";

    // A popup destroyed before its first show frees its slot for the next.
    DestroyWindow(waiting[7]);
    HWND next = MakeDialog(AWAY, AWAY, 300, 200, false);
    EXPECT_EQ(EARLY_WAITING, PhaseOf(next));
}

TEST_F(EarlyTest, PlacedPopupsThatAreGoneGiveTheirSlotsBack) {
    // Placed, never recorded (the thread did not pump), then destroyed.
    HWND placed = MakeDialog(AWAY, AWAY, 100, 100, false);
    ShowWindow(placed, SW_SHOWNOACTIVATE);
    ASSERT_EQ(EARLY_PLACED, PhaseOf(placed));
    DestroyWindow(placed);
    // The other 31 slots the same way, set by hand: destroying 31 shown
    // windows would cost Wine two seconds each.
    for (int i = 1; i < EARLY_SLOTS; ++i) {
        HWND gone = MakeDialog(AWAY, AWAY, 100, 100, false);
        DestroyWindow(gone);
        State.EarlySlots[i] = EarlySlot{gone, EARLY_PLACED};
    }
    EXPECT_EQ(EARLY_SLOTS, TakenSlots());
    HWND next = MakeDialog(AWAY, AWAY, 100, 100, false);
    EXPECT_EQ(EARLY_WAITING, PhaseOf(next));
    EXPECT_EQ(1, TakenSlots());
}

TEST_F(EarlyTest, APopupShownSomeOtherWayOrMaximizedIsLeftToTheTick) {
    // Made visible without a show: the next position change lets it go.
    HWND styled = MakeDialog(AWAY, AWAY, 300, 200, false);
    SetWindowLongW(styled, GWL_STYLE, GetWindowLongW(styled, GWL_STYLE) | WS_VISIBLE);
    ASSERT_TRUE(IsWindowVisible(styled));
    MoveWindow(styled, 50, 50, 300, 200, TRUE);
    EXPECT_EQ((POINT{50, 50}), TopLeftOf(styled));
    EXPECT_EQ(EARLY_FREE, PhaseOf(styled));
    EXPECT_TRUE(HasItsClassProcedure(styled));

    // Shown maximized: nothing written into its show.
    HWND maximized = MakeWindow(L"#32770", AWAY, AWAY, 300, 200, false);
    SetWindowLongW(maximized, GWL_STYLE, GetWindowLongW(maximized, GWL_STYLE) | WS_MAXIMIZEBOX | WS_THICKFRAME);
    ShowWindow(maximized, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(maximized));
    EXPECT_EQ(EARLY_FREE, PhaseOf(maximized));
    EXPECT_TRUE(HasItsClassProcedure(maximized));
    EXPECT_NE(CentredOverHost(maximized), TopLeftOf(maximized));
}

TEST_F(EarlyTest, StopUnhooksAndTakesEverySubclassOff) {
    HWND waiting = MakeDialog(AWAY, AWAY, 300, 200, false);
    HWND placed = MakeDialog(AWAY, AWAY, 300, 200, false);
    ShowWindow(placed, SW_SHOWNOACTIVATE);
    ASSERT_EQ(EARLY_WAITING, PhaseOf(waiting));
    ASSERT_EQ(EARLY_PLACED, PhaseOf(placed));

    StopEarlyPlacement();
    EXPECT_FALSE(EarlyPlacementRunning());
    EXPECT_EQ(0, TakenSlots());
    EXPECT_TRUE(HasItsClassProcedure(waiting));
    // Shown now, it is not placed; and a new popup is not followed.
    ShowWindow(waiting, SW_SHOWNOACTIVATE);
    EXPECT_EQ((POINT{AWAY, AWAY}), TopLeftOf(waiting));
    HWND later = MakeDialog(AWAY, AWAY, 300, 200, false);
    EXPECT_EQ(EARLY_FREE, PhaseOf(later));
    EXPECT_TRUE(HasItsClassProcedure(later));
    PumpFor(50);  // the raise asked for before the stop is not run
    EXPECT_FALSE(Recorded(placed));

    StopEarlyPlacement();  // harmless twice
    ASSERT_TRUE(StartEarlyPlacement());
    ASSERT_TRUE(StartEarlyPlacement()) << "already running";
    HWND again = MakeDialog(AWAY, AWAY, 300, 200, false);
    EXPECT_EQ(EARLY_WAITING, PhaseOf(again));
}

}  // namespace
