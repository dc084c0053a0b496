// Class and file names of the terminal hosts, and where a path's file name starts.
#include <gtest/gtest.h>

#include <cwchar>

#include "detect/chain.h"
#include "detect/names.h"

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
    EXPECT_TRUE(IsClass(L"Console_2_Main", CONSOLE2_CLASS));
    EXPECT_FALSE(IsClass(L"console_2_main", CONSOLE2_CLASS));
    EXPECT_FALSE(IsClass(L"Console_2_Main2", CONSOLE2_CLASS));
    EXPECT_TRUE(IsClass(L"VirtualConsoleClass", CONEMU_CLASS));
    EXPECT_FALSE(IsClass(L"virtualconsoleclass", CONEMU_CLASS));
    EXPECT_FALSE(IsClass(nullptr, CONEMU_CLASS));
    EXPECT_TRUE(IsClass(L"CASCADIA_HOSTING_WINDOW_CLASS", WINTERM_CLASS));
    EXPECT_FALSE(IsClass(L"Cascadia_Hosting_Window_Class", WINTERM_CLASS));
}

TEST(HostNames, FoldingTouchesOnlyAsciiLetters) {
    // U+00C9 and U+00E9 are a letter pair outside A to Z: not folded.
    EXPECT_FALSE(AsciiEqualNoCase(L"\u00C9", L"\u00E9"));
    // '@' (0x40) and '`' (0x60) differ by the case bit but are no letters.
    EXPECT_FALSE(AsciiEqualNoCase(L"@", L"`"));
    EXPECT_FALSE(AsciiEqualNoCase(L"[", L"{"));
    EXPECT_TRUE(AsciiEqualNoCase(L"AZaz09", L"azAZ09"));
    EXPECT_FALSE(AsciiEqualNoCase(L"abc", L"ab"));
    EXPECT_FALSE(AsciiStartsWithNoCase(L"ab", L"abc"));
    EXPECT_TRUE(AsciiStartsWithNoCase(L"ABCD", L"abc"));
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
