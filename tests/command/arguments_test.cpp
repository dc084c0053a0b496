#include <gtest/gtest.h>

#include "command/arguments.h"

namespace {

struct NumberCase {
    const wchar_t* text;
    int result;
    DWORD value;
};

TEST(ParseNumber, AcceptsDecimalAndHexWholeTexts) {
    const NumberCase cases[] = {
        {L"0", 0, 0},
        {L"125", 0, 125},
        {L"16", 0, 16},
        {L"010", 0, 10},  // leading zeros are not octal
        {L"0x10", 0, 16},
        {L"0x7D", 0, 125},
        {L"0X7d", 0, 125},
        {L"4294967295", 0, 4294967295u},
        {L"0xFFFFFFFF", 0, 4294967295u},
        {L"0000000000004294967295", 0, 4294967295u},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "text index " << (&c - cases));
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(c.result, ParseNumber(c.text, &value));
        EXPECT_EQ(c.value, value);
    }
}

TEST(ParseNumber, RejectsEverythingElseAndLeavesTheValue) {
    const wchar_t* rejected[] = {
        L"",      L"+5",   L" 5",     L"5 ",           L"-1",          L"0x",
        L"0xG",   L"12MS", L"1 2",    L"4294967296",   L"0x100000000", L"99999999999999999999",
        L"0x0x5", L"x10",  L"\x0661", L"\xFF11\xFF12",  // Arabic-Indic and fullwidth digits
        L"5\t",
    };
    for (size_t i = 0; i < sizeof rejected / sizeof rejected[0]; ++i) {
        SCOPED_TRACE(testing::Message() << "rejected index " << i);
        DWORD value = 77;
        EXPECT_EQ(-1, ParseNumber(rejected[i], &value));
        EXPECT_EQ(77u, value);
    }
}

TEST(ParseNumber, NullPointers) {
    DWORD value = 5;
    EXPECT_EQ(-1, ParseNumber(nullptr, &value));
    EXPECT_EQ(5u, value);
    EXPECT_EQ(-1, ParseNumber(L"5", nullptr));
}

}  // namespace
