// The host searches' decisions over plain data: the bounded walk up the
// process tree for Console2, the console-list match for Take Command, the
// ancestor match for Windows Terminal, the ConEmu check command and the
// variables' value texts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "detect/matches.h"

namespace {

// ---- Console2: the walk up the process tree ----

std::map<int, int> Parents;  // an id missing here has parent -1
int ParentCalls = 0;

int __stdcall FakeParent(int id) {
    ++ParentCalls;
    auto found = Parents.find(id);
    return found == Parents.end() ? -1 : found->second;
}

struct WalkResult {
    int slot;
    DWORD child;
};

WalkResult WalkFrom(DWORD self, const std::vector<DWORD>& slotIds) {
    ParentCalls = 0;
    DWORD child = 0xFFFF;
    std::vector<DWORD> slots(CANDIDATE_SLOTS, 0);
    std::copy(slotIds.begin(), slotIds.end(), slots.begin());
    int slot = FindAncestorSlot(self, FakeParent, slots.data(), CANDIDATE_SLOTS, &child);
    return {slot, slot < 0 ? 0 : child};
}

TEST(Console2Walk, FindsTheNearestAncestorThatOwnsACandidate) {
    // 100 (self) <- 200 <- 300 <- 400 <- 0
    Parents = {{100, 200}, {200, 300}, {300, 400}, {400, 0}};
    struct Case {
        const char* what;
        std::vector<DWORD> slotIds;
        int slot;
        DWORD child;
    };
    const Case cases[] = {
        {"direct parent", {200}, 0, 100},
        {"two levels up", {999, 300}, 1, 200},
        {"nearest ancestor wins over a lower slot", {400, 300}, 1, 200},
        {"lowest slot among one process's windows", {555, 300, 300}, 1, 200},
        {"not an ancestor", {999, 555}, -1, 0},
        {"self is no candidate of its own", {100}, -1, 0},
        {"no candidates", {}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WalkResult result = WalkFrom(100, c.slotIds);
        EXPECT_EQ(c.slot, result.slot);
        EXPECT_EQ(c.child, result.child);
    }
}

TEST(Console2Walk, EndsAtMinusOneZeroOrAnOwnParent) {
    for (int first : {-1, 0, 100}) {
        SCOPED_TRACE(first);
        Parents = {{100, first}};
        EXPECT_EQ(-1, WalkFrom(100, {static_cast<DWORD>(first), 100}).slot);
        EXPECT_EQ(1, ParentCalls);
    }
    // The same higher up: 300 names itself as its parent.
    Parents = {{100, 200}, {200, 300}, {300, 300}};
    EXPECT_EQ(-1, WalkFrom(100, {999}).slot);
    EXPECT_EQ(3, ParentCalls);
}

TEST(Console2Walk, LoopingParentIdsEndTheWalk) {
    // Reused ids: 100 <- 200 <- 300 <- 200 <- 300 ...
    Parents = {{100, 200}, {200, 300}, {300, 200}};
    EXPECT_EQ(-1, WalkFrom(100, {999}).slot);
    EXPECT_LE(ParentCalls, 4);

    // Back to self.
    Parents = {{100, 200}, {200, 300}, {300, 100}};
    EXPECT_EQ(-1, WalkFrom(100, {999}).slot);
    EXPECT_LE(ParentCalls, 4);

    // A candidate inside the loop is still found before the loop closes.
    Parents = {{100, 200}, {200, 300}, {300, 200}};
    WalkResult found = WalkFrom(100, {300});
    EXPECT_EQ(0, found.slot);
    EXPECT_EQ(200u, found.child);
}

TEST(Console2Walk, AnEndlessChainOfNewIdsIsCutOff) {
    // Every id has a new, larger parent: no loop to see, only the step limit.
    Parents.clear();
    for (int id = 1; id <= 10 * MAX_ANCESTOR_WALK; ++id) Parents[id] = id + 1;
    EXPECT_EQ(-1, WalkFrom(1, {999999}).slot);
    EXPECT_LE(ParentCalls, MAX_ANCESTOR_WALK + 1);
}

TEST(Console2Walk, TheProcessBelowMustOwnTheConsoleUnlessItIsSelf) {
    const struct {
        const char* what;
        DWORD child, consoleOwner;
        bool hosts;
    } cases[] = {
        {"direct parent: the console's owner is not asked", 100, 0, true},
        {"direct parent, another console owner", 100, 777, true},
        {"two levels up, the process between owns the console window", 200, 200, true},
        {"two levels up, another console owner", 200, 777, false},
        {"two levels up, no console window", 200, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.hosts, Console2Hosts(100, c.child, c.consoleOwner));
    }
}

// ---- Take Command: the console list decides ----

TEST(TakeCommandMatch, EarliestAttachedProcessThenLowestSlot) {
    struct Case {
        const char* what;
        std::vector<DWORD> attached;
        std::vector<DWORD> slotIds;
        int slot;
    };
    const Case cases[] = {
        {"one attached owner", {10, 20}, {30, 20}, 1},
        {"console order beats slot order", {10, 20}, {20, 10}, 1},
        {"lowest slot of the earliest process", {10}, {30, 10, 10}, 1},
        {"no owner attached", {10, 20}, {30, 40}, -1},
        {"zero ids never match the empty slots", {0, 0}, {30}, -1},
        {"empty list", {}, {30}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DWORD> slots(CANDIDATE_SLOTS, 0);
        std::copy(c.slotIds.begin(), c.slotIds.end(), slots.begin());
        EXPECT_EQ(c.slot, FindAttachedSlot(c.attached.data(), static_cast<int>(c.attached.size()), slots.data(),
                                           CANDIDATE_SLOTS));
    }
}

// ---- Windows Terminal: an ancestor owns the window ----

TEST(WinTermMatch, FirstWindowWhoseOwnerIsInTheAncestorList) {
    HWND windows[4] = {reinterpret_cast<HWND>(0x10), reinterpret_cast<HWND>(0x20), reinterpret_cast<HWND>(0x30),
                       reinterpret_cast<HWND>(0x40)};
    DWORD owners[4] = {0, 555, 300, 100};
    WindowClassSearch search = {L"CASCADIA_HOSTING_WINDOW_CLASS", 4, 4, windows, owners};
    const DWORD ancestors[] = {100, 200, 300};
    // 0x30 (an ancestor's) comes before 0x40 (this process's own) in the search.
    EXPECT_EQ(windows[2], FirstWindowOwnedBy(search, ancestors, 3));
    // Entry 0 of the list is this process itself and counts.
    EXPECT_EQ(windows[3], FirstWindowOwnedBy(search, ancestors, 1));
    const DWORD strangers[] = {777, 0};
    EXPECT_EQ(nullptr, FirstWindowOwnedBy(search, strangers, 2));  // an owner of 0 never matches
    search.Count = 2;
    EXPECT_EQ(nullptr, FirstWindowOwnedBy(search, ancestors, 3));
    EXPECT_EQ(nullptr, FirstWindowOwnedBy(search, nullptr, 0));
}

// ---- ConEmu: the check command ----

TEST(ConEmuCheck, QuotesThePathAndSendsOutputToNul) {
    wchar_t command[64];
    ASSERT_TRUE(FormatConEmuCheck(L"C:\\ConEmu\\ConEmuC64.exe", command, 64)) << "wrote \"" << command << "\"";
    EXPECT_STREQ(L"\"C:\\ConEmu\\ConEmuC64.exe\" /GUIMACRO IsConEmu > nul:", command);

    // Exactly enough room, and one character less.
    const size_t needed = wcslen(L"\"C:\\x\" /GUIMACRO IsConEmu > nul:") + 1;
    EXPECT_TRUE(FormatConEmuCheck(L"C:\\x", command, needed)) << "wrote \"" << command << "\"";
    EXPECT_FALSE(FormatConEmuCheck(L"C:\\x", command, needed - 1)) << "wrote \"" << command << "\"";
    EXPECT_STREQ(L"", command);

    // A path of the full module-path room is not cut short.
    std::wstring longPath = L"C:\\" + std::wstring(16000, L'p') + L"\\ConEmuC.exe";
    std::vector<wchar_t> big(16384 + 32);
    ASSERT_TRUE(FormatConEmuCheck(longPath.c_str(), big.data(), big.size()))
        << "wrote " << wcslen(big.data()) << " characters";
    EXPECT_EQ(L"\"" + longPath + L"\" /GUIMACRO IsConEmu > nul:", std::wstring(big.data()));
}

// ---- The variables' value texts ----

TEST(VariableValues, ZeroOrTheHandleAsTenCharacters) {
    struct Case {
        UINT_PTR handle;
        bool upper;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, false, L"0"},
        {0, true, L"0"},
        {0x1, false, L"0x00000001"},
        {0x2004a, false, L"0x0002004a"},
        {0x2004a, true, L"0x0002004A"},  // the prefix stays lower case
        {0xabcdef12, false, L"0xabcdef12"},
        {0xabcdef12, true, L"0xABCDEF12"},
        {0xffffffff, false, L"0xffffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        wchar_t buffer[16];
        wmemset(buffer, L'#', 16);
        FormatWindowValue(buffer, reinterpret_cast<HWND>(c.handle), c.upper);
        EXPECT_STREQ(c.text, buffer);
    }
}

// A handle value read as 32 bits (from "ConEmuHWND") becomes a handle the way
// Windows passes window handles between widths, and the variables write it
// back as the same ten characters: a 32-bit terminal's handle names the same
// window in a 64-bit TCC.
TEST(VariableValues, HandleValuesSignExtendAndReadBackUnchanged) {
    struct Case {
        DWORD value;
        UINT_PTR handle;  // what this build's handle holds
        const wchar_t* text;
    };
    const bool wide = sizeof(void*) == 8;
    const Case cases[] = {
        {0x1, 0x1, L"0x00000001"},
        {0x2004a, 0x2004a, L"0x0002004a"},
        {0x7fffffff, 0x7fffffff, L"0x7fffffff"},
        {0x80000000, wide ? static_cast<UINT_PTR>(0xffffffff80000000ull) : 0x80000000, L"0x80000000"},
        {0xabcdef12, wide ? static_cast<UINT_PTR>(0xffffffffabcdef12ull) : 0xabcdef12, L"0xabcdef12"},
        {0xffffffff, wide ? static_cast<UINT_PTR>(0xffffffffffffffffull) : 0xffffffff, L"0xffffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HWND window = WindowFromHandleValue(c.value);
        EXPECT_EQ(c.handle, reinterpret_cast<UINT_PTR>(window));
        wchar_t buffer[16];
        FormatWindowValue(buffer, window, false);
        EXPECT_STREQ(c.text, buffer);
    }
}

}  // namespace
