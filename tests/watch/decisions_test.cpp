#include <gtest/gtest.h>

#include "watch/decisions.h"

namespace {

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
    for (int i = 0; i < POPUP_SLOTS; ++i) ASSERT_EQ(i, RecordPopup(list, Handle(0x100 + i)));
    EXPECT_EQ(-1, RecordPopup(list, Handle(0x999)));
    EXPECT_EQ(-1, FindPopupSlot(list, Handle(0x999)));
    EXPECT_EQ(31, FindPopupSlot(list, Handle(0x100 + 31)));

    list[5] = nullptr;
    list[9] = nullptr;
    EXPECT_EQ(5, RecordPopup(list, Handle(0x999)));
    EXPECT_EQ(5, FindPopupSlot(list, Handle(0x999)));
    EXPECT_EQ(9, RecordPopup(list, Handle(0x998)));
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

TEST(NextRefreshCounter, ComesBackToZeroEveryTicksCounts) {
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
