// The tokenizer and the value readers as pure functions: they print nothing
// and return what went wrong (tests/command/arguments_report_test.cpp checks
// what the command reports of it).
#include <gtest/gtest.h>

#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include "argument_cases.h"
#include "command/pure/number.h"
#include "command/pure/tokens.h"
#include "takecmd/utf8.h"

namespace {

using namespace argument_cases;

// Shared by all tests in this file; every check relies only on what the test's own latest scan
// stored.
ArgumentTable Table;

std::vector<std::wstring> Tokens(const ArgumentTable& table) {
    std::vector<std::wstring> tokens;
    // Each token is copied by its stored length rather than up to its NUL, so a length that
    // disagrees with the text shows up as a different token.
    for (int i = 0; i < table.ArgCount; ++i) tokens.emplace_back(table.ArgText[i], table.ArgLength[i]);
    return tokens;
}

std::string Show(const std::vector<std::wstring>& tokens) {
    std::string text;
    // Brackets make empty tokens and edge blanks visible in a failure: tokens "AB" and "" show as
    // "[AB][]".
    for (const std::wstring& token : tokens) text += "[" + Narrow(token) + "]";
    return text;
}

// Every token lies inside ArgStore, ends with a NUL at its length and holds
// no NUL before it; the entries past ArgCount are empty.
void ExpectSoundTable(const ArgumentTable& table) {
    const wchar_t* store = table.ArgStore;
    ASSERT_GE(table.ArgCount, 0);
    ASSERT_LE(table.ArgCount, MAX_ARGS);
    for (int i = 0; i < table.ArgCount; ++i) {
        const wchar_t* token = table.ArgText[i];
        ASSERT_NE(nullptr, token) << "token " << i;
        ASSERT_GE(token, store);
        // The comparison is strict because the NUL at token[length] must lie inside the store too.
        ASSERT_LT(token + table.ArgLength[i], store + MAX_ARG_LEN) << "token " << i;
        EXPECT_EQ(L'\0', token[table.ArgLength[i]]) << "token " << i;
        EXPECT_EQ(static_cast<size_t>(table.ArgLength[i]), wcslen(token)) << "token " << i;
        if (i > 0) {
            // Tokens lie in the store in the order of the text, each after the one before.
            EXPECT_GT(token, table.ArgText[i - 1]);
        }
    }
    // Clearing the entries past ArgCount keeps a longer earlier scan from leaving pointers that
    // still look valid.
    for (int i = table.ArgCount; i < MAX_ARGS; ++i) {
        EXPECT_EQ(nullptr, table.ArgText[i]) << "entry " << i;
        EXPECT_EQ(0, table.ArgLength[i]) << "entry " << i;
    }
}

TEST(TokenizeArguments, SplitsQuotesSlashesAndUrlsIntoUpperCasedTokens) {
    for (const TokenCase& c : TokenCases()) {
        SCOPED_TRACE(Narrow(c.text));
        const TokenScan scan = TokenizeArguments(c.text, Table);
        EXPECT_EQ(TokenFault::None, scan.Fault);
        EXPECT_EQ(static_cast<int>(c.tokens.size()), scan.Count);
        EXPECT_EQ(scan.Count, Table.ArgCount);
        EXPECT_EQ(Show(c.tokens), Show(Tokens(Table)));
        ExpectSoundTable(Table);
    }
}

TEST(TokenizeArguments, TokensFollowOneAnotherInTheStore) {
    ASSERT_EQ(3, TokenizeArguments(L"ab  \"c \" d", Table).Count);
    EXPECT_EQ(Table.ArgStore, Table.ArgText[0]);
    EXPECT_EQ(Table.ArgStore + 3, Table.ArgText[1]);  // past "AB" and its NUL
    EXPECT_EQ(Table.ArgStore + 6, Table.ArgText[2]);  // "C " took two places before the trim
    // The store is never compacted: A, B, NUL, C, NUL, NUL, D, NUL, where the trimmed blank of "C
    // " became the second NUL in a row.
    EXPECT_EQ(std::wstring(L"AB\0C\0\0D\0", 8), std::wstring(Table.ArgStore, 8));
}

TEST(TokenizeArguments, NullTextLeavesTheTableAlone) {
    ASSERT_EQ(2, TokenizeArguments(L"/a /b", Table).Count);
    // A null text reports NullText and a count of -1 but leaves both earlier tokens in place.
    const TokenScan scan = TokenizeArguments(nullptr, Table);
    EXPECT_EQ(TokenFault::NullText, scan.Fault);
    EXPECT_EQ(-1, scan.Count);
    EXPECT_EQ(2, Table.ArgCount);
    EXPECT_STREQ(L"/B", Table.ArgText[1]);
}

TEST(TokenizeArguments, StoreHoldsExactly8191Characters) {
    const std::vector<std::wstring> full = FullTexts();
    TokenScan scan = TokenizeArguments(full[0].c_str(), Table);
    EXPECT_EQ(TokenFault::None, scan.Fault);
    ASSERT_EQ(1, scan.Count);
    // With MAX_ARG_LEN at 8192 and one place kept for the NUL, the longest token is 8191
    // characters: its last at index 8190 and the NUL at 8191.
    EXPECT_EQ(8191, Table.ArgLength[0]);
    EXPECT_EQ(L'A', Table.ArgStore[8190]);
    EXPECT_EQ(L'\0', Table.ArgStore[MAX_ARG_LEN - 1]);

    // A token of 8191 followed by blanks still fits: the blank only ends it.
    scan = TokenizeArguments(full[1].c_str(), Table);
    EXPECT_EQ(TokenFault::None, scan.Fault);
    EXPECT_EQ(1, scan.Count);
}

TEST(TokenizeArguments, OverflowGivesTheWritePositionAndLeavesNoTokens) {
    for (const OverflowCase& c : OverflowCases()) {
        SCOPED_TRACE(c.name);
        // Two tokens stored first, so ArgCount 0 afterwards shows that the overflow cleared the
        // table.
        TokenizeArguments(L"/a /b", Table);
        const TokenScan scan = TokenizeArguments(c.text.c_str(), Table);
        EXPECT_EQ(TokenFault::StoreFull, scan.Fault);
        EXPECT_EQ(-1, scan.Count);
        EXPECT_EQ(c.storeAt, scan.StoreAt);
        EXPECT_EQ(0, Table.ArgCount);
    }
}

TEST(TokenizeArguments, TokensPast1024AreDroppedSilently) {
    const std::vector<std::wstring> full = FullTexts();
    // The text holds more tokens than MAX_ARGS; the scan keeps W0 through W1023, reports no fault,
    // and stores nothing for the rest.
    TokenScan scan = TokenizeArguments(full[2].c_str(), Table);
    EXPECT_EQ(TokenFault::None, scan.Fault);
    ASSERT_EQ(MAX_ARGS, scan.Count);
    EXPECT_STREQ(L"W0", Table.ArgText[0]);
    EXPECT_STREQ(L"W1023", Table.ArgText[MAX_ARGS - 1]);
    ExpectSoundTable(Table);

    // Dropped tokens take no room, however long they are; nor do quoted or
    // slash-split ones.
    scan = TokenizeArguments(full[3].c_str(), Table);
    EXPECT_EQ(TokenFault::None, scan.Fault);
    EXPECT_EQ(MAX_ARGS, scan.Count);
    ExpectSoundTable(Table);
}

// Random texts built from the characters that steer the scan: whatever the
// mix, the table stays inside its bounds and consistent, and an overflow is
// found at the store's last place or just past it.
TEST(TokenizeArguments, RandomTextsKeepTheTableSound) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 400; ++round) {
        const std::wstring text = RandomText(random);
        SCOPED_TRACE(testing::Message() << "round " << round << " length " << text.size());
        const TokenScan scan = TokenizeArguments(text.c_str(), Table);
        if (scan.Fault == TokenFault::StoreFull) {
            EXPECT_EQ(-1, scan.Count);
            EXPECT_EQ(0, Table.ArgCount);
            EXPECT_GE(scan.StoreAt, MAX_ARG_LEN - 1);
            EXPECT_LE(scan.StoreAt, MAX_ARG_LEN);
        } else {
            EXPECT_EQ(TokenFault::None, scan.Fault);
            EXPECT_EQ(scan.Count, Table.ArgCount);
            ExpectSoundTable(Table);
        }
        // An ASSERT inside ExpectSoundTable ends only that helper, so the loop checks for a fatal
        // failure itself before going on.
        if (HasFatalFailure() || HasFailure()) break;
    }
}

TEST(ParseNumber, AcceptsDecimalAndHexWholeTexts) {
    struct Case {
        const wchar_t* text;
        DWORD value;
    };
    // Leading zeros neither mean octal nor count toward overflow, the 0x prefix takes either case,
    // and the largest value accepted is 4294967295 in both bases.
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
        // A value none of the cases yields, so a missing write is caught.
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(0, ParseNumber(c.text, &value));
        EXPECT_EQ(c.value, value);
    }
}

TEST(ParseNumber, RejectsEverythingElseAndLeavesTheValue) {
    // Covers signs, blanks on either side, a bare or doubled prefix, trailing units, values one
    // past 32 bits and digits outside ASCII.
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
    // A null output pointer is refused as well; there is no value left to check.
    EXPECT_EQ(-1, ParseNumber(L"5", nullptr));
}

TEST(ReadYesNo, AcceptsWordsInAnyCaseAndTheNumbersZeroAndOne) {
    for (const YesNoCase& c : YesNoAccepted()) {
        SCOPED_TRACE(Narrow(c.text));
        int value = 7;
        EXPECT_EQ(YesNoFault::None, ReadYesNo(c.text, &value));
        EXPECT_EQ(c.value, value);
    }
}

TEST(ReadYesNo, RejectsOtherTextsAndLeavesTheValue) {
    for (const wchar_t* text : YesNoRejected()) {
        SCOPED_TRACE(Narrow(text));
        int value = 7;
        EXPECT_EQ(YesNoFault::NotYesNo, ReadYesNo(text, &value));
        EXPECT_EQ(7, value);
    }
}

TEST(ReadYesNo, NullPointersAreRefused) {
    int value = 7;
    EXPECT_EQ(YesNoFault::NullPointer, ReadYesNo(nullptr, &value));
    EXPECT_EQ(YesNoFault::NullPointer, ReadYesNo(L"yes", nullptr));
    EXPECT_EQ(7, value);
}

TEST(IsValueSeparator, OnlyColonAndEquals) {
    EXPECT_EQ(1, IsValueSeparator(L':'));
    EXPECT_EQ(1, IsValueSeparator(L'='));
    // Only ASCII ':' and '=' separate; their fullwidth forms U+FF1A and U+FF1D do not, nor do NUL
    // and other punctuation.
    for (wchar_t c : {L'\0', L' ', L'-', L'/', L';', L'\uff1a', L'\uff1d'}) EXPECT_EQ(0, IsValueSeparator(c)) << int(c);
}

}  // namespace
