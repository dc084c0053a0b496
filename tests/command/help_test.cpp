/*
 * Tests the help hooks. HelpTextFor picks a text by name, in any case, for the command and for
 * each variable. Help shows that text in a message box owned by the current foreground window and
 * returns 1, or returns 0 and shows nothing for other names. Usage copies only the command
 * synopsis into the host's buffer. BoxCloser watches this thread for boxes, closes them and
 * reports through Finish what it saw. The fixture gives each test a foreground owner window and
 * checks that PluginState is byte-for-byte unchanged afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "box_closer.h"
#include "command/help.h"
#include "frame/base/plugin_state.h"
#include "expected_texts.h"
#include "support/capture.h"
#include "support/pump.h"

namespace {

const wchar_t* const COMMAND_HELP = EXPECTED_HELP_TEXT;

const wchar_t* const USAGE = EXPECTED_USAGE_TEXT;

// Each variable's text must match exactly, including the two blanks before the first line break.
const wchar_t* const CONEMU_HELP =
    L"%_CONEMU\n\nReturns a nonzero value if TCC is running in a ConEmu tab,  \nor 0 if ConEmu is not detected.\n";
const wchar_t* const CONSOLE2_HELP =
    L"%_CONSOLE2\n\nReturns a nonzero value if TCC is running in a Console2 tab,  \nor 0 if Console2 was not "
    L"detected.\n";
const wchar_t* const TCMDTAB_HELP =
    L"%_TCMDTAB\n\nReturns a nonzero value if TCC is running in a Take Command tab,  \nor 0 if Take Command is not "
    L"detected.\n";
const wchar_t* const TERMINAL_HELP =
    L"%_TERMINAL\n\nReturns a nonzero value if TCC is running in another pseudo-console terminal,  \nor 0 if none is "
    L"detected.\n";
const wchar_t* const WINTERM_HELP =
    L"%_WINTERM\n\nReturns a nonzero value if TCC is running in Windows Terminal,  \nor 0 if Windows Terminal is not "
    L"detected.\n";

struct HelpCase {
    const wchar_t* name;
    const wchar_t* text;
};

const HelpCase HELP_CASES[] = {
    {L"skylatch", COMMAND_HELP},   {L"SKYLATCH", COMMAND_HELP},   {L"Skylatch", COMMAND_HELP},
    {L"_conemu", CONEMU_HELP},     {L"_Console2", CONSOLE2_HELP}, {L"_TCMDTAB", TCMDTAB_HELP},
    {L"_WINTERM", WINTERM_HELP},   {L"_winterm", WINTERM_HELP},   {L"_terminal", TERMINAL_HELP},
    {L"_Terminal", TERMINAL_HELP},
};

// Near misses that must not match: a leading %, a trailing blank, a missing or extra character, a
// non-ASCII letter, another word, and a mere prefix of a known name.
const wchar_t* const NOT_OURS[] = {L"%_winterm", L"",     L"skylatch ",      L"skylatc",    L"_terminal ",
                                   L"_winterm2", L"help", L"SKYLAT\u0130CH", L"%_TERMINAL", L"_term"};

TEST(HelpText, SelectsTheTextByNameInAnyCase) {
    for (const HelpCase& c : HELP_CASES) {
        SCOPED_TRACE(Narrow(c.name));
        ASSERT_NE(nullptr, HelpTextFor(c.name));
        EXPECT_EQ(std::wstring(c.text), HelpTextFor(c.name));
    }
    for (const wchar_t* name : NOT_OURS) EXPECT_EQ(nullptr, HelpTextFor(name)) << Narrow(name);
    EXPECT_EQ(nullptr, HelpTextFor(nullptr));
    EXPECT_STREQ(L"Skylatch Plugin Help", HelpCaption);
}

class HelpBoxTest : public testing::Test {
protected:
    void SetUp() override {
        // A visible top-level window is made foreground, and messages are pumped for up to 2000 ms
        // until GetForegroundWindow reports it, so that the box has a known owner.
        owner_ = CreateWindowExW(0, L"STATIC", L"help owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, owner_);
        SetForegroundWindow(owner_);
        PumpUntil([this] { return GetForegroundWindow() == owner_; }, 2000);
        // A byte snapshot of State taken here is compared in TearDown, so showing help must never
        // write plugin state.
        memcpy(&before_, &State, sizeof State);
    }
    void TearDown() override {
        EXPECT_EQ(0, memcmp(&before_, &State, sizeof State)) << "PluginState changed";
        DestroyWindow(owner_);
    }

    HWND owner_ = nullptr;
    PluginState before_;
};

// Under Wine each box takes about two seconds to go away (the X11 driver
// waits for the unmapped window), so the box is checked for a few names and
// the text choice for all of them above.
TEST_F(HelpBoxTest, ShowsTheTextInABoxOwnedByTheForegroundWindow) {
    const HelpCase cases[] = {{L"SKYLATCH", COMMAND_HELP},
                              {L"_winterm", WINTERM_HELP},
                              {L"_Console2", CONSOLE2_HELP},
                              {L"_TERMINAL", TERMINAL_HELP}};
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        // The foreground is set again on each pass. The box owner is then checked against
        // whichever window is actually in the foreground when Help is called.
        SetForegroundWindow(owner_);
        PumpUntil([this] { return GetForegroundWindow() == owner_; }, 2000);
        HWND foreground = GetForegroundWindow();
        // The closer is in place before Help is called, so the box can be seen and closed while
        // Help waits on it.
        BoxCloser closer(GetCurrentThreadId(), 10000);
        std::wstring name = c.name;
        // Help takes a mutable pointer, hence the copy into a std::wstring.
        EXPECT_EQ(1, Help(&name[0]));
        const std::vector<SeenBox>& seen = closer.Finish();
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(L"Skylatch Plugin Help", seen[0].caption);
        EXPECT_EQ(std::wstring(c.text), seen[0].text);
        EXPECT_TRUE(OwnedBy(seen[0], foreground)) << "owner " << seen[0].owner << ", foreground " << foreground;
    }
}

TEST_F(HelpBoxTest, OtherNamesShowNothing) {
    BoxCloser closer(GetCurrentThreadId(), 10000);
    for (const wchar_t* name : NOT_OURS) {
        std::wstring text = name;
        EXPECT_EQ(0, Help(&text[0])) << Narrow(name);
    }
    EXPECT_EQ(0, Help(nullptr));
    // No box at all may appear for any of the other names, and none for a null name.
    EXPECT_TRUE(closer.Finish().empty());
}

// A foreground window that is gone by the time the box opens: the help is
// shown all the same, with no owner.
TEST_F(HelpBoxTest, ShownWithoutOwnerWhenTheOwnerIsGone) {
    HWND gone =
        CreateWindowExW(0, L"STATIC", L"gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, gone);
    DestroyWindow(gone);
    BoxCloser closer(GetCurrentThreadId(), 10000);
    // Passing a window handle that no longer exists still shows the text, and the box is recorded
    // with a null owner.
    ShowHelpBox(gone, WINTERM_HELP);
    const std::vector<SeenBox>& seen = closer.Finish();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(std::wstring(WINTERM_HELP), seen[0].text);
    EXPECT_EQ(nullptr, seen[0].owner);
}

// The owner destroyed while the box is open takes the box with it, and the
// box's result then looks like a box that never opened: one Help call still
// shows one box, and counts as handled.
TEST_F(HelpBoxTest, OwnerDestroyedWhileTheBoxIsOpenShowsNoSecondBox) {
    HWND doomed = CreateWindowExW(0, L"STATIC", L"doomed owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150, 150, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, doomed);
    SetForegroundWindow(doomed);
    ASSERT_TRUE(PumpUntil([doomed] { return GetForegroundWindow() == doomed; }, 2000))
        << "foreground " << GetForegroundWindow() << ", wanted " << doomed;

    BoxCloser closer(GetCurrentThreadId(), 10000, true);
    std::wstring name = L"_conemu";
    EXPECT_EQ(1, Help(&name[0]));
    const std::vector<SeenBox>& seen = closer.Finish();

    // The owner window is gone, yet exactly one box was recorded and Help still returned 1.
    EXPECT_FALSE(IsWindow(doomed)) << "the owner was not destroyed";
    ASSERT_EQ(1u, seen.size()) << "boxes shown by one Help call";
    EXPECT_EQ(doomed, seen[0].owner);
    EXPECT_EQ(std::wstring(CONEMU_HELP), seen[0].text);
}

TEST(Usage, FillsTheBufferWithTheCommandSynopsisOnly) {
    PluginState before;
    memcpy(&before, &State, sizeof State);
    // USAGE is 360 characters, so the terminator lands at index 360 and every guard character from
    // index 361 on must still be '#'. The buffer is 1100 characters, longer than the host's 1024.
    EXPECT_EQ(360u, wcslen(USAGE));
    for (const wchar_t* name : {L"skylatch", L"SKYLATCH", L"SkyLatch"}) {
        SCOPED_TRACE(Narrow(name));
        std::vector<wchar_t> buffer(1100, L'#');
        std::wstring text = name;
        EXPECT_EQ(1, Usage(&text[0], buffer.data()));
        EXPECT_EQ(std::wstring(USAGE), buffer.data());
        EXPECT_EQ(std::wstring(UsageText()), USAGE);
        // Nothing after the terminator is touched, up to the host's 1024
        // characters and beyond.
        const std::wstring after(buffer.data() + 361, buffer.size() - 361);
        EXPECT_EQ(std::wstring::npos, after.find_first_not_of(L'#'))
            << "character " << 361 + after.find_first_not_of(L'#') << " changed to "
            << static_cast<int>(after[after.find_first_not_of(L'#')]) << "; "
            << std::count(after.begin(), after.end(), L'#') << " of " << after.size() << " guards left";
    }
    // Names other than the command, including the variables that do have help texts, return 0 and
    // leave every guard in the buffer untouched.
    for (const wchar_t* name : {L"_conemu", L"_winterm", L"_terminal", L"skylatch ", L"", L"usage"}) {
        SCOPED_TRACE(Narrow(name));
        std::vector<wchar_t> buffer(1024, L'#');
        std::wstring text = name;
        EXPECT_EQ(0, Usage(&text[0], buffer.data()));
        EXPECT_EQ(std::vector<wchar_t>(1024, L'#'), buffer);
    }
    // A null name returns 0 and leaves the buffer as it was; a null buffer with a valid name also
    // returns 0.
    wchar_t buffer[4] = L"ab";
    EXPECT_EQ(0, Usage(nullptr, buffer));
    EXPECT_STREQ(L"ab", buffer);
    std::wstring name = L"skylatch";
    EXPECT_EQ(0, Usage(&name[0], nullptr));
    EXPECT_EQ(0, memcmp(&before, &State, sizeof State));
}

}  // namespace
