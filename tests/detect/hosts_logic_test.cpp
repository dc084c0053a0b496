// The host searches' decisions over plain data: the bounded walk up the
// process tree for Console2, the console-list match for Take Command, the
// ancestor match for Windows Terminal, the choice of any other
// pseudo-console terminal's window, the ConEmu check command and the
// variables' value texts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "detect/pure/matches.h"
#include "detect/pure/names.h"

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

// ---- Any other pseudo-console terminal: the root owner, then the walk ----

// A top-level window of a case; a "CASCADIA_HOSTING_WINDOW_CLASS" window is
// also one of Windows Terminal's candidates.
struct Win {
    UINT_PTR handle;
    DWORD process;
    bool visible = true;
    bool owned = false;
    bool tool = false;
    bool cascadia = false;
};

Win Hidden(Win w) {
    w.visible = false;
    return w;
}
Win Owned(Win w) {
    w.owned = true;
    return w;
}
Win Tool(Win w) {
    w.tool = true;
    return w;
}
Win Cascadia(Win w) {
    w.cascadia = true;
    return w;
}

HWND H(UINT_PTR handle) { return reinterpret_cast<HWND>(handle); }

// This process 100 runs in a pseudo console whose window is 0x99; its
// parent is 200, then 300, 400 and 500.
const DWORD CHAIN[] = {100, 200, 300, 400, 500};
const HWND CONSOLE = H(0x99);

// One case: what the search reads, and what the load makes of it.
struct Scene {
    std::string what;
    std::vector<Win> windows;
    HWND rootOwner = CONSOLE;  // no owner: the console window is its own root owner
    bool rootTopLevel = true;
    bool rootVisible = true;
    DWORD shell = 0;
    HWND foreground = nullptr;
    HWND previous = nullptr;
    std::wstring consoleClass = L"PseudoConsoleWindow";
    HWND winTerm = nullptr;   // expected WinTermWindow
    HWND terminal = nullptr;  // expected TerminalWindow

    Scene Root(UINT_PTR window, bool topLevel = true, bool visible = true) const {
        Scene s = *this;
        s.rootOwner = H(window), s.rootTopLevel = topLevel, s.rootVisible = visible;
        return s;
    }
    Scene Shell(DWORD process) const { return Set(&Scene::shell, process); }
    Scene Foreground(UINT_PTR window) const { return Set(&Scene::foreground, H(window)); }
    Scene Previous(UINT_PTR window) const { return Set(&Scene::previous, H(window)); }
    Scene Class(const wchar_t* name) const { return Set(&Scene::consoleClass, std::wstring(name)); }
    Scene WinTerm(UINT_PTR window) const { return Set(&Scene::winTerm, H(window)); }

private:
    template <typename T>
    Scene Set(T Scene::*field, T value) const {
        Scene s = *this;
        s.*field = value;
        return s;
    }
};

Scene Case(const char* what, std::vector<Win> windows, UINT_PTR terminal) {
    Scene s;
    s.what = what;
    s.windows = std::move(windows);
    s.terminal = H(terminal);
    return s;
}

struct Outcome {
    HWND winTerm;
    HWND terminal;
};

// As the load decides: nothing unless the console window is a pseudo
// console's; Windows Terminal's rule over its candidates first, and the
// terminal search only when that found nothing.
Outcome Decide(const Scene& scene) {
    if (!IsPseudoConsoleClass(scene.consoleClass.c_str())) return {nullptr, nullptr};
    std::vector<TopLevelWindow> records;
    std::vector<HWND> candidates;
    std::vector<DWORD> owners;
    for (const Win& w : scene.windows) {
        records.push_back({H(w.handle), w.process, w.visible, w.owned, w.tool});
        if (w.cascadia) candidates.push_back(H(w.handle)), owners.push_back(w.process);
    }
    WindowClassSearch search = {L"CASCADIA_HOSTING_WINDOW_CLASS", static_cast<UINT>(candidates.size()),
                                static_cast<UINT>(candidates.size()), candidates.data(), owners.data()};
    const HWND winTerm = FirstWindowOwnedBy(search, CHAIN, 5);
    if (winTerm) return {winTerm, nullptr};
    TerminalFacts facts = {CONSOLE,
                           scene.rootOwner,
                           scene.rootTopLevel,
                           scene.rootVisible,
                           CHAIN,
                           5,
                           scene.shell,
                           scene.foreground,
                           scene.previous,
                           records.data(),
                           static_cast<int>(records.size())};
    return {nullptr, ChooseTerminalWindow(facts)};
}

TEST(TerminalSearch, TheRootOwnerThenTheNearestAncestorWithAWindow) {
    // 0x7xx: a stranger's windows (process 777); 0x2xx: the parent's;
    // 0x3xx: the grandparent's; 0x4xx: the great-grandparent's; 0x1xx: this
    // process's own.
    const std::vector<Win> terminalAbove = {{0x701, 777}, {0x301, 300}, {0x401, 400}};
    const Scene cases[] = {
        // Rule (a).
        Case("a visible root owner wins", terminalAbove, 0x701).Root(0x701),
        Case("a visible root owner wins over the parent's window", {{0x201, 200}, {0x701, 777}}, 0x701).Root(0x701),
        Case("a root owner that is the pseudo window itself is passed over", terminalAbove, 0x301).Root(0x99),
        Case("a hidden root owner is passed over", terminalAbove, 0x301).Root(0x701, true, false),
        Case("a root owner that is no top-level window is passed over", terminalAbove, 0x301).Root(0x701, false),
        Case("no root owner: the walk", terminalAbove, 0x301).Root(0),
        Case("a Windows Terminal root owner of a process that is no ancestor comes here",
             {Cascadia({0x701, 777}), {0x301, 300}}, 0x701)
            .Root(0x701),
        // Rule (b): the walk.
        Case("the parent's window wins over the grandparent's", {{0x301, 300}, {0x201, 200}}, 0x201),
        Case("a helper between TCC and the terminal (no windows) is passed over", terminalAbove, 0x301),
        Case("the shell's process ends the walk with nothing", {{0x301, 300}, {0x401, 400}}, 0).Shell(300),
        Case("the shell's process as the parent ends it before the terminal above", {{0x301, 300}}, 0).Shell(200),
        Case("the shell's process above the terminal changes nothing", {{0x301, 300}}, 0x301).Shell(400),
        Case("a shell process of 0 stops nothing", {{0x301, 300}}, 0x301).Shell(0),
        Case("a non-shell launcher with no owner set is taken (the documented limit)", {{0x201, 200}, {0x301, 300}},
             0x201)
            .Shell(400),
        Case("several windows of the terminal: the first", {{0x301, 300}, {0x302, 300}, {0x303, 300}}, 0x301),
        Case("several windows of the terminal: the foreground one", {{0x301, 300}, {0x302, 300}}, 0x302)
            .Foreground(0x302),
        Case("a foreground window of another process does not count", {{0x301, 300}, {0x701, 777}}, 0x301)
            .Foreground(0x701),
        Case("a foreground window of a higher ancestor does not count", {{0x301, 300}, {0x401, 400}}, 0x301)
            .Foreground(0x401),
        Case("the last-found window beats the foreground one", {{0x301, 300}, {0x302, 300}, {0x303, 300}}, 0x303)
            .Foreground(0x302)
            .Previous(0x303),
        Case("a last-found window that is hidden now is passed over",
             {{0x301, 300}, Hidden({0x302, 300}), {0x303, 300}}, 0x303)
            .Foreground(0x303)
            .Previous(0x302),
        Case("a last-found window of another process is passed over", {{0x301, 300}, {0x401, 400}}, 0x301)
            .Previous(0x401),
        Case("invisible, owned and tool windows are skipped",
             {Hidden({0x301, 300}), Owned({0x302, 300}), Tool({0x303, 300}), {0x304, 300}}, 0x304),
        Case("a process with only such windows is passed over",
             {Hidden({0x301, 300}), Owned({0x302, 300}), Tool({0x303, 300}), {0x401, 400}}, 0x401),
        Case("an owned dialog in the foreground does not win", {{0x301, 300}, Owned({0x302, 300})}, 0x301)
            .Foreground(0x302),
        Case("a tool window in the foreground does not win", {{0x301, 300}, Tool({0x302, 300})}, 0x301)
            .Foreground(0x302),
        Case("a window of this process is skipped", {{0x101, 100}, {0x301, 300}}, 0x301).Foreground(0x101),
        Case("only this process's windows: nothing", {{0x101, 100}}, 0),
        Case("no windows at all: nothing", {}, 0),
        Case("windows of strangers only: nothing", {{0x701, 777}, {0x702, 778}}, 0).Foreground(0x701),
        // What the load makes of it.
        Case("a Windows Terminal window of an ancestor goes to Windows Terminal, not here",
             {Cascadia({0x301, 300}), {0x201, 200}}, 0)
            .WinTerm(0x301),
        Case("a Windows Terminal window of a stranger leaves the walk to this search",
             {Cascadia({0x701, 777}), {0x301, 300}}, 0x301),
        Case("a console window of another class gives nothing", terminalAbove, 0)
            .Class(L"WineConsoleClass")
            .Root(0x701),
        Case("the console window's class is compared without case", terminalAbove, 0x301).Class(L"pseudoconsolewindow"),
    };
    for (const Scene& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = Decide(c);
        EXPECT_EQ(c.winTerm, outcome.winTerm);
        EXPECT_EQ(c.terminal, outcome.terminal);
    }
}

TEST(TerminalSearch, TheRulesOneByOne) {
    TopLevelWindow window = {H(0x301), 300, true, false, false};
    EXPECT_TRUE(IsTerminalCandidate(window, 100));
    EXPECT_FALSE(IsTerminalCandidate(window, 300)) << "a window of this process";
    window.Window = nullptr;
    EXPECT_FALSE(IsTerminalCandidate(window, 100)) << "no window";

    TerminalFacts facts = {};
    facts.Console = CONSOLE;
    EXPECT_FALSE(RootOwnerIsTerminal(facts)) << "no root owner";
    facts.RootOwner = H(0x701);
    facts.RootOwnerTopLevel = facts.RootOwnerVisible = true;
    EXPECT_TRUE(RootOwnerIsTerminal(facts));
    // Without a chain of at least two ids there is no walk.
    TopLevelWindow parents[] = {{H(0x201), 200, true, false, false}};
    facts.Windows = parents;
    facts.WindowCount = 1;
    facts.Ancestors = CHAIN;
    facts.AncestorCount = 1;
    EXPECT_EQ(nullptr, ChooseAncestorsWindow(facts));
    facts.AncestorCount = 2;
    EXPECT_EQ(H(0x201), ChooseAncestorsWindow(facts));
    facts.Ancestors = nullptr;
    EXPECT_EQ(nullptr, ChooseAncestorsWindow(facts));
    EXPECT_EQ(H(0x701), ChooseTerminalWindow(facts)) << "rule (a) needs no chain";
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
