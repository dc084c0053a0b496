// Option sources: environment texts, registry values under both roots, the
// fallback order, and saving.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "frame/base/options.h"
#include "frame/base/plugin_state.h"
#include "support/capture.h"
#include "support/registry.h"
#include "takecmd/hostkit.h"

namespace {

// Each test that sets this variable deletes it again before returning.
constexpr const wchar_t* VARIABLE = L"Skylatch_Test_Option";

// Holds a text, the expected return code and the value expected on success. The cases use 0 for
// parsed and in range, 1 for unparsable or absent, and 2 for parsed but outside the range.
struct EnvCase {
    const wchar_t* text;
    int result;
    int value;
};

TEST(EnvironmentOption, NumberFormsAndRanges) {
    // Range 10..1000. Leading spaces pass but trailing ones do not; "0x" and "0X" read hex; only
    // an upper-case "MS" suffix is allowed; "+20" passes and "-20" is out of range. "NO" reads as
    // a number out of range while "no" is unparsable, and "0x" and blank read as out of range.
    // Values over int range, such as 0xFFFFFFFF, are unparsable.
    const EnvCase cases[] = {
        {L"250", 0, 250},      {L" 250", 0, 250},  {L"250 ", 1, 0},  {L"0x64", 0, 100}, {L"0X64", 0, 100},
        {L"250MS", 0, 250},    {L"250ms", 1, 0},   {L"250Ms", 1, 0}, {L"5", 2, 0},      {L"5000", 2, 0},
        {L"10", 0, 10},        {L"1000", 0, 1000}, {L"-20", 2, 0},   {L"+20", 0, 20},   {L"NO", 2, 0},
        {L"no", 1, 0},         {L"0x", 2, 0},      {L"   ", 2, 0},   {L"abc", 1, 0},    {L"99999999999", 1, 0},
        {L"0xFFFFFFFF", 1, 0}, {L"1 2", 1, 0},     {L"0x1g", 1, 0},
    };
    for (const EnvCase& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        SetEnvironmentVariableW(VARIABLE, c.text);
        // The -7 preset shows whether the call wrote the output on a failing return.
        int value = -7;
        EXPECT_EQ(c.result, ReadEnvironmentOption(VARIABLE, &value, 10, 1000));
        EXPECT_EQ(c.result == 0 ? c.value : -7, value) << "written only on success";
    }
    SetEnvironmentVariableW(VARIABLE, nullptr);
}

TEST(EnvironmentOption, FullRangeWordsAndSigns) {
    const EnvCase cases[] = {
        {L"NO", 0, 0},        {L"OFF", 0, 0}, {L"-1", 0, -1}, {L"-2147483648", 0, INT_MIN}, {L"2147483647", 0, INT_MAX},
        {L"2147483648", 1, 0}};
    for (const EnvCase& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        SetEnvironmentVariableW(VARIABLE, c.text);
        int value = -7;
        EXPECT_EQ(c.result, ReadEnvironmentOption(VARIABLE, &value, INT_MIN, INT_MAX));
        if (c.result == 0) {
            EXPECT_EQ(c.value, value);
        }
    }
    SetEnvironmentVariableW(VARIABLE, nullptr);
}

TEST(EnvironmentOption, UnsetEmptyTooLongAndMissingArguments) {
    int value = -7;
    SetEnvironmentVariableW(VARIABLE, nullptr);
    EXPECT_EQ(1, ReadEnvironmentOption(VARIABLE, &value, 10, 1000));
    SetEnvironmentVariableW(VARIABLE, L"");
    EXPECT_EQ(1, ReadEnvironmentOption(VARIABLE, &value, 10, 1000));

    // 1023 characters still fit the buffer; 1024 and more read as unparsable.
    std::wstring fits = std::wstring(1020, L' ') + L"125";
    SetEnvironmentVariableW(VARIABLE, fits.c_str());
    EXPECT_EQ(0, ReadEnvironmentOption(VARIABLE, &value, 10, 1000));
    EXPECT_EQ(125, value);
    std::wstring tooLong = std::wstring(1021, L' ') + L"125";
    SetEnvironmentVariableW(VARIABLE, tooLong.c_str());
    EXPECT_EQ(1, ReadEnvironmentOption(VARIABLE, &value, 10, 1000));

    // A null name or a null output pointer returns -1, distinct from an unset variable's 1.
    EXPECT_EQ(-1, ReadEnvironmentOption(nullptr, &value, 10, 1000));
    EXPECT_EQ(-1, ReadEnvironmentOption(VARIABLE, nullptr, 10, 1000));
    SetEnvironmentVariableW(VARIABLE, nullptr);
}

class RegistryOptionTest : public ::testing::Test {
protected:
    // Provides a clean options key for each test and lives for the whole test.
    ScopedOptionsKeys keys_;
};

TEST_F(RegistryOptionTest, OnlyAFourByteDwordInRangeCounts) {
    int value = -7;
    // Before anything is written the key is missing, which returns -1 rather than 1.
    EXPECT_EQ(-1, ReadRegistryOption(L"TimerMS", HKEY_CURRENT_USER, 10, 1000, &value)) << "no key";

    const wchar_t text[] = L"250";
    const BYTE bytes[8] = {0xFA, 0, 0, 0, 0, 0, 0, 0};
    const ULONGLONG qword = 250;
    const struct {
        DWORD type;
        const void* data;
        DWORD size;
        int result;
    } cases[] = {
        {REG_SZ, text, sizeof text, 1},       {REG_BINARY, bytes, 4, 1}, {REG_DWORD, bytes, 2, 1},
        {REG_QWORD, &qword, sizeof qword, 1}, {REG_BINARY, bytes, 8, 1}, {REG_DWORD, bytes, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " size " << c.size);
        ASSERT_TRUE(WriteOptionValue(HKEY_CURRENT_USER, L"TimerMS", c.type, c.data, c.size));
        value = -7;
        EXPECT_EQ(c.result, ReadRegistryOption(L"TimerMS", HKEY_CURRENT_USER, 10, 1000, &value));
        EXPECT_EQ(c.result == 0 ? 250 : -7, value);
    }

    // Absent value with the key present returns 1; 2000 above 1000 returns 2.
    EXPECT_EQ(1, ReadRegistryOption(L"RestoreFocus", HKEY_CURRENT_USER, 10, 1000, &value)) << "absent value";
    ASSERT_TRUE(WriteOptionDword(HKEY_CURRENT_USER, L"TimerMS", 2000));
    EXPECT_EQ(2, ReadRegistryOption(L"TimerMS", HKEY_CURRENT_USER, 10, 1000, &value));
    // 0xFFFFFFFF in the full int range reads back as -1.
    ASSERT_TRUE(WriteOptionDword(HKEY_CURRENT_USER, L"AlwaysCenter", 0xFFFFFFFF));
    EXPECT_EQ(0, ReadRegistryOption(L"AlwaysCenter", HKEY_CURRENT_USER, INT_MIN, INT_MAX, &value));
    EXPECT_EQ(-1, value) << "read back as signed";
    EXPECT_EQ(-1, ReadRegistryOption(nullptr, HKEY_CURRENT_USER, 10, 1000, &value));
    EXPECT_EQ(-1, ReadRegistryOption(L"TimerMS", HKEY_CURRENT_USER, 10, 1000, nullptr));
}

// The sources are tried in order: environment, then the per-user key, then the machine key, then
// the default. Each source is skipped when its value is unusable (wrong type, out of range,
// unparsable).
TEST_F(RegistryOptionTest, LoadOptionFallsBackAlongItsSources) {
    SetEnvironmentVariableW(VARIABLE, nullptr);
    EXPECT_EQ(125, LoadOption(VARIABLE, L"TimerMS", 10, 1000, 125)) << "nothing anywhere";

    ASSERT_TRUE(WriteOptionDword(HKEY_LOCAL_MACHINE, L"TimerMS", 300));
    EXPECT_EQ(300, LoadOption(VARIABLE, L"TimerMS", 10, 1000, 125));

    const wchar_t text[] = L"200";
    ASSERT_TRUE(WriteOptionValue(HKEY_CURRENT_USER, L"TimerMS", REG_SZ, text, sizeof text));
    // A per-user text value is skipped, so the machine key's 300 still wins.
    EXPECT_EQ(300, LoadOption(VARIABLE, L"TimerMS", 10, 1000, 125)) << "text under HKCU is ignored";

    ASSERT_TRUE(WriteOptionDword(HKEY_CURRENT_USER, L"TimerMS", 2000));
    EXPECT_EQ(300, LoadOption(VARIABLE, L"TimerMS", 10, 1000, 125)) << "out of range under HKCU";
    ASSERT_TRUE(WriteOptionDword(HKEY_LOCAL_MACHINE, L"TimerMS", 5));
    // Both registry values out of range (2000 and 5), so the default 125 is returned.
    EXPECT_EQ(125, LoadOption(VARIABLE, L"TimerMS", 10, 1000, 125)) << "out of range under both";

    ASSERT_TRUE(WriteOptionDword(HKEY_CURRENT_USER, L"TimerMS", 200));
    EXPECT_EQ(200, LoadOption(VARIABLE, L"TimerMS", 10, 1000, 125));
    // A null variable name skips the environment and goes straight to the registry.
    EXPECT_EQ(200, LoadOption(nullptr, L"TimerMS", 10, 1000, 125)) << "no variable: registry";

    // An environment value that is out of range, a word or lower-case "ms" falls through to the
    // per-user 200.
    for (const wchar_t* text : {L"5000", L"fast", L"250ms"}) {
        SCOPED_TRACE(Narrow(text));
        SetEnvironmentVariableW(VARIABLE, text);
        EXPECT_EQ(200, LoadOption(VARIABLE, L"TimerMS", 10, 1000, 125));
    }
    SetEnvironmentVariableW(VARIABLE, L"0x64");
    // A valid environment value, hex 0x64 = 100, wins over the registry.
    EXPECT_EQ(100, LoadOption(VARIABLE, L"TimerMS", 10, 1000, 125)) << "environment first";
    SetEnvironmentVariableW(VARIABLE, nullptr);
}

TEST_F(RegistryOptionTest, SaveWritesExactlyFourDwordsInOrder) {
    ResetPluginState();
    // Options is set as an aggregate, so the list follows its member order.
    State.Options = {-1, 0, 7, 250};  // AlwaysCenter, RestoreFocus, Console2Only, TimerMS
    OutputCapture output;
    EXPECT_EQ(0, SaveOptions());
    EXPECT_EQ(L"\r\nOptions saved to the registry.\r\n", output.Out());
    EXPECT_EQ(L"", output.Err());

    const OptionsKeyContent key = ReadOptionsKey(HKEY_CURRENT_USER);
    // Every saved value is a 4-byte DWORD under the per-user key, with no subkeys. -1 is stored as
    // 0xFFFFFFFF.
    EXPECT_EQ(std::vector<std::wstring>{}, key.wrongTyped) << "stored as another type or size";
    EXPECT_EQ(0u, key.subkeys);
    // By name: the registry does not keep the write order.
    EXPECT_EQ((std::map<std::wstring, DWORD>{
                  {L"AlwaysCenter", 0xFFFFFFFF}, {L"Console2Only", 7}, {L"RestoreFocus", 0}, {L"TimerMS", 250}}),
              key.dwords);

    // The write order itself.
    StoredOption stored[SAVED_OPTIONS];
    // OptionsInSaveOrder fills SAVED_OPTIONS records in the order SaveOptions uses: TimerMS,
    // Console2Only, AlwaysCenter, RestoreFocus.
    OptionsInSaveOrder(State.Options, stored);
    std::vector<std::pair<std::wstring, DWORD>> written;
    for (const StoredOption& option : stored) written.emplace_back(option.ValueName, option.Data);
    EXPECT_EQ((std::vector<std::pair<std::wstring, DWORD>>{
                  {L"TimerMS", 250}, {L"Console2Only", 7}, {L"AlwaysCenter", 0xFFFFFFFF}, {L"RestoreFocus", 0}}),
              written);

    int value = 0;
    EXPECT_EQ(0, ReadRegistryOption(L"AlwaysCenter", HKEY_CURRENT_USER, INT_MIN, INT_MAX, &value));
    EXPECT_EQ(-1, value);
    // -1 means the machine key does not exist, so saving writes only the per-user root.
    EXPECT_EQ(-1, ReadRegistryOption(L"TimerMS", HKEY_LOCAL_MACHINE, 10, 1000, &value)) << "never written there";
    ResetPluginState();
}

}  // namespace
