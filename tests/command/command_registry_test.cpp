// The command's /R and /S against the real registry of the test prefix.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "command/command.h"
#include "frame/base/plugin_state.h"
#include "expected_texts.h"
#include "support/capture.h"
#include "support/registry.h"
#include "takecmd/hostkit.h"

namespace {

class CommandRegistryTest : public testing::Test {
protected:
    // Each test starts from a reset state with options that differ from the defaults, so a reload
    // that keeps the current values would show.
    void SetUp() override {
        HostSetVariable(L"_batch", L"0");
        ResetPluginState();
        State.Options = {0, 1, 1, 200};  // AlwaysCenter, RestoreFocus, Console2Only, TimerMS
    }
    void TearDown() override {
        // Removes the environment variables one test sets, so they cannot reach the next test.
        SetEnvironmentVariableW(L"Skylatch_Timer", nullptr);
        SetEnvironmentVariableW(L"Skylatch_Always_Center", nullptr);
        SetEnvironmentVariableW(L"Skylatch_Console2_Only", nullptr);
        ResetPluginState();
    }

    // Passes a writable, NUL-ended copy of the line and clears the captured output first.
    int Run(const std::wstring& arguments) {
        std::vector<wchar_t> text(arguments.begin(), arguments.end());
        text.push_back(L'\0');
        output_.Clear();
        return skylatch(text.data());
    }

    void ExpectOptions(int alwaysCenter, int restoreFocus, int console2Only, int timerMS) {
        EXPECT_EQ(alwaysCenter, State.Options.AlwaysCenter);
        EXPECT_EQ(restoreFocus, State.Options.RestoreFocus);
        EXPECT_EQ(console2Only, State.Options.Console2Only);
        EXPECT_EQ(timerMS, State.Options.TimerMS);
    }

    ScopedOptionsKeys keys_;
    OutputCapture output_;
};

TEST_F(CommandRegistryTest, ReloadReadsTheRegistryOnlyUserKeyFirst) {
    // The user key gives TimerMS 300 and AlwaysCenter 2, beating the machine key's AlwaysCenter 0;
    // RestoreFocus 0 comes from the machine key alone.
    ASSERT_TRUE(WriteOptionDword(HKEY_CURRENT_USER, L"TimerMS", 300));
    ASSERT_TRUE(WriteOptionDword(HKEY_CURRENT_USER, L"AlwaysCenter", 2));
    ASSERT_TRUE(WriteOptionDword(HKEY_LOCAL_MACHINE, L"AlwaysCenter", 0));
    ASSERT_TRUE(WriteOptionDword(HKEY_LOCAL_MACHINE, L"RestoreFocus", 0));
    // The environment overrides the registry at load, never on reload.
    SetEnvironmentVariableW(L"Skylatch_Timer", L"50");
    SetEnvironmentVariableW(L"Skylatch_Always_Center", L"0");
    SetEnvironmentVariableW(L"Skylatch_Console2_Only", L"1");

    EXPECT_EQ(0, Run(L"/R"));
    // The environment's timer of 50 and other values are ignored on reload.
    ExpectOptions(2, 0, 0, 300);  // Console2Only is in neither key: its default
    EXPECT_EQ(ExpectedDisplay(L"put beside Window", L"Never", L"No", 300), output_.Out());
    EXPECT_EQ(L"", output_.Err());
}

TEST_F(CommandRegistryTest, ReloadFallsBackPastUnusableValuesAndYieldsToSwitches) {
    ASSERT_TRUE(WriteOptionDword(HKEY_CURRENT_USER, L"TimerMS", 2000));  // out of range
    ASSERT_TRUE(WriteOptionDword(HKEY_LOCAL_MACHINE, L"TimerMS", 400));
    ASSERT_TRUE(WriteOptionValue(HKEY_CURRENT_USER, L"RestoreFocus", REG_SZ, L"0", 4));  // not a DWORD
    ASSERT_TRUE(WriteOptionDword(HKEY_CURRENT_USER, L"Console2Only", 0xFFFFFFFF));       // -1: Yes
    ASSERT_TRUE(WriteOptionDword(HKEY_CURRENT_USER, L"AlwaysCenter", 0xFFFFFFFE));       // -2: as Needed

    // Lowercase /r is accepted; the out-of-range user timer falls back to the machine key's 400,
    // and the string RestoreFocus gives its default 2, not the 1 set before the test.
    EXPECT_EQ(0, Run(L"/r"));
    ExpectOptions(-2, 2, -1, 400);
    EXPECT_EQ(ExpectedDisplay(L"as Needed", L"Console2 and WinTerm only", L"Yes", 400), output_.Out());

    // Switches given with /R win over what it reads, whatever their order.
    EXPECT_EQ(0, Run(L"/C:A /R /T:40"));
    ExpectOptions(1, 2, -1, 40);
}

TEST_F(CommandRegistryTest, ReloadWithNothingStoredGivesTheDefaults) {
    EXPECT_EQ(0, Run(L"/R"));
    // With no key, the defaults: AlwaysCenter 1, RestoreFocus 2, Console2Only 0 and 125 ms.
    ExpectOptions(1, 2, 0, 125);
    EXPECT_EQ(ExpectedDisplay(L"Always", L"Console2 and WinTerm only", L"No", 0), output_.Out());
}

TEST_F(CommandRegistryTest, SaveWritesTheFourValuesAfterTheDisplay) {
    // /S stands before /T:250 and still saves 250, so the save follows all switches; /C:W is
    // stored as 2, and only the user key is written.
    EXPECT_EQ(0, Run(L"/C:W /S /T:250"));
    EXPECT_EQ(ExpectedDisplay(L"put beside Window", L"Always", L"Yes", 250) + L"\r\nOptions saved to the registry.\r\n",
              output_.Out());
    EXPECT_EQ(L"", output_.Err());
    const OptionsKeyContent stored = ReadOptionsKey(HKEY_CURRENT_USER);
    EXPECT_EQ((std::map<std::wstring, DWORD>{
                  {L"TimerMS", 250}, {L"Console2Only", 1}, {L"AlwaysCenter", 2}, {L"RestoreFocus", 1}}),
              stored.dwords);
    EXPECT_EQ(std::vector<std::wstring>{}, stored.wrongTyped) << "stored as another type or size";
    EXPECT_FALSE(ReadOptionsKey(HKEY_LOCAL_MACHINE).keyExists);

    // A value read back by /R is the one saved, negative ones included.
    State.Options.AlwaysCenter = -1;
    // -1 is saved as 0xFFFFFFFF; after /D /C:N change things, /R brings back -1 and the other
    // saved values.
    EXPECT_EQ(0, Run(L"/S"));
    EXPECT_EQ(0xFFFFFFFFu, ReadOptionsKey(HKEY_CURRENT_USER).dwords[L"AlwaysCenter"]);
    EXPECT_EQ(0, Run(L"/D /C:N"));
    EXPECT_EQ(0, Run(L"/R"));
    ExpectOptions(-1, 1, 1, 250);
}

TEST_F(CommandRegistryTest, NothingIsSavedWhenAnyTokenIsRejected) {
    // Each line holds a rejected token: unknown /X, /T:5, /D together with /R, and /L:MAYBE. The
    // command returns 1, shows nothing, and creates no key, even with /S earlier on the line.
    for (const wchar_t* arguments : {L"/S /X", L"/C:W /S /T:5", L"/D /R /S", L"/S /L:MAYBE"}) {
        SCOPED_TRACE(Narrow(arguments));
        EXPECT_EQ(1, Run(arguments));
        EXPECT_EQ(L"", output_.Out());
        EXPECT_FALSE(ReadOptionsKey(HKEY_CURRENT_USER).keyExists);
    }
    // /? returns 0 and ends the command before the save.
    EXPECT_EQ(0, Run(L"/S /?"));  // help ends the command before the save
    EXPECT_FALSE(ReadOptionsKey(HKEY_CURRENT_USER).keyExists);
}

TEST_F(CommandRegistryTest, FailedSaveReportsAndReturnsTwoKeepingTheNewValues) {
    // With VolatileParentKey in place the save fails: return 2, the display still printed, the
    // error on standard error and the new /C:W value of 2 kept in memory.
    VolatileParentKey parent;
    ASSERT_TRUE(parent.Ready());
    EXPECT_EQ(2, Run(L"/C:W /S"));
    EXPECT_EQ(ExpectedDisplay(L"put beside Window", L"Always", L"Yes", 200), output_.Out());
    EXPECT_EQ(L"Skylatch plugin: Error saving options to the registry\r\n", output_.Err());
    ExpectOptions(2, 1, 1, 200);
    EXPECT_FALSE(ReadOptionsKey(HKEY_CURRENT_USER).keyExists);
}

}  // namespace
