// What the command layer's tokenizer and yes/no reader print: an overflow and
// a text that is no yes or no are reported on standard error with the
// plug-in's header; everything else passes silently, with the pure
// functions' results (tests/command/arguments_test.cpp tests those).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "argument_cases.h"
#include "command/arguments.h"
#include "support/capture.h"
#include "takecmd/hostkit.h"

namespace {

using namespace argument_cases;

// Builds the exact error text for a full store, blank before the line end included; a write
// position of 8191, for example, gives "... b = 8191, MAX_ARG_LEN = 8192 \r\n".
std::wstring OverflowMessage(int storeAt) {
    return L"Skylatch plugin: Buffer overflow: b = " + std::to_wstring(storeAt) + L", MAX_ARG_LEN = 8192 \r\n";
}

class ArgumentsReportTest : public testing::Test {
protected:
    // With _batch at "0" the reports carry no batch file name and line ahead of the message.
    void SetUp() override { HostSetVariable(L"_batch", L"0"); }
    OutputCapture output_;
};

TEST_F(ArgumentsReportTest, TextsThatFitFillTheTableSilently) {
    std::vector<std::wstring> texts;
    for (const TokenCase& c : TokenCases()) texts.push_back(c.text);
    for (const std::wstring& text : FullTexts()) texts.push_back(text);
    // A table of its own for the pure tokenizer, so the reference scan never touches the global
    // Arguments that ParseArguments fills.
    static ArgumentTable expected;
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(Narrow(text.substr(0, 40)) + (text.size() > 40 ? "..." : ""));
        output_.Clear();
        // The pure scan is the reference: the command must return the same count and leave the
        // global table with the same ArgCount.
        const TokenScan scan = TokenizeArguments(text.c_str(), expected);
        EXPECT_EQ(scan.Count, ParseArguments(text.c_str()));
        EXPECT_EQ(expected.ArgCount, Arguments.ArgCount);
        EXPECT_EQ(L"", output_.Err());
        EXPECT_EQ(L"", output_.Out());
    }
}

TEST_F(ArgumentsReportTest, NullTextLeavesTheTableAloneSilently) {
    // Two tokens are stored first, so that after the null call the table can be seen to still hold
    // them, "/b" kept as "/B".
    ASSERT_EQ(2, ParseArguments(L"/a /b"));
    EXPECT_EQ(-1, ParseArguments(nullptr));
    EXPECT_EQ(2, Arguments.ArgCount);
    EXPECT_STREQ(L"/B", Arguments.ArgText[1]);
    EXPECT_EQ(L"", output_.Err());
}

TEST_F(ArgumentsReportTest, OverflowReportsTheWritePositionAndLeavesNoTokens) {
    for (const OverflowCase& c : OverflowCases()) {
        SCOPED_TRACE(c.name);
        // Starting from a two-token table makes the ArgCount of 0 afterwards prove that the
        // overflow emptied it.
        ParseArguments(L"/a /b");
        output_.Clear();
        EXPECT_EQ(-1, ParseArguments(c.text.c_str()));
        EXPECT_EQ(0, Arguments.ArgCount);
        EXPECT_EQ(OverflowMessage(c.storeAt), output_.Err());
        EXPECT_EQ(L"", output_.Out());
    }
}

// Whatever the text, the command's table and message follow the scan.
TEST_F(ArgumentsReportTest, RandomTextsReportExactlyTheScansOverflow) {
    std::mt19937 random(20240611);
    static ArgumentTable expected;
    for (int round = 0; round < 400; ++round) {
        const std::wstring text = RandomText(random);
        SCOPED_TRACE(testing::Message() << "round " << round << " length " << text.size());
        output_.Clear();
        const TokenScan scan = TokenizeArguments(text.c_str(), expected);
        EXPECT_EQ(scan.Count, ParseArguments(text.c_str()));
        EXPECT_EQ(expected.ArgCount, Arguments.ArgCount);
        // The message appears only when the scan reports a full store, and it names the scan's own
        // write position.
        EXPECT_EQ(scan.Fault == TokenFault::StoreFull ? OverflowMessage(scan.StoreAt) : L"", output_.Err());
        // Stops at the first failing round, so a single broken rule yields one report rather than
        // up to 400.
        if (HasFailure()) break;
    }
}

TEST_F(ArgumentsReportTest, YesNoAcceptsSilently) {
    for (const YesNoCase& c : YesNoAccepted()) {
        SCOPED_TRACE(Narrow(c.text));
        // 7 is neither value a yes or no gives, so it shows whether ParseYesNo wrote anything.
        int value = 7;
        EXPECT_EQ(0, ParseYesNo(c.text, &value));
        EXPECT_EQ(c.value, value);
    }
    EXPECT_EQ(L"", output_.Err());
}

TEST_F(ArgumentsReportTest, YesNoRejectsOtherTextsQuotingThem) {
    for (const wchar_t* text : YesNoRejected()) {
        SCOPED_TRACE(Narrow(text));
        output_.Clear();
        int value = 7;
        EXPECT_EQ(1, ParseYesNo(text, &value));
        EXPECT_EQ(7, value);
        // The rejected text is quoted as given, not upper-cased, and only on standard error.
        EXPECT_EQ(L"Skylatch plugin: Should be YES or NO: \"" + std::wstring(text) + L"\"\r\n", output_.Err());
        EXPECT_EQ(L"", output_.Out());
    }
}

TEST_F(ArgumentsReportTest, YesNoNullPointersAreSilent) {
    int value = 7;
    // Null pointers return -1 with no message, unlike a rejected text, which returns 1 and prints
    // one.
    EXPECT_EQ(-1, ParseYesNo(nullptr, &value));
    EXPECT_EQ(-1, ParseYesNo(L"yes", nullptr));
    EXPECT_EQ(7, value);
    EXPECT_EQ(L"", output_.Err());
}

}  // namespace
