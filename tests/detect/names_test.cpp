// Class and file names of the terminal hosts, and where a path's file name starts.
#include <gtest/gtest.h>

#include <cwchar>

#include "detect/pure/chain.h"
#include "detect/pure/names.h"

namespace {

struct NameCase {
    const wchar_t* name;
    bool expected;
};

TEST(HostNames, TakeCommandClassIsTheAfxPrefixOrXtpMainFrameIgnoringCase) {
    const NameCase cases[] = {
        {L"Afx:00400000:8:", true},
        {L"Afx:00400000:8:10003:0:1234", true},
        {L"afx:00400000:8:tail", true},  // prefix in lower case, more after it
        {L"AFX:00400000:8:", true},
        {L"Afx:00400000:8", false},  // only 14 characters of the prefix
        {L"Afx:00400000:9:", false},
        {L"XTPMainFrame", true},
        {L"xtpmainframe", true},
        {L"XTPMainFrameX", false},  // a whole-name match, not a prefix
        {L"XTPMainFram", false},
        {L"", false},
        {nullptr, false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name ? c.name : L"(null)");
        EXPECT_EQ(c.expected, IsTakeCommandClass(c.name));
    }
}

TEST(HostNames, PseudoConsoleClassIgnoresCaseOfAToZOnly) {
    const NameCase cases[] = {
        {L"PseudoConsoleWindow", true},
        {L"pseudoconsolewindow", true},
        {L"PSEUDOCONSOLEWINDOW", true},
        {L"pSeUdOcOnSoLeWiNdOw", true},
        {L"PseudoConsoleWindow ", false},
        {L"WineConsoleClass", false},
        {L"ConsoleWindowClass", false},
        {L"", false},
        {nullptr, false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name ? c.name : L"(null)");
        EXPECT_EQ(c.expected, IsPseudoConsoleClass(c.name));
    }
}

TEST(HostNames, ExactClassesAreCaseSensitiveAndWhole) {
    const struct {
        const wchar_t* name;
        const wchar_t* wanted;
        bool expected;
    } cases[] = {
        {L"Console_2_Main", CONSOLE2_CLASS, true},
        {L"console_2_main", CONSOLE2_CLASS, false},
        {L"Console_2_Main2", CONSOLE2_CLASS, false},
        {L"VirtualConsoleClass", CONEMU_CLASS, true},
        {L"virtualconsoleclass", CONEMU_CLASS, false},
        {nullptr, CONEMU_CLASS, false},
        {L"CASCADIA_HOSTING_WINDOW_CLASS", WINTERM_CLASS, true},
        {L"Cascadia_Hosting_Window_Class", WINTERM_CLASS, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.name ? c.name : L"(null)") << " against " << c.wanted);
        EXPECT_EQ(c.expected, IsClass(c.name, c.wanted));
    }
}

TEST(HostNames, FoldingTouchesOnlyAsciiLetters) {
    const struct {
        const wchar_t *text, *other;
        bool equal, startsWith;
    } cases[] = {
        // U+00C9 and U+00E9 are a letter pair outside A to Z: not folded.
        {L"\u00C9", L"\u00E9", false, false},
        // '@' (0x40) and '`' (0x60) differ by the case bit but are no letters.
        {L"@", L"`", false, false},
        {L"[", L"{", false, false},
        {L"AZaz09", L"azAZ09", true, true},
        {L"abc", L"ab", false, true},
        {L"ab", L"abc", false, false},
        {L"ABCD", L"abc", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" and \"" << c.other << "\"");
        EXPECT_EQ(c.equal, AsciiEqualNoCase(c.text, c.other));
        EXPECT_EQ(c.startsWith, AsciiStartsWithNoCase(c.text, c.other));
    }
}

TEST(HostNames, ConEmuConsoleProgramsMatchIgnoringCase) {
    const NameCase cases[] = {
        {L"ConEmuC.exe", true},
        {L"ConEmuC64.exe", true},
        {L"conemuc64.EXE", true},
        {L"CONEMUC.EXE", true},
        {L"ConEmuC32.exe", false},
        {L"ConEmu.exe", false},
        {L"ConEmuC.exe.bak", false},
        {L"ConEmuC", false},
        {L"", false},
        {nullptr, false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name ? c.name : L"(null)");
        EXPECT_EQ(c.expected, IsConEmuCName(c.name));
    }
}

TEST(FileNamePart, TakesTheTextAfterTheLastSeparator) {
    struct Case {
        const wchar_t* path;
        const wchar_t* expected;  // null: no result
    };
    const Case cases[] = {
        {L"C:\\Program Files\\ConEmu\\ConEmuC64.exe", L"ConEmuC64.exe"},
        {L"C:ConEmuC.exe", L"ConEmuC.exe"},   // drive letter, colon, name
        {L"C:\\tools\\a:b.exe", L"a:b.exe"},  // a colon after the last backslash is kept
        {L"dir/sub/name.exe", L"name.exe"},   // slashes count too
        {L"C:\\mixed/sep\\x.exe", L"x.exe"},
        {L"ConEmuC.exe", L"ConEmuC.exe"},  // no separator: the whole name
        {L"C:\\tools\\", L""},             // ends in a separator: empty
        {L"a:b:c", L"c"},                  // the last colon when no slash came
        {L"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : L"(null)");
        LPCWSTR part = FileNamePart(c.path);
        if (!c.expected) {
            EXPECT_EQ(nullptr, part);
            continue;
        }
        ASSERT_NE(nullptr, part);
        EXPECT_STREQ(c.expected, part);
        // A pointer into the given text, not a copy.
        EXPECT_EQ(c.path + wcslen(c.path) - wcslen(c.expected), part);
    }
}

}  // namespace
