// 200,000 seeded random command lines through the skylatch command: the
// tokens are compared with a reference model of the token rules written
// here, the table is checked for consistency, the rest of the plug-in's
// state and the input text must not change, and every call returns one of
// the command's documented codes.
#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <random>
#include <string>
#include <vector>

#include "command/arguments.h"
#include "command/command.h"
#include "frame/base/plugin_state.h"
#include "support/capture.h"
#include "support/registry.h"
#include "takecmd/hostkit.h"

namespace {

constexpr int LINES = 200000;
constexpr int STORE = 8192;
constexpr int TOKENS = 1024;

struct Expected {
    bool overflow = false;
    int overflowAt = 0;  // the write position that overflowed
    std::vector<std::wstring> tokens;
};

// The token rules, kept apart from the code under test: quotes toggle and
// vanish; blanks outside quotes end a token; a slash outside quotes splits a
// token of two or more characters that began with a slash, unless the token
// holds a "letter://" mark; characters are upper-cased (a to z only); the
// store counts characters plus one terminator per ended token and overflows
// when a character would be stored at 8191 or later; tokens after the 1024th
// are dropped; trailing blanks of quoted text are cut.
Expected Model(const std::wstring& text) {
    Expected result;
    std::vector<std::wstring> tokens;
    std::wstring current;
    bool quoted = false, url = false;
    int position = 0;
    auto end = [&] {
        if (tokens.size() < TOKENS) tokens.push_back(current);
        position += 1;
        current.clear();
        url = false;
    };
    const size_t length = text.size();
    auto at = [&](size_t i) { return i < length ? text[i] : L'\0'; };
    for (size_t i = 0; i <= length; ++i) {
        wchar_t c = at(i);
        if (c == L'"') {
            quoted = !quoted;
            continue;
        }
        if (c == L'\0') {
            if (!current.empty() && tokens.size() < TOKENS) tokens.push_back(current);
            break;
        }
        if (!quoted && iswspace(c)) {
            if (!current.empty()) end();
            continue;
        }
        if (c == L':' && !current.empty() && i > 0 && iswalpha(at(i - 1)) && at(i + 1) == L'/' && at(i + 2) == L'/')
            url = true;
        if (c == L'/' && !quoted && !url && current.size() >= 2 && current[0] == L'/') end();
        if (position >= STORE - 1) {
            result.overflow = true;
            result.overflowAt = position;
            return result;
        }
        if (tokens.size() >= TOKENS) continue;  // dropped: the token stays empty
        current += (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
        position += 1;
    }
    for (std::wstring& token : tokens)
        while (!token.empty() && iswspace(token.back())) token.pop_back();
    result.tokens = tokens;
    return result;
}

// Pieces the lines are made of.
const wchar_t* const PIECES[] = {L"/C:A",        L"/c=w",
                                 L"/CN",         L"/F:0x2",
                                 L"/f:console2", L"/F=9",
                                 L"/L:ON",       L"/l=maybe",
                                 L"/T:50",       L"/t:9",
                                 L"/T:0x3E8",    L"/D",
                                 L"/R",          L"/?",
                                 L"/??",         L"/X",
                                 L"/dx",         L"/d/r",
                                 L"/C:A/F:N",    L"hello",
                                 L"\"",          L"\"\"",
                                 L"/",           L"//",
                                 L":",           L"=",
                                 L"::",          L"a://b/c",
                                 L"C:/X/Y",      L"http://x/y",
                                 L" ",           L"  ",
                                 L"\t",          L"\r\n",
                                 L"%",           L"%_winterm",
                                 L"%%",          L"\u00e9t\u00e9",
                                 L"\u00df",      L"\u4e2d\u6587",
                                 L"\u00a0",      L"\u3000",
                                 L"\u2019",      L"\U0001F600",
                                 L"\u0130",      L"x",
                                 L"Q",           L"0",
                                 L"1024",        L"4294967296",
                                 L"-1",          L";",
                                 L",",           L"'"};

class Lines {
public:
    explicit Lines(unsigned seed) : random_(seed) {}

    std::wstring Next() {
        const unsigned kind = random_() % 100;
        if (kind < 1) return std::wstring(8190 + random_() % 4, L'k');  // one token of 8190 to 8193
        if (kind < 4) return Long(8180 + random_() % 120, false);       // one long token near the store's end
        if (kind < 8) return Long(8150 + random_() % 200, true);        // many tokens near the store's end
        if (kind < 9) return Many();                                    // more than 1024 tokens
        std::wstring line;
        for (unsigned n = random_() % 12; n > 0; --n) {
            if (random_() % 4 == 0)
                line += static_cast<wchar_t>(0x20 + random_() % 0x60);
            else
                line += PIECES[random_() % (sizeof PIECES / sizeof PIECES[0])];
        }
        return line;
    }

private:
    std::wstring Long(size_t size, bool blanks) {
        std::wstring line;
        while (line.size() < size) {
            const unsigned r = random_() % 40;
            if (blanks && r < 6)
                line += L' ';
            else if (r == 6)
                line += L'"';
            else if (r == 7)
                line += L'/';
            else
                line += static_cast<wchar_t>(L'a' + r % 26);
        }
        return line;
    }

    std::wstring Many() {
        std::wstring line;
        for (unsigned n = 1000 + random_() % 100; n > 0; --n) line += random_() % 2 ? L"ab " : L"/x/y ";
        return line;
    }

    std::mt19937 random_;
};

// Whether size bytes at actual equal those at expected; a failure names the
// first byte that differs.
::testing::AssertionResult SameBytes(const void* expected, const void* actual, size_t size) {
    if (std::memcmp(expected, actual, size) == 0) return ::testing::AssertionSuccess();
    const auto* want = static_cast<const unsigned char*>(expected);
    const auto* got = static_cast<const unsigned char*>(actual);
    for (size_t i = 0; i < size; ++i)
        if (want[i] != got[i])
            return ::testing::AssertionFailure()
                   << "byte " << i << " of " << size << " is " << int(got[i]) << ", wanted " << int(want[i]);
    return ::testing::AssertionSuccess();
}

void CheckTable(const std::wstring& line, const Expected& expected, const std::wstring& errors) {
    const wchar_t* store = Arguments.ArgStore;
    if (expected.overflow) {
        ASSERT_EQ(0, Arguments.ArgCount);
        const std::wstring message =
            L"Buffer overflow: b = " + std::to_wstring(expected.overflowAt) + L", MAX_ARG_LEN = 8192 \r\n";
        ASSERT_NE(std::wstring::npos, errors.find(message)) << Narrow(errors);
        return;
    }
    ASSERT_EQ(static_cast<int>(expected.tokens.size()), Arguments.ArgCount) << Narrow(line);
    for (int i = 0; i < TOKENS; ++i) {
        const wchar_t* text = Arguments.ArgText[i];
        if (i >= Arguments.ArgCount) {
            ASSERT_EQ(nullptr, text) << i;
            ASSERT_EQ(0, Arguments.ArgLength[i]) << i;
            continue;
        }
        // Each token lies inside the store, its terminator too.
        const ptrdiff_t offset = text - store;
        ASSERT_GE(offset, 0) << "token " << i << " starts before the store";
        ASSERT_LT(offset, STORE) << "token " << i << " starts past the store";
        const int length = Arguments.ArgLength[i];
        ASSERT_GE(length, 0) << "token " << i;
        ASSERT_LT(offset + length, STORE) << "token " << i << " at " << offset << " ends past the store";
        ASSERT_EQ(L'\0', text[length]) << "token " << i;
        ASSERT_EQ(expected.tokens[i], std::wstring(text, length)) << "token " << i << " of " << Narrow(line);
        if (i > 0) {
            ASSERT_GT(text, Arguments.ArgText[i - 1]) << "token " << i;
        }
    }
}

TEST(HostileCommandTest, RandomLinesMatchTheTokenModel) {
    ScopedOptionsKeys keys;  // a stray /S or /R touches only a clean key
    HostSetVariable(L"_batch", L"0");
    ResetPluginState();
    State.MainThreadId = 1234;
    State.PopupList[3] = reinterpret_cast<HWND>(0x1234);
    State.Console2Window = reinterpret_cast<HWND>(0x5678);
    OutputCapture output;
    Lines lines(8191);
    int overflows = 0, longest = 0, full = 0;
    int results[4] = {};

    for (int n = 0; n < LINES; ++n) {
        const std::wstring line = lines.Next();
        const Expected expected = Model(line);
        std::vector<wchar_t> text(line.begin(), line.end());
        text.push_back(L'\0');
        const PluginState before = State;
        output.Clear();

        const int result = skylatch(text.data());

        SCOPED_TRACE(testing::Message() << "line " << n);
        ASSERT_TRUE(result == 0 || result == 1 || result == 2)
            << "result " << result << ", wanted 0, 1 or 2, for " << Narrow(line);
        ++results[result];
        ASSERT_NO_FATAL_FAILURE(CheckTable(line, expected, output.Err()));
        // Only the options may change, and only when the command accepted the
        // line. (State is the table's neighbour in memory in this build; the
        // other neighbour is the error header's own buffer, which every error
        // message rewrites, so raw guard bytes cannot be used there.)
        PluginState withOptions = before;
        withOptions.Options = State.Options;
        ASSERT_TRUE(SameBytes(&withOptions, &State, sizeof State)) << "state outside the options changed";
        if (result == 1) {
            ASSERT_TRUE(SameBytes(&before.Options, &State.Options, sizeof State.Options)) << Narrow(line);
        }
        ASSERT_TRUE(SameBytes(line.c_str(), text.data(), text.size() * sizeof(wchar_t))) << "input changed";

        overflows += expected.overflow;
        if (!expected.overflow && expected.tokens.size() == TOKENS) ++full;
        if (!expected.overflow) longest = std::max(longest, static_cast<int>(line.size()));
    }
    std::printf("hostile lines: %d, overflows %d, full tables %d, longest accepted %d; results 0: %d, 1: %d, 2: %d\n",
                LINES, overflows, full, longest, results[0], results[1], results[2]);
    EXPECT_GT(overflows, 0);
    EXPECT_GT(full, 0);
    EXPECT_EQ(0, results[2]);
    ResetPluginState();
}

}  // namespace
