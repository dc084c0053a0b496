/*
 * Table-driven tests of the watcher's pure decisions. They cover which popup classes are watched,
 * how the popup and early-placement slot arrays fill and free, the switch that turns early
 * placement off, the comctl32 version check, when focus is restored, and the pending-focus steps
 * with their time limit across the tick-count wrap. Each row is traced by its name, value or
 * version, so a failure says which row it was.
 */
#include <gtest/gtest.h>

#include "watch/pure/decisions.h"

namespace {

// Fake handles made from numbers. The functions under test only compare them, so no real window is
// needed.
HWND Handle(UINT_PTR value) { return reinterpret_cast<HWND>(value); }

TEST(IsWatchedPopupClass, WholeNamesWithCase) {
    const struct {
        const wchar_t* name;
        bool watched;
    } cases[] = {
        {L"#32770", true},
        {L"TakeCommandListBox", true},
        {L"takecommandlistbox", false},
        {L"TAKECOMMANDLISTBOX", false},
        {L"TakeCommandListBox2", false},
        {L"TakeCommandList", false},
        {L"#32770 ", false},
        {L"#3277", false},
        {L"ListBox", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        EXPECT_EQ(c.watched, IsWatchedPopupClass(c.name));
    }
}

TEST(PopupList, FillsTheLowestFreeSlotAndRefusesWhenFull) {
    HWND list[POPUP_SLOTS] = {};
    // Fills the slots in order with 0x100 and up. Finding 0x100+31 in slot 31 later shows there
    // are more than 31 slots.
    for (int i = 0; i < POPUP_SLOTS; ++i) ASSERT_EQ(i, RecordPopup(list, Handle(0x100 + i)));
    // When every slot is taken, a new popup gets -1 and is not found afterwards.
    EXPECT_EQ(-1, RecordPopup(list, Handle(0x999)));
    EXPECT_EQ(-1, FindPopupSlot(list, Handle(0x999)));
    EXPECT_EQ(31, FindPopupSlot(list, Handle(0x100 + 31)));

    list[5] = nullptr;
    list[9] = nullptr;
    // Freed slots are reused lowest first: 5 before 9.
    EXPECT_EQ(5, RecordPopup(list, Handle(0x999)));
    EXPECT_EQ(5, FindPopupSlot(list, Handle(0x999)));
    EXPECT_EQ(9, RecordPopup(list, Handle(0x998)));
}

TEST(EarlySlots, FollowFromCreationToTheRecord) {
    EarlySlot slots[EARLY_SLOTS] = {};
    for (int i = 0; i < EARLY_SLOTS; ++i) ASSERT_EQ(i, TakeEarlySlot(slots, Handle(0x100 + i)));
    // A freshly taken slot starts in EARLY_WAITING.
    EXPECT_EQ(EARLY_WAITING, slots[7].Phase);
    EXPECT_EQ(-1, TakeEarlySlot(slots, Handle(0x999))) << "all taken: the tick places it";
    EXPECT_EQ(-1, FindEarlySlot(slots, Handle(0x999)));
    EXPECT_EQ(31, FindEarlySlot(slots, Handle(0x100 + 31)));
    EXPECT_EQ(-1, FindEarlySlot(slots, nullptr)) << "null is no popup";

    // Only EARLY_PLACED counts as placed before show; waiting and placing do not.
    EXPECT_FALSE(IsPlacedBeforeShow(slots, Handle(0x105))) << "waiting";
    slots[5].Phase = EARLY_PLACING;
    EXPECT_FALSE(IsPlacedBeforeShow(slots, Handle(0x105))) << "placing";
    slots[5].Phase = EARLY_PLACED;
    EXPECT_TRUE(IsPlacedBeforeShow(slots, Handle(0x105)));
    EXPECT_FALSE(IsPlacedBeforeShow(slots, Handle(0x999)));

    // Release frees a handle's slot and sets it to EARLY_FREE. Releasing a handle that has no slot
    // changes nothing.
    ReleaseEarlySlot(slots, Handle(0x105));
    ReleaseEarlySlot(slots, Handle(0x109));
    ReleaseEarlySlot(slots, Handle(0x999));  // none: nothing changes
    EXPECT_EQ(-1, FindEarlySlot(slots, Handle(0x105)));
    EXPECT_EQ(EARLY_FREE, slots[5].Phase);
    // Takes reuse 5 and then 9, after which the array is full again.
    EXPECT_EQ(5, TakeEarlySlot(slots, Handle(0x998)));
    EXPECT_EQ(9, TakeEarlySlot(slots, Handle(0x997)));
    EXPECT_EQ(-1, TakeEarlySlot(slots, Handle(0x996)));
}

TEST(EarlyPlacementWanted, OnlyTheExactTextZeroTurnsItOff) {
    const struct {
        const wchar_t* value;
        bool wanted;
    } cases[] = {
        {nullptr, true}, {L"0", false}, {L"", true},   {L"00", true}, {L" 0", true},  {L"0 ", true},
        {L"0x0", true},  {L"1", true},  {L"no", true}, {L"NO", true}, {L"off", true}, {L"-0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? testing::PrintToString(std::wstring(c.value)) : std::string("unset"));
        EXPECT_EQ(c.wanted, EarlyPlacementWanted(c.value));
    }
}

TEST(ExportsSubclassOrdinals, FromComctl32Version5Point80) {
    const struct {
        DWORD major, minor;
        bool ordinals;
    } cases[] = {
        {4, 72, false}, {5, 0, false}, {5, 79, false}, {5, 80, true},
        {5, 81, true},  {5, 82, true}, {6, 0, true},   {6, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        EXPECT_EQ(c.ordinals, ExportsSubclassOrdinals(c.major, c.minor));
    }
}

TEST(RestorationWanted, ByRestoreFocusAndHost) {
    HWND host = Handle(0x1234);
    const struct {
        const char* name;
        int closed, restoreFocus;
        HWND console2, winTerm, terminal;
        bool wanted;
    } cases[] = {
        {"nothing closed", 0, 1, host, nullptr, nullptr, false},
        {"never", 1, 0, host, nullptr, nullptr, false},
        {"never, another pseudo-console terminal", 1, 0, nullptr, nullptr, host, false},
        {"always", 1, 1, nullptr, nullptr, nullptr, true},
        {"always, two closed", 2, 1, nullptr, nullptr, nullptr, true},
        {"Console2 or Windows Terminal only, bare console", 1, 2, nullptr, nullptr, nullptr, false},
        {"Console2 or Windows Terminal only, Console2", 1, 2, host, nullptr, nullptr, true},
        {"Console2 or Windows Terminal only, Windows Terminal", 1, 2, nullptr, host, nullptr, true},
        {"Console2 or Windows Terminal only, another pseudo-console terminal", 1, 2, nullptr, nullptr, host, true},
        {"Console2 or Windows Terminal only, nothing closed", 0, 2, nullptr, nullptr, host, false},
        {"any other value acts as always", 1, 3, nullptr, nullptr, nullptr, true},
        {"a negative value acts as always", 1, -1, nullptr, nullptr, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.wanted, RestorationWanted(c.closed, c.restoreFocus, c.console2, c.winTerm, c.terminal));
    }
}

TEST(TickFlags, NewPopupCancelsTheRestorationAndHostRaiseNeedsAnotherForeground) {
    // A new popup (second argument 1) clears a pending restoration. Without one, the pending value
    // is kept unchanged.
    EXPECT_EQ(0, PendingAfterEnumeration(1, 1));
    EXPECT_EQ(1, PendingAfterEnumeration(1, 0));
    EXPECT_EQ(0, PendingAfterEnumeration(0, 1));
    EXPECT_EQ(0, PendingAfterEnumeration(0, 0));

    HWND host = Handle(0x10);
    const struct {
        HWND host, foreground;
        bool raise;
    } cases[] = {
        {host, Handle(0x20), true},
        {host, nullptr, true},
        {host, host, false},
        {nullptr, Handle(0x20), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "host " << c.host << ", foreground " << c.foreground);
        EXPECT_EQ(c.raise, HostNeedsRaise(c.host, c.foreground));
    }
}

// A restoration due on the next tick, and one whose first attempt (at tick
// count 1000, with `front` in the foreground) the host window did not answer.
TEST(PendingFocus, DueIsAttemptedAndWaitingIsRaisedWhenAnsweredOrDroppedWhenTheUserMovesOn) {
    HWND host = Handle(0x10);
    HWND front = Handle(0x20);
    HWND other = Handle(0x30);
    HWND newHost = Handle(0x40);
    // The wait began at tick 1000, with front in the foreground.
    const FocusWait wait = {host, front, 1000};
    using Step = PendingFocusStep;
    const struct {
        const char* name;
        int pending;
        HWND host, foreground;
        DWORD now;
        bool answered;
        Step step;
    } cases[] = {
        {"due: attempted", FOCUS_DUE, host, front, 1000, false, Step::Attempt},
        {"due, no foreground: attempted", FOCUS_DUE, host, nullptr, 1000, false, Step::Attempt},
        {"due, the host in front: nothing to do", FOCUS_DUE, host, host, 1000, false, Step::Finish},
        {"due, no host: nothing to do", FOCUS_DUE, nullptr, front, 1000, false, Step::Finish},
        {"waiting, no answer yet", FOCUS_WAITING, host, front, 1125, false, Step::Wait},
        {"waiting, answered", FOCUS_WAITING, host, front, 9000, true, Step::Raise},
        {"waiting, answered, no foreground now", FOCUS_WAITING, host, nullptr, 9000, true, Step::Raise},
        {"waiting, no foreground now, no answer", FOCUS_WAITING, host, nullptr, 9000, false, Step::Wait},
        {"waiting, the foreground moved", FOCUS_WAITING, host, other, 1250, false, Step::Drop},
        {"waiting, the foreground moved, answered", FOCUS_WAITING, host, other, 1250, true, Step::Drop},
        {"waiting, the host came to the front", FOCUS_WAITING, host, host, 1250, false, Step::Finish},
        {"waiting, 1 ms short of the limit", FOCUS_WAITING, host, front, 1000 + FOCUS_WAIT_LIMIT_MS - 1, false,
         Step::Wait},
        {"waiting, at the limit", FOCUS_WAITING, host, front, 1000 + FOCUS_WAIT_LIMIT_MS, false, Step::Drop},
        {"waiting, at the limit, answered", FOCUS_WAITING, host, front, 1000 + FOCUS_WAIT_LIMIT_MS, true, Step::Drop},
        {"waiting, another host window now: attempted", FOCUS_WAITING, newHost, front, 1500, false, Step::Attempt},
        {"waiting, no host window now", FOCUS_WAITING, nullptr, front, 1500, false, Step::Finish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PendingFocusFacts facts = {c.pending, c.host, c.foreground, c.now, c.answered};
        EXPECT_EQ(static_cast<int>(c.step), static_cast<int>(NextPendingFocusStep(facts, wait)));
    }
}

TEST(PendingFocus, TheLimitCountsAcrossTheTickCountsWrap) {
    // The wait starts 0x1000 ms before the DWORD tick count wraps to zero, so the check below
    // falls after the wrap.
    const FocusWait wait = {Handle(0x10), Handle(0x20), 0xFFFFF000u};
    PendingFocusFacts facts = {FOCUS_WAITING, Handle(0x10), Handle(0x20), 0x00000100u, false};  // 0x1100 ms later
    EXPECT_EQ(static_cast<int>(PendingFocusStep::Wait), static_cast<int>(NextPendingFocusStep(facts, wait)));
    // The sum wraps as a DWORD, and the unsigned difference is then exactly the limit, so the wait
    // drops.
    facts.Now = 0xFFFFF000u + FOCUS_WAIT_LIMIT_MS;
    EXPECT_EQ(static_cast<int>(PendingFocusStep::Drop), static_cast<int>(NextPendingFocusStep(facts, wait)));
    EXPECT_EQ(30000u, FOCUS_WAIT_LIMIT_MS);
}

TEST(PendingFocus, AWaitStartsAtTheFirstUnansweredAttemptAndKeepsItsStart) {
    HWND host = Handle(0x10);
    HWND front = Handle(0x20);
    const FocusWait none = {};
    // From a due restoration, the wait records the host, the foreground, and the time of the
    // unanswered attempt.
    const FocusWait started = WaitAfterUnansweredAttempt(FOCUS_DUE, none, host, front, 1000);
    EXPECT_EQ(host, started.Window);
    EXPECT_EQ(front, started.Foreground);
    EXPECT_EQ(1000u, started.Since);

    // The host window changed while waiting, and the new one does not answer either.
    const FocusWait moved = WaitAfterUnansweredAttempt(FOCUS_WAITING, started, Handle(0x40), nullptr, 5000);
    // Window follows the new host, but the first foreground and the start 1000 are kept, so the
    // limit still counts from the first attempt.
    EXPECT_EQ(Handle(0x40), moved.Window);
    EXPECT_EQ(front, moved.Foreground);
    EXPECT_EQ(1000u, moved.Since);
}

TEST(PendingFocus, OnlyAWaitingRestorationThatRaisesNothingLetsTheTickGoOn) {
    using Step = PendingFocusStep;
    // A due restoration ends the tick whatever its step. A waiting one ends it only when it
    // attempts or raises.
    for (Step step : {Step::Finish, Step::Attempt, Step::Raise, Step::Wait, Step::Drop}) {
        SCOPED_TRACE(static_cast<int>(step));
        EXPECT_TRUE(RestorationEndsTick(FOCUS_DUE, step));
        EXPECT_EQ(step == Step::Attempt || step == Step::Raise, RestorationEndsTick(FOCUS_WAITING, step));
    }
}

TEST(PendingFocus, ANewPopupCancelsAWaitingRestorationToo) {
    // A new popup cancels a waiting restoration as well as a due one. With no new popup,
    // FOCUS_WAITING is kept.
    EXPECT_EQ(FOCUS_NONE, PendingAfterEnumeration(FOCUS_WAITING, 1));
    EXPECT_EQ(FOCUS_WAITING, PendingAfterEnumeration(FOCUS_WAITING, 0));
}

TEST(NextRefreshCounter, ComesBackToZeroEveryTicksCounts) {
    // For each period the counter reaches zero only on multiples of ticks, three times in 3*ticks
    // steps. For example, with ticks 4 it reaches zero at 4, 8 and 12.
    for (int ticks : {3, 4, 24, 300}) {
        SCOPED_TRACE(ticks);
        int counter = 0;
        int zeros = 0;
        for (int tick = 1; tick <= 3 * ticks; ++tick) {
            counter = NextRefreshCounter(counter, ticks);
            if (counter == 0) {
                ++zeros;
                EXPECT_EQ(0, tick % ticks);
            }
        }
        EXPECT_EQ(3, zeros);
    }
    EXPECT_EQ(0, NextRefreshCounter(5, 0));  // never loaded: no division by zero
}

}  // namespace
