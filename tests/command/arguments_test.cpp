#include <gtest/gtest.h>

#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include "command/arguments.h"
#include "command/number.h"
#include "support/capture.h"
#include "takecmd/hostkit.h"

namespace {

std::vector<std::wstring> Tokens() {
    std::vector<std::wstring> tokens;
    for (int i = 0; i < Arguments.ArgCount; ++i) tokens.emplace_back(Arguments.ArgText[i], Arguments.ArgLength[i]);
    return tokens;
}

std::string Show(const std::vector<std::wstring>& tokens) {
    std::string text;
    for (const std::wstring& token : tokens) text += "[" + Narrow(token) + "]";
    return text;
}

// Every token lies inside ArgStore, ends with a NUL at its length and holds
// no NUL before it; the entries past ArgCount are empty.
void ExpectSoundTable() {
    const wchar_t* store = Arguments.ArgStore;
    ASSERT_GE(Arguments.ArgCount, 0);
    ASSERT_LE(Arguments.ArgCount, MAX_ARGS);
    for (int i = 0; i < Arguments.ArgCount; ++i) {
        const wchar_t* token = Arguments.ArgText[i];
        ASSERT_NE(nullptr, token) << "token " << i;
        ASSERT_GE(token, store);
        ASSERT_LT(token + Arguments.ArgLength[i], store + MAX_ARG_LEN) << "token " << i;
        EXPECT_EQ(L'\0', token[Arguments.ArgLength[i]]) << "token " << i;
        EXPECT_EQ(static_cast<size_t>(Arguments.ArgLength[i]), wcslen(token)) << "token " << i;
        if (i > 0) {
            EXPECT_GT(token, Arguments.ArgText[i - 1]);
        }
    }
    for (int i = Arguments.ArgCount; i < MAX_ARGS; ++i) {
        EXPECT_EQ(nullptr, Arguments.ArgText[i]) << "entry " << i;
        EXPECT_EQ(0, Arguments.ArgLength[i]) << "entry " << i;
    }
}

class ParseArgumentsTest : public testing::Test {
protected:
    void SetUp() override { HostSetVariable(L"_batch", L"0"); }
    OutputCapture output_;
};

struct TokenCase {
    const wchar_t* text;
    std::vector<std::wstring> tokens;
};

TEST_F(ParseArgumentsTest, SplitsQuotesSlashesAndUrlsIntoUpperCasedTokens) {
    const TokenCase cases[] = {
        {L"", {}},
        {L"  \t  ", {}},
        {L"\"\"\"\"", {}},  // only quotes
        {L"/c:a", {L"/C:A"}},
        {L"/d /s", {L"/D", L"/S"}},
        {L"/D/S", {L"/D", L"/S"}},
        {L"/ab/c", {L"/AB", L"/C"}},
        {L"/C:A/F:N", {L"/C:A", L"/F:N"}},
        {L"/A//B", {L"/A", L"//B"}},
        {L"//A", {L"//A"}},
        {L"/", {L"/"}},
        {L"C:/X/Y", {L"C:/X/Y"}},
        {L"\"/C:A /F:N\"", {L"/C:A /F:N"}},
        {L"/C:\"A B\"", {L"/C:A B"}},
        {L"a\"b c\"d", {L"AB CD"}},
        {L"/c:\"a \"", {L"/C:A"}},                 // quoted trailing blank removed
        {L"\" \"", {L""}},                         // keeps its place, length 0
        {L"\" a\"", {L" A"}},                      // a quoted leading blank stays
        {L"\"a\tb\t\"", {L"A\tB"}},                // tabs inside quotes are ordinary, trailing ones trimmed
        {L"/c\t/d\r\n/e", {L"/C", L"/D", L"/E"}},  // outside quotes they separate
        {L"/X:A://B/C", {L"/X:A://B/C"}},          // URL mark: slashes stop splitting
        {L"/X:A/B", {L"/X:A", L"/B"}},
        {L"a://b /x/y", {L"A://B", L"/X", L"/Y"}},   // the mark ends with its token
        {L"\"/u:h://x\"/y", {L"/U:H://X/Y"}},        // a mark set inside quotes holds outside
        {L"/x\":\"//y", {L"/X:", L"//Y"}},           // a quote before the colon is no letter
        {L"/1://a/b", {L"/1:", L"//A", L"/B"}},      // nor is a digit
        {L"\"unclosed /a /b", {L"UNCLOSED /A /B"}},  // an open quote runs to the end
        {L"/a \"/b /c", {L"/A", L"/B /C"}},
        {L"x,y=z;w", {L"X,Y=Z;W"}},
        {L"100% %s %n", {L"100%", L"%S", L"%N"}},
        // Only a to z change case.
        {L"/c:\u00e9t\u00e9 \u03b1\u0431\u0131 \u00df\uff41",
         {L"/C:\u00e9T\u00e9", L"\u03b1\u0431\u0131", L"\u00df\uff41"}},
        {L"a\u00a0b\u3000c", {L"A", L"B", L"C"}},  // no-break and ideographic spaces are white space
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        int count = ParseArguments(c.text);
        EXPECT_EQ(static_cast<int>(c.tokens.size()), count);
        EXPECT_EQ(count, Arguments.ArgCount);
        EXPECT_EQ(Show(c.tokens), Show(Tokens()));
        ExpectSoundTable();
    }
    EXPECT_EQ(L"", output_.Err());
}

TEST_F(ParseArgumentsTest, TokensFollowOneAnotherInTheStore) {
    ASSERT_EQ(3, ParseArguments(L"ab  \"c \" d"));
    EXPECT_EQ(Arguments.ArgStore, Arguments.ArgText[0]);
    EXPECT_EQ(Arguments.ArgStore + 3, Arguments.ArgText[1]);  // past "AB" and its NUL
    EXPECT_EQ(Arguments.ArgStore + 6, Arguments.ArgText[2]);  // "C " took two places before the trim
    EXPECT_EQ(0, wmemcmp(Arguments.ArgStore, L"AB\0C\0\0D\0", 8));
}

TEST_F(ParseArgumentsTest, NullTextLeavesTheTableAlone) {
    ASSERT_EQ(2, ParseArguments(L"/a /b"));
    EXPECT_EQ(-1, ParseArguments(nullptr));
    EXPECT_EQ(2, Arguments.ArgCount);
    EXPECT_STREQ(L"/B", Arguments.ArgText[1]);
}

TEST_F(ParseArgumentsTest, StoreHoldsExactly8191Characters) {
    std::wstring text(8191, L'a');
    ASSERT_EQ(1, ParseArguments(text.c_str()));
    EXPECT_EQ(8191, Arguments.ArgLength[0]);
    EXPECT_EQ(L'A', Arguments.ArgStore[8190]);
    EXPECT_EQ(L'\0', Arguments.ArgStore[MAX_ARG_LEN - 1]);
    EXPECT_EQ(L"", output_.Err());

    // A token of 8191 followed by blanks still fits: the blank only ends it.
    text += L"   ";
    EXPECT_EQ(1, ParseArguments(text.c_str()));
}

struct OverflowCase {
    const char* name;
    std::wstring text;
    int b;
};

TEST_F(ParseArgumentsTest, OverflowReportsTheWritePositionAndLeavesNoTokens) {
    std::wstring fullFirstThenSecond = std::wstring(4095, L'a') + L" " + std::wstring(4096, L'b');
    std::wstring filledWithManyTokens;
    for (int i = 0; i < 1023; ++i) filledWithManyTokens += L"a ";
    filledWithManyTokens += std::wstring(6144, L'c') + L" d";  // d would be token 1025: dropped, yet no room
    const OverflowCase cases[] = {
        {"8192 characters", std::wstring(8192, L'a'), 8191},
        {"second token", fullFirstThenSecond, 8191},
        {"after a full token", std::wstring(8191, L'a') + L" x", 8192},
        {"quoted", L"\"" + std::wstring(9000, L' ') + L"\"", 8191},
        {"store full before the token limit", filledWithManyTokens, 8191},
    };
    for (const OverflowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParseArguments(L"/a /b");
        output_.Clear();
        EXPECT_EQ(-1, ParseArguments(c.text.c_str()));
        EXPECT_EQ(0, Arguments.ArgCount);
        EXPECT_EQ(L"Skylatch plugin: Buffer overflow: b = " + std::to_wstring(c.b) + L", MAX_ARG_LEN = 8192 \r\n",
                  output_.Err());
        EXPECT_EQ(L"", output_.Out());
    }
}

TEST_F(ParseArgumentsTest, TokensPast1024AreDroppedSilently) {
    std::wstring text;
    for (int i = 0; i < 1100; ++i) text += L"w" + std::to_wstring(i) + L" ";
    ASSERT_EQ(MAX_ARGS, ParseArguments(text.c_str()));
    EXPECT_STREQ(L"W0", Arguments.ArgText[0]);
    EXPECT_STREQ(L"W1023", Arguments.ArgText[MAX_ARGS - 1]);
    ExpectSoundTable();

    // Dropped tokens take no room, however long they are; nor do quoted or
    // slash-split ones.
    text.clear();
    for (int i = 0; i < MAX_ARGS; ++i) text += L"x ";
    text += std::wstring(7000, L'y') + L" \"quoted words\" /a/b/c";
    EXPECT_EQ(MAX_ARGS, ParseArguments(text.c_str()));
    ExpectSoundTable();
    EXPECT_EQ(L"", output_.Err());
}

// Random texts built from the characters that steer the scan: whatever the
// mix, the table stays inside its bounds and consistent.
TEST_F(ParseArgumentsTest, RandomTextsKeepTheTableSound) {
    const wchar_t alphabet[] = L"  \t\"\"//::=aZ9%\u00e9";
    std::mt19937 random(20240611);
    for (int round = 0; round < 400; ++round) {
        size_t length = random() % 9300;
        std::wstring text(length, L' ');
        for (wchar_t& c : text) c = alphabet[random() % (sizeof alphabet / sizeof alphabet[0] - 1)];
        SCOPED_TRACE(testing::Message() << "round " << round << " length " << length);
        output_.Clear();
        int count = ParseArguments(text.c_str());
        if (count < 0) {
            EXPECT_EQ(0, Arguments.ArgCount);
            EXPECT_EQ(0u, output_.Err().find(L"Skylatch plugin: Buffer overflow: b = "));
        } else {
            EXPECT_EQ(count, Arguments.ArgCount);
            ExpectSoundTable();
        }
        if (HasFatalFailure() || HasFailure()) break;
    }
}

TEST(ParseNumber, AcceptsDecimalAndHexWholeTexts) {
    struct Case {
        const wchar_t* text;
        DWORD value;
    };
    const Case cases[] = {
        {L"0", 0},
        {L"125", 125},
        {L"16", 16},
        {L"010", 10},  // leading zeros are not octal
        {L"0x10", 16},
        {L"0x7D", 125},
        {L"0X7d", 125},
        {L"4294967295", 4294967295u},
        {L"0xFFFFFFFF", 4294967295u},
        {L"0000000000004294967295", 4294967295u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(0, ParseNumber(c.text, &value));
        EXPECT_EQ(c.value, value);
    }
}

TEST(ParseNumber, RejectsEverythingElseAndLeavesTheValue) {
    const wchar_t* rejected[] = {
        L"",
        L"+5",
        L" 5",
        L"5 ",
        L"5\t",
        L"-1",
        L"0x",
        L"0xG",
        L"12MS",
        L"1 2",
        L"4294967296",
        L"0x100000000",
        L"99999999999999999999",
        L"0x0x5",
        L"0x+5",
        L"0x 5",
        L"x10",
        L"\x0661",
        L"\xFF11\xFF12",  // Arabic-Indic and fullwidth digits
    };
    for (const wchar_t* text : rejected) {
        SCOPED_TRACE(Narrow(text));
        DWORD value = 77;
        EXPECT_EQ(-1, ParseNumber(text, &value));
        EXPECT_EQ(77u, value);
    }
    DWORD value = 5;
    EXPECT_EQ(-1, ParseNumber(nullptr, &value));
    EXPECT_EQ(5u, value);
    EXPECT_EQ(-1, ParseNumber(L"5", nullptr));
}

class ParseYesNoTest : public ParseArgumentsTest {};

TEST_F(ParseYesNoTest, AcceptsWordsInAnyCaseAndTheNumbersZeroAndOne) {
    struct Case {
        const wchar_t* text;
        int value;
    };
    const Case cases[] = {
        {L"yes", 1}, {L"YES", 1}, {L"Yes", 1}, {L"y", 1},   {L"on", 1},  {L"ON", 1}, {L"1", 1},  {L"0x1", 1},
        {L"no", 0},  {L"n", 0},   {L"N", 0},   {L"OFF", 0}, {L"off", 0}, {L"0", 0},  {L"00", 0}, {L"0x0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        int value = 7;
        EXPECT_EQ(0, ParseYesNo(c.text, &value));
        EXPECT_EQ(c.value, value);
    }
    EXPECT_EQ(L"", output_.Err());
}

TEST_F(ParseYesNoTest, RejectsOtherTextsQuotingThem) {
    const wchar_t* rejected[] = {L"2",    L"TRUE", L"YE", L"YESS",   L"NONE",          L"",
                                 L" YES", L"YES ", L"-1", L"%s%s%n", L"\u00dd\u00c9S", L"\x130"};
    for (const wchar_t* text : rejected) {
        SCOPED_TRACE(Narrow(text));
        output_.Clear();
        int value = 7;
        EXPECT_EQ(1, ParseYesNo(text, &value));
        EXPECT_EQ(7, value);
        EXPECT_EQ(L"Skylatch plugin: Should be YES or NO: \"" + std::wstring(text) + L"\"\r\n", output_.Err());
        EXPECT_EQ(L"", output_.Out());
    }
}

TEST_F(ParseYesNoTest, NullPointersAreSilent) {
    int value = 7;
    EXPECT_EQ(-1, ParseYesNo(nullptr, &value));
    EXPECT_EQ(-1, ParseYesNo(L"yes", nullptr));
    EXPECT_EQ(7, value);
    EXPECT_EQ(L"", output_.Err());
}

TEST(IsValueSeparator, OnlyColonAndEquals) {
    EXPECT_TRUE(IsValueSeparator(L':'));
    EXPECT_TRUE(IsValueSeparator(L'='));
    for (wchar_t c : {L'\0', L' ', L'-', L'/', L';', L'\uff1a', L'\uff1d'}) EXPECT_FALSE(IsValueSeparator(c)) << int(c);
}

}  // namespace
