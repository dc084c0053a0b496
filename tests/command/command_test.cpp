/*
 * Drives the skylatch command with wide-character argument lines and checks three things: its
 * return code, what it writes to standard output and standard error through OutputCapture, and the
 * option values it leaves in the global State. SetUp resets the plugin state and installs
 * DEFAULTS, and a test may then install other options with Set. Run copies the arguments into a
 * writable terminated buffer and clears the capture first, so each check sees only that call's
 * output. Accepted switches return 0, change the options and show them. Rejections return 1,
 * change nothing and write one line after HEADER. Help returns 0 and changes nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command/command.h"
#include "frame/base/plugin_state.h"
#include "expected_texts.h"
#include "support/capture.h"
#include "takecmd/hostkit.h"

namespace {

const wchar_t* const HELP_TEXT = EXPECTED_HELP_TEXT;

// Every error line written to standard error starts with this prefix, so the rejection checks
// compare HEADER plus the case's message with the whole captured error text.
const wchar_t* const HEADER = L"Skylatch plugin: ";

// Holds the four fields of State.Options as plain ints in the order C, F, L, T, so cases can be
// written as brace lists and compared with EXPECT_EQ.
struct Options {
    int alwaysCenter;
    int restoreFocus;
    int console2Only;
    int timerMS;
};

bool operator==(const Options& a, const Options& b) {
    return a.alwaysCenter == b.alwaysCenter && a.restoreFocus == b.restoreFocus && a.console2Only == b.console2Only &&
           a.timerMS == b.timerMS;
}

// Lets gtest print Options in failure messages and in SCOPED_TRACE, labelled with the letters of
// their switches.
std::ostream& operator<<(std::ostream& out, const Options& o) {
    return out << "{C " << o.alwaysCenter << ", F " << o.restoreFocus << ", L " << o.console2Only << ", T " << o.timerMS
               << "}";
}

// Current and Set use the same field order, so Set(o) followed by Current() gives o back.
Options Current() {
    return {State.Options.AlwaysCenter, State.Options.RestoreFocus, State.Options.Console2Only, State.Options.TimerMS};
}

void Set(const Options& o) {
    State.Options.AlwaysCenter = o.alwaysCenter;
    State.Options.RestoreFocus = o.restoreFocus;
    State.Options.Console2Only = o.console2Only;
    State.Options.TimerMS = o.timerMS;
}

// These are the values that /D restores, as the /D cases below show. A TimerMS of 125 is the one
// value whose display has no timer line.
const Options DEFAULTS = {1, 2, 0, 125};
const Options START = {0, 1, 0, 200};  // every option off its default

// The display of options as the command words them, when no /T was given.
std::wstring DisplayOf(const Options& o) {
    // Any alwaysCenter other than 1 or 2 reads "as Needed", any restoreFocus other than 0 or 2
    // reads "Always", and any nonzero console2Only reads "Yes". For example, {-1, 5, -7, 125}
    // shows "as Needed", "Always" and "Yes" with no timer line, because a timer of 125 is passed
    // as 0.
    const wchar_t* center = o.alwaysCenter == 1 ? L"Always" : o.alwaysCenter == 2 ? L"put beside Window" : L"as Needed";
    const wchar_t* focus = o.restoreFocus == 0   ? L"Never"
                           : o.restoreFocus == 2 ? L"Console2 and WinTerm only"
                                                 : L"Always";
    return ExpectedDisplay(center, focus, o.console2Only ? L"Yes" : L"No", o.timerMS == 125 ? 0 : o.timerMS);
}

class CommandTest : public testing::Test {
protected:
    // The plugin state is reset before DEFAULTS are written, so every test starts from the same
    // option values whatever the reset leaves in them.
    void SetUp() override {
        HostSetVariable(L"_batch", L"0");
        ResetPluginState();
        Set(DEFAULTS);
    }
    // Resetting again here keeps option changes made by one test out of the tests that run after
    // it in the same process.
    void TearDown() override { ResetPluginState(); }

    // skylatch takes a mutable wchar_t pointer, so the string is copied into a vector with an
    // explicit terminator. Clearing the capture first means Out and Err hold only this call's
    // text.
    int Run(const std::wstring& arguments) {
        std::vector<wchar_t> text(arguments.begin(), arguments.end());
        text.push_back(L'\0');
        output_.Clear();
        return skylatch(text.data());
    }

    OutputCapture output_;
};

TEST_F(CommandTest, ShowsTheOptionsWithoutTheTimerLineAtDefaults) {
    // Empty input, blanks, a tab, and a quoted blank or empty token all count as no switches, so
    // the command only shows the options, and at defaults it leaves out the timer line.
    for (const wchar_t* arguments : {L"", L"   ", L"\t", L"\" \"", L"\"\""}) {
        SCOPED_TRACE(Narrow(arguments));
        EXPECT_EQ(0, Run(arguments));
        EXPECT_EQ(
            L"\r\nSkylatch plugin v1.4.2 options:\r\n"
            L"\r\n   Center popup windows .................  /C : Always"
            L"\r\n   Reset focus after a dialog closes ....  /F : Console2 and WinTerm only"
            L"\r\n   Load only in Console2 / WinTerm ......  /L : No"
            L"\r\n",
            output_.Out());
        EXPECT_EQ(L"", output_.Err());
        EXPECT_EQ(DEFAULTS, Current());
    }
}

TEST_F(CommandTest, WordsEveryValueAndShowsTheTimerWhenGivenOrNotDefault) {
    struct Case {
        Options state;
        const wchar_t* arguments;
        std::wstring display;
    };
    // The first case shows that an explicit /T:125 brings the timer line back even at the default.
    // The {-1, 5, -7, 125} case shows that values outside the known ones are still worded. The
    // last case shows that any timer other than 125 is displayed.
    const Case cases[] = {
        {DEFAULTS, L"/T:125", ExpectedDisplay(L"Always", L"Console2 and WinTerm only", L"No", 125)},
        {{2, 0, 1, 300}, L"", ExpectedDisplay(L"put beside Window", L"Never", L"Yes", 300)},
        {{-1, 5, -7, 125}, L"", ExpectedDisplay(L"as Needed", L"Always", L"Yes", 0)},
        {{0, 1, 0, 10}, L"", ExpectedDisplay(L"as Needed", L"Always", L"No", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << Narrow(c.arguments));
        Set(c.state);
        EXPECT_EQ(0, Run(c.arguments));
        EXPECT_EQ(c.display, output_.Out());
    }
}

// The expected display is not stored in each case; it is derived from the expected options through
// DisplayOf.
struct SwitchCase {
    const wchar_t* arguments;
    Options after;  // the options once the command ran from START
};

TEST_F(CommandTest, AcceptedSwitchesChangeTheOptionsAndShowThem) {
    // These cases show that a switch and its value may be joined by ':', by '=' or by nothing, and
    // that case is ignored. /F and /T also take numbers with a hex prefix; for example /T=0x64
    // sets 100. The /D cases show that values given on the same line override the restored
    // defaults.
    const SwitchCase cases[] = {
        {L"/c:w", {2, 1, 0, 200}},
        {L"/C=W", {2, 1, 0, 200}},
        {L"/CW", {2, 1, 0, 200}},
        {L"/C:Y", {1, 1, 0, 200}},
        {L"/C:ALWAYS", {1, 1, 0, 200}},
        {L"/c:apple", {1, 1, 0, 200}},   // only the first letter counts
        {L"/C:W /C:N", {0, 1, 0, 200}},  // the later switch wins
        {L"/c:\"w\"", {2, 1, 0, 200}},
        {L"\" \" /c:w \"  \"", {2, 1, 0, 200}},  // tokens of quoted blanks are skipped
        {L"/F:N", {0, 0, 0, 200}},
        {L"/F=a", {0, 1, 0, 200}},
        {L"/F:CONSOLE2", {0, 2, 0, 200}},
        {L"/F:0x2", {0, 2, 0, 200}},
        {L"/F0", {0, 0, 0, 200}},
        {L"/L:ON", {0, 1, 1, 200}},
        {L"/L=YES", {0, 1, 1, 200}},
        {L"/L1", {0, 1, 1, 200}},
        {L"/T:10", {0, 1, 0, 10}},
        {L"/T:1000", {0, 1, 0, 1000}},
        {L"/T=0x64", {0, 1, 0, 100}},
        {L"/D", DEFAULTS},
        {L"/D /D", DEFAULTS},
        {L"/D /T:50", {1, 2, 0, 50}},
        {L"/D /C:W", {2, 2, 0, 125}},
        {L"/C:W /D", {2, 2, 0, 125}},  // pending values win over the defaults whatever the order
        {L"/c:w/f:n/l:y/t:300", {2, 0, 1, 300}},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(Narrow(c.arguments));
        Set(START);
        EXPECT_EQ(0, Run(c.arguments));
        EXPECT_EQ(c.after, Current());
        // The display must match the options the command actually left, so a wrong change fails
        // here as well as in the check above.
        EXPECT_EQ(DisplayOf(c.after), output_.Out());
        EXPECT_EQ(L"", output_.Err());
    }
}

struct RejectCase {
    const wchar_t* arguments;
    std::wstring message;  // after the error header
};

TEST_F(CommandTest, RejectionsReportQuoteTheUserTextAndChangeNothing) {
    // Rejected text is quoted in upper case, so "/dx" is reported as "/DX". Errors for /C quote
    // the whole token, while /F, /L and /T quote only the value after the separator. The first bad
    // token is reported even when /? or a /D and /R pair comes later. A /D and /R pair is reported
    // only when every token is valid.
    const RejectCase cases[] = {
        {L"/C:1", L"Should be N, A, or W: \"/C:1\"\r\n"},
        {L"/CENTER", L"Should be N, A, or W: \"/CENTER\"\r\n"},
        {L"/C", L"Should be N, A, or W: \"/C\"\r\n"},
        {L"/C:", L"Should be N, A, or W: \"/C:\"\r\n"},
        {L"/C::W", L"Should be N, A, or W: \"/C::W\"\r\n"},  // one separator only
        {L"/F:3", L"Should be NEVER, ALWAYS, or CONSOLE2: \"3\"\r\n"},
        {L"/F:Y", L"Should be NEVER, ALWAYS, or CONSOLE2: \"Y\"\r\n"},
        {L"/F", L"Should be NEVER, ALWAYS, or CONSOLE2: \"\"\r\n"},
        {L"/F:-1", L"Should be NEVER, ALWAYS, or CONSOLE2: \"-1\"\r\n"},
        {L"/L:MAYBE", L"Should be YES or NO: \"MAYBE\"\r\n"},
        {L"/L:2", L"Should be YES or NO: \"2\"\r\n"},
        {L"/T:9", L"TimerMS must be 10 - 1000\r\n"},
        {L"/T:1001", L"TimerMS must be 10 - 1000\r\n"},
        {L"/T:4294967295", L"TimerMS must be 10 - 1000\r\n"},
        {L"/T:FAST", L"Bad value: \"FAST\"\r\n"},
        {L"/T", L"Bad value: \"\"\r\n"},
        {L"/T:-50", L"Bad value: \"-50\"\r\n"},
        {L"HELLO", L"Syntax error: \"HELLO\"\r\n"},
        {L"/dx", L"Unknown option: \"/DX\"\r\n"},
        {L"/", L"Unknown option: \"/\"\r\n"},
        {L"/SAVE", L"Unknown option: \"/SAVE\"\r\n"},
        {L"/C:A /X", L"Unknown option: \"/X\"\r\n"},
        {L"/X /?", L"Unknown option: \"/X\"\r\n"},
        {L"/C:W /D /S x", L"Syntax error: \"X\"\r\n"},
        {L"/D/R", L"Can\u2019t combine /D and /R\r\n"},
        {L"/R /D", L"Can\u2019t combine /D and /R\r\n"},
        {L"/D /C:W /R /S", L"Can\u2019t combine /D and /R\r\n"},
        {L"/D/R /X", L"Unknown option: \"/X\"\r\n"},  // a bad token before the combination
        // The user's text is an argument of the message, never its format.
        {L"/x%s%n%d", L"Unknown option: \"/X%S%N%D\"\r\n"},
        {L"%s%s%s%n", L"Syntax error: \"%S%S%S%N\"\r\n"},
        {L"/T:%n", L"Bad value: \"%N\"\r\n"},
        {L"/F:%s", L"Should be NEVER, ALWAYS, or CONSOLE2: \"%S\"\r\n"},
        {L"/L:%n", L"Should be YES or NO: \"%N\"\r\n"},
        {L"\u00e9t\u00e9", L"Syntax error: \"\u00e9T\u00e9\"\r\n"},
        {L"\"unclosed /c:w", L"Syntax error: \"UNCLOSED /C:W\"\r\n"},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(Narrow(c.arguments));
        Set(START);
        // A rejection returns 1 and must leave the START options exactly as they were, even when
        // valid switches came before the bad token, as in "/C:A /X".
        EXPECT_EQ(1, Run(c.arguments));
        EXPECT_EQ(START, Current());
        EXPECT_EQ(HEADER + c.message, output_.Err());
        EXPECT_EQ(L"", output_.Out());
    }
}

// /? anywhere before a bad token ends the command with the help text and a return of 0, while /?
// after a bad token loses to the error, as the "/X /?" rejection shows. A doubled ?, with or
// without more characters after it, appends a version line whose label depends on the pointer
// width of the build.
TEST_F(CommandTest, HelpSwitchWritesTheHelpAndEndsTheCommand) {
    struct Case {
        const wchar_t* arguments;
        bool version;
    };
    const Case cases[] = {{L"/?", false}, {L"/C:A /?", false},  {L"/? /X", false}, {L"/?X", false},
                          {L"/??", true}, {L"/D /R /??", true}, {L"/?\?\?", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.arguments));
        Set(START);
        EXPECT_EQ(0, Run(c.arguments));
        std::wstring expected = HELP_TEXT;
        if (c.version)
            expected += sizeof(void*) == 8 ? L"\r\n\t\t\t\tSkylatch  1.4.2.0 (x64)\r\n"
                                           : L"\r\n\t\t\t\tSkylatch  1.4.2.0 (x86)\r\n";
        EXPECT_EQ(expected, output_.Out());
        EXPECT_EQ(L"", output_.Err());
        EXPECT_EQ(START, Current());
    }
}

// A null argument pointer returns -1, writes nothing and leaves the options alone.
TEST_F(CommandTest, NullArgumentIsRefusedSilently) {
    Set(START);
    output_.Clear();
    EXPECT_EQ(-1, skylatch(nullptr));
    EXPECT_EQ(L"", output_.Out());
    EXPECT_EQ(L"", output_.Err());
    EXPECT_EQ(START, Current());
}

// Over-long or odd command lines get a message or the display, never more.
TEST_F(CommandTest, OverlongLinesShowTheOptionsAfterTheOverflowMessage) {
    // An 8192-character line is too long for the argument buffer. The command writes the overflow
    // message to standard error, yet still returns 0 and shows the unchanged START options.
    Set(START);
    EXPECT_EQ(0, Run(std::wstring(8192, L'x')));
    EXPECT_EQ(std::wstring(HEADER) + L"Buffer overflow: b = 8191, MAX_ARG_LEN = 8192 \r\n", output_.Err());
    EXPECT_EQ(DisplayOf(START), output_.Out());
    EXPECT_EQ(START, Current());

    // 8191 characters fit: one long token, rejected as such.
    EXPECT_EQ(1, Run(L"/" + std::wstring(8190, L'x')));
    // A find result of 0 means the error text starts with the header and the quoted upper-cased
    // token, which is 8191 characters long.
    EXPECT_EQ(0u, output_.Err().find(std::wstring(HEADER) + L"Unknown option: \"/XXX"));

    // Beyond 1024 words the rest is ignored: /S at the end is never seen.
    std::wstring words;
    // The line holds 1024 copies of "/c:w" and then "/x". The unknown /x after them is never
    // reported and the call returns 0, while AlwaysCenter of 2 shows that the accepted words were
    // applied.
    for (int i = 0; i < 1024; ++i) words += L"/c:w ";
    words += L"/x";
    EXPECT_EQ(0, Run(words));
    EXPECT_EQ(L"", output_.Err());
    EXPECT_EQ(2, State.Options.AlwaysCenter);
}

TEST_F(CommandTest, TouchesNothingButTheOptions) {
    // Nonzero marker values in fields outside the options let the byte comparison catch any stray
    // write. State.Options is copied back from the snapshot before memcmp, so only option bytes
    // were allowed to change.
    State.MainThreadId = 1234;
    State.TimerId = 77;
    State.ScreenRefreshTicks = 24;
    State.PopupList[3] = reinterpret_cast<HWND>(0x1234);
    PluginState before;
    memcpy(&before, &State, sizeof State);
    EXPECT_EQ(0, Run(L"/D /C:W /F:N /L:Y /T:500"));
    EXPECT_EQ(500, State.Options.TimerMS);
    State.Options = before.Options;
    EXPECT_EQ(0, memcmp(&before, &State, sizeof State));
}

// AlwaysCenterFromLetter accepts only the upper-case letters N, A, Y and W, so lower case, digits
// and other letters give -1. RestoreFocusFromValue accepts a letter or a number, with or without a
// hex prefix, and gives -1 for a number out of range or an empty value.
TEST(CommandHelpers, ValueLettersAndWords) {
    EXPECT_EQ(0, AlwaysCenterFromLetter(L'N'));
    EXPECT_EQ(1, AlwaysCenterFromLetter(L'A'));
    EXPECT_EQ(1, AlwaysCenterFromLetter(L'Y'));
    EXPECT_EQ(2, AlwaysCenterFromLetter(L'W'));
    for (wchar_t c : {L'\0', L'n', L'1', L'C', L'\u00c0'}) EXPECT_EQ(-1, AlwaysCenterFromLetter(c)) << int(c);
    EXPECT_EQ(2, RestoreFocusFromValue(L"C"));
    EXPECT_EQ(1, RestoreFocusFromValue(L"0x01"));
    EXPECT_EQ(-1, RestoreFocusFromValue(L"0x3"));
    EXPECT_EQ(-1, RestoreFocusFromValue(L""));
}

}  // namespace
