// Option sources fed values of every type and size, a save whose key is
// removed while it writes, and the variables written into a buffer of the
// host's size with guards behind it.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "command/command.h"
#include "detect/variables.h"
#include "frame/base/options.h"
#include "frame/base/plugin_state.h"
#include "support/capture.h"
#include "support/registry.h"
#include "support/win32_checks.h"
#include "takecmd/hostkit.h"
#include "frame/pure/unique.h"

namespace {

constexpr int INT_MIN_ = -2147483647 - 1;
constexpr int INT_MAX_ = 2147483647;

struct RawValue {
    const char* name;
    DWORD type;
    std::vector<unsigned char> data;
    bool accepted;  // a 4-byte REG_DWORD
    int value;      // its signed value when accepted
};

std::vector<RawValue> RawValues() {
    std::vector<RawValue> values;
    for (DWORD size = 0; size <= 8; ++size)
        values.push_back({"REG_BINARY", REG_BINARY, std::vector<unsigned char>(size, 0x32), false, 0});
    for (DWORD size : {0u, 1u, 2u, 3u, 5u, 8u, 16u})
        values.push_back({"REG_DWORD of another size", REG_DWORD, std::vector<unsigned char>(size, 0x20), false, 0});
    const wchar_t text[] = L"300";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    values.push_back({"REG_SZ", REG_SZ, {bytes, bytes + sizeof text}, false, 0});
    values.push_back({"REG_EXPAND_SZ", REG_EXPAND_SZ, {bytes, bytes + sizeof text}, false, 0});
    values.push_back({"REG_MULTI_SZ", REG_MULTI_SZ, {bytes, bytes + sizeof text}, false, 0});
    values.push_back({"REG_QWORD", REG_QWORD, {0x2C, 1, 0, 0, 0, 0, 0, 0}, false, 0});
    values.push_back({"REG_DWORD_BIG_ENDIAN", REG_DWORD_BIG_ENDIAN, {0, 0, 1, 0x2C}, false, 0});
    values.push_back({"REG_NONE of 4 bytes", REG_NONE, {0x2C, 1, 0, 0}, false, 0});
    values.push_back({"REG_DWORD 300", REG_DWORD, {0x2C, 1, 0, 0}, true, 300});
    values.push_back({"REG_DWORD 0xFFFFFFFF", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, true, -1});
    values.push_back({"REG_DWORD 0x80000000", REG_DWORD, {0, 0, 0, 0x80}, true, INT_MIN_});
    values.push_back({"REG_DWORD 0x7FFFFFFF", REG_DWORD, {0xFF, 0xFF, 0xFF, 0x7F}, true, INT_MAX_});
    values.push_back({"REG_DWORD 9", REG_DWORD, {9, 0, 0, 0}, true, 9});
    values.push_back({"REG_DWORD 1001", REG_DWORD, {0xE9, 3, 0, 0}, true, 1001});
    return values;
}

::testing::AssertionResult WriteRaw(HKEY root, LPCWSTR name, const RawValue& raw) {
    return WriteOptionValue(root, name, raw.type, raw.data.empty() ? nullptr : raw.data.data(),
                            static_cast<DWORD>(raw.data.size()));
}

class HostileOptionsTest : public testing::Test {
protected:
    void SetUp() override {
        HostSetVariable(L"_batch", L"0");
        ResetPluginState();
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"Skylatch_Timer", nullptr);
        ResetPluginState();
    }
    ScopedOptionsKeys keys_;
};

// Every type and size under either root: only an in-range 4-byte REG_DWORD
// counts; anything else passes on to the next source, ending at the default.
TEST_F(HostileOptionsTest, RegistryValuesOfEveryTypeAndSizeFallBack) {
    const struct {
        LPCWSTR name;
        int minimum, maximum, fallback;
    } options[] = {
        {L"TimerMS", 10, 1000, 125},
        {L"AlwaysCenter", INT_MIN_, INT_MAX_, 1},
    };
    for (const auto& option : options) {
        for (const RawValue& raw : RawValues()) {
            SCOPED_TRACE(testing::Message()
                         << raw.name << " " << raw.data.size() << " bytes for " << Narrow(option.name));
            const bool inRange = raw.accepted && raw.value >= option.minimum && raw.value <= option.maximum;
            // Under HKEY_CURRENT_USER, with a good value under HKEY_LOCAL_MACHINE.
            { ScopedOptionsKeys clean; }
            ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, option.name, raw));
            ASSERT_TRUE(WriteOptionDword(HKEY_LOCAL_MACHINE, option.name, 500));
            EXPECT_EQ(inRange ? raw.value : 500,
                      LoadOption(nullptr, option.name, option.minimum, option.maximum, option.fallback));
            // Under HKEY_LOCAL_MACHINE alone.
            { ScopedOptionsKeys clean; }
            ASSERT_TRUE(WriteRaw(HKEY_LOCAL_MACHINE, option.name, raw));
            EXPECT_EQ(inRange ? raw.value : option.fallback,
                      LoadOption(nullptr, option.name, option.minimum, option.maximum, option.fallback));
            // Under both roots.
            ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, option.name, raw));
            EXPECT_EQ(
                inRange ? raw.value : option.fallback,
                LoadOption(L"Skylatch_Unset_Variable", option.name, option.minimum, option.maximum, option.fallback));
        }
    }
}

// Environment texts of every shape: a number in range wins, anything else
// passes on to the registry (here 333).
TEST_F(HostileOptionsTest, EnvironmentTextsFallBackToTheRegistry) {
    ASSERT_TRUE(WriteOptionDword(HKEY_CURRENT_USER, L"TimerMS", 333));
    const struct {
        std::wstring text;
        int expected;
    } cases[] = {
        {L"250", 250},
        {L"\t 0x64", 100},
        {L"0X3e8", 1000},
        {L"0x-14", 333},  // a sign after 0x reads as -20: out of range
        {L"+50", 50},
        {L"50MS", 50},
        {L"50ms", 333},
        {L"50 ", 333},
        {L"5", 333},
        {L"1001", 333},
        {L"4294967296", 333},
        {L"99999999999999999999", 333},
        {L"-2147483649", 333},
        {L"0x", 333},            // reads as 0: out of range here
        {L"\u0663\u0660", -30},  // Arabic-Indic digits: the runtime's conversion decides
        {L"\uff15\uff10", -50},  // full-width digits: likewise
        {L"50\u00c9", -50},      // upper case but not A to Z: iswupper decides
        {L"%Skylatch_Timer%", 333},
        {std::wstring(1000, L' ') + L"77", 77},
        {std::wstring(1021, L'0') + L"77", 77},   // 1023 characters: fits the buffer
        {std::wstring(1022, L'0') + L"77", 333},  // 1024 characters: does not
        {std::wstring(40000, L'9'), 333},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text.substr(0, 40)) + " length " + std::to_string(c.text.size()));
        ASSERT_TRUE(Win32Ok(SetEnvironmentVariableW(L"Skylatch_Timer", c.text.c_str())));
        int value = LoadOption(L"Skylatch_Timer", L"TimerMS", 10, 1000, 125);
        // A negative expectation: the number or the registry, as the
        // runtime's character tests decide; never anything else.
        if (c.expected < 0)
            EXPECT_TRUE(value == -c.expected || value == 333)
                << "got " << value << ", wanted " << -c.expected << " or 333";
        else
            EXPECT_EQ(c.expected, value);
    }
    // Random texts of every length: never a crash, always a value in range.
    std::mt19937 random(1024);
    const wchar_t alphabet[] = L"0123456789xX+- \tABMSabms\u00e9\u4e2d%";
    for (int n = 0; n < 3000; ++n) {
        std::wstring text(1 + random() % 1100, L'0');
        for (wchar_t& c : text) c = alphabet[random() % (sizeof alphabet / sizeof alphabet[0] - 1)];
        SetEnvironmentVariableW(L"Skylatch_Timer", text.c_str());
        const int value = LoadOption(L"Skylatch_Timer", L"TimerMS", 10, 1000, 125);
        ASSERT_GE(value, 10) << "for " << Narrow(text.substr(0, 60)) << " (" << text.size() << " characters)";
        ASSERT_LE(value, 1000) << "for " << Narrow(text.substr(0, 60)) << " (" << text.size() << " characters)";
    }
}

// The options key removed by another thread as soon as the save creates it:
// the writes that follow fail on the removed key. The removal races with the
// writes, so the save is repeated until the removal comes first (on this
// machine it does at the first attempt); the options in memory and the
// messages are checked on every attempt, whichever way it went.
DWORD WINAPI RemoveKeyWhenCreated(LPVOID parameter) {
    HANDLE armed = static_cast<HANDLE>(parameter);
    UniqueKey parent;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\DIZevizer", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, parent.Put(),
                    nullptr);
    UniqueHandle changed(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    RegNotifyChangeKeyValue(parent.Get(), TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, changed.Get(),
                            TRUE);
    SetEvent(armed);
    if (WaitForSingleObject(changed.Get(), 5000) == WAIT_OBJECT_0) RegDeleteTreeW(parent.Get(), L"Skylatch");
    return 0;
}

TEST_F(HostileOptionsTest, SaveOntoARemovedKeyReportsTheFailureAndKeepsTheOptions) {
    OutputCapture output;
    int failures = 0, attempts = 0;
    for (; attempts < 40 && failures == 0; ++attempts) {
        { ScopedOptionsKeys clean; }
        State.Options = {2, 0, 1, 400};
        UniqueHandle armed(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        UniqueHandle thread(CreateThread(nullptr, 0, RemoveKeyWhenCreated, armed.Get(), 0, nullptr));
        WaitForSingleObject(armed.Get(), 5000);
        output.Clear();
        const int result = SaveOptions();
        WaitForSingleObject(thread.Get(), 10000);

        EXPECT_EQ(2, State.Options.AlwaysCenter);
        EXPECT_EQ(0, State.Options.RestoreFocus);
        EXPECT_EQ(1, State.Options.Console2Only);
        EXPECT_EQ(400, State.Options.TimerMS);
        if (result == 0) {
            EXPECT_EQ(L"\r\nOptions saved to the registry.\r\n", output.Out());
            continue;  // the writes were quicker than the removal this time
        }
        ++failures;
        EXPECT_EQ(2, result);
        EXPECT_EQ(L"Skylatch plugin: Error saving options to the registry\r\n", output.Err());
        EXPECT_EQ(L"", output.Out());
    }
    std::printf("save onto a removed key: failed as staged at attempt %d\n", attempts);
    if (failures == 0) GTEST_SKIP() << "the removal never came between the writes on this machine";
}

// The five variables write into the host's 8192-character buffer: nothing
// is written past their own short text, let alone past the buffer.
TEST_F(HostileOptionsTest, VariablesStayInsideTheHostsBuffer) {
    constexpr size_t SIZE = 8192, GUARDS = 64;
    SetEnvironmentVariableW(L"ConEmuHWND", (L"0x" + std::wstring(9000, L'F')).c_str());
    SetEnvironmentVariableW(L"ConEmuPID", std::wstring(9000, L'9').c_str());
    const HWND handles[] = {nullptr, reinterpret_cast<HWND>(0x1), reinterpret_cast<HWND>(0xFFFFFFFF),
                            reinterpret_cast<HWND>(0xABCDEF12)};
    int(__stdcall* const functions[])(LPWSTR) = {_conemu, _console2, _tcmdtab, _terminal, _winterm};
    const char* const names[] = {"_conemu", "_console2", "_tcmdtab", "_terminal", "_winterm"};
    for (HWND handle : handles) {
        State.Console2Window = handle;
        State.WinTermWindow = handle;
        State.TerminalWindow = handle;
        for (size_t f = 0; f < std::size(functions); ++f) {
            SCOPED_TRACE(testing::Message() << names[f] << " with the stored windows " << handle);
            std::vector<wchar_t> buffer(SIZE + GUARDS, L'\xFEFE');
            ASSERT_EQ(0, functions[f](buffer.data()));
            const size_t length = wcsnlen(buffer.data(), SIZE);
            EXPECT_TRUE(length == 1 || length == 10)
                << "wrote " << length
                << " characters, wanted 1 or 10: " << Narrow(std::wstring(buffer.data(), length)).substr(0, 40);
            for (size_t i = length + 1; i < buffer.size(); ++i) ASSERT_EQ(L'\xFEFE', buffer[i]) << i;
        }
    }
    SetEnvironmentVariableW(L"ConEmuHWND", nullptr);
    SetEnvironmentVariableW(L"ConEmuPID", nullptr);
}

}  // namespace
