// The user guide quotes what the plug-in prints. Every message of its
// Messages table, and the other lines it quotes, must be what the real DLL
// writes: the DLL is loaded the way the host loads it and made to print each
// of them; a message that cannot be staged here must at least be in the DLL.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/child_process.h"
#include "support/plugin_module.h"
#include "support/registry.h"
#include "takecmd/hostkit.h"
#include "frame/core/plugin.h"

namespace {

const std::wstring PREFIX = L"Skylatch plugin: ";

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    return wide;
}

std::string ReadFile(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The guide as the build copied it beside the test program.
std::wstring Guide() { return Widen(ReadFile(ProgramFolder() + L"user-guide.md")); }

// The code spans of the first cell of each row of the guide's Messages table.
std::vector<std::wstring> QuotedMessages(const std::wstring& guide) {
    std::vector<std::wstring> messages;
    size_t section = guide.find(L"\n## Messages\n");
    if (section == std::wstring::npos) return messages;
    size_t sectionEnd = guide.find(L"\n## ", section + 1);
    std::wistringstream lines(guide.substr(section, sectionEnd - section));
    std::wstring line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 3, L"| `") != 0) continue;
        std::wstring cell = line.substr(2, line.find(L" | ", 2) - 2);
        for (size_t open = cell.find(L'`'); open != std::wstring::npos; open = cell.find(L'`', open)) {
            size_t close = cell.find(L'`', open + 1);
            if (close == std::wstring::npos) break;
            messages.push_back(cell.substr(open + 1, close - open - 1));
            open = close + 1;
        }
    }
    return messages;
}

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Whether the DLL file holds text as UTF-16.
bool DllHolds(const std::wstring& text) {
    const std::string dll = ReadFile(ProgramFolder() + PLUGIN_DLL_NAME);
    const std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return dll.find(bytes) != std::string::npos;
}

void ResetHost() {
    HostSetVariable(L"_4ver", L"30.00");
    HostSetVariable(L"_transient", L"0");
    HostSetVariable(L"_pipe", L"0");
    HostSetVariable(L"_batch", L"0");
    HostSetVariable(L"_batchname", L"");
    HostSetVariable(L"_batchline", L"-1");
}

// Every line the plug-in writes in a set of sessions that stage each message
// a user can meet: loads, refusals, the command's errors, a save that works,
// one that fails, and an error inside a batch file.
std::set<std::wstring> PrintedLines() {
    std::set<std::wstring> printed;
    auto keep = [&printed](const OutputCapture& output) {
        for (const auto& line : Lines(output.Out())) printed.insert(line);
        for (const auto& line : Lines(output.Err())) printed.insert(line);
    };
    ScopedOptionsKeys keys;
    {
        ResetHost();
        OutputCapture output;
        PluginModule plugin;
        EXPECT_EQ(0, plugin.Initialize());
        for (const wchar_t* arguments :
             {L"", L"/C:X", L"/F:X", L"/L:X", L"/T:X", L"/T:5", L"/X", L"X", L"/D /R", L"/S", L"/T:200"})
            plugin.Command(arguments);
        plugin.Command(std::wstring(8192, L'A'));
        {
            VolatileParentKey parent;
            EXPECT_TRUE(parent.Ready());
            EXPECT_EQ(2, plugin.Command(L"/S"));
        }
        HostSetVariable(L"_batch", L"1");
        HostSetVariable(L"_batchname", L"C:\\bin\\setup.btm");
        HostSetVariable(L"_batchline", L"12");
        plugin.Command(L"/T:FAST");
        keep(output);
    }
    {
        ResetHost();
        HostSetVariable(L"_4ver", L"8");
        OutputCapture output;
        PluginModule plugin;
        EXPECT_EQ(-1, plugin.Initialize());
        keep(output);
    }
    {
        ResetHost();
        SetEnvironmentVariableW(L"Skylatch_Console2_Only", L"1");
        OutputCapture output;
        PluginModule plugin;
        EXPECT_EQ(-1, plugin.Initialize());  // no Console2 or Windows Terminal here
        SetEnvironmentVariableW(L"Skylatch_Console2_Only", nullptr);
        keep(output);
    }
    ResetHost();
    return printed;
}

// Whether the plug-in printed line; a failure lists what it printed.
::testing::AssertionResult Printed(const std::set<std::wstring>& printed, const std::wstring& line) {
    if (printed.count(line)) return ::testing::AssertionSuccess();
    ::testing::AssertionResult missing = ::testing::AssertionFailure();
    missing << "no line the plug-in printed reads \"" << Narrow(line) << "\"; it printed " << printed.size()
            << " lines:";
    for (const std::wstring& seen : printed) missing << "\n    \"" << Narrow(seen) << "\"";
    return missing;
}

TEST(UserGuide, EveryQuotedMessageIsWhatThePluginPrints) {
    const std::wstring guide = Guide();
    ASSERT_FALSE(guide.empty()) << "user-guide.md is not beside the test program";
    const std::vector<std::wstring> messages = QuotedMessages(guide);
    ASSERT_GE(messages.size(), 15u) << "the Messages table was not found or lost rows";

    // Messages that cannot be staged here: SetTimer does not fail on demand.
    const std::set<std::wstring> unstaged = {L"Skylatch plugin: Error creating timer!  Plugin not loaded."};

    const std::set<std::wstring> printed = PrintedLines();
    for (const std::wstring& message : messages) {
        SCOPED_TRACE(Narrow(message));
        if (unstaged.count(message)) {
            ASSERT_EQ(0u, message.compare(0, PREFIX.size(), PREFIX));
            EXPECT_TRUE(DllHolds(message.substr(PREFIX.size()))) << "the DLL does not hold this text";
            continue;
        }
        EXPECT_TRUE(Printed(printed, message));
    }
}

TEST(UserGuide, TheOtherQuotedLinesAreWhatThePluginPrints) {
    const std::wstring guide = Guide();
    const std::vector<std::wstring> quoted = {
        L"Skylatch v1.4.2 loaded.",
        L"Skylatch plugin v1.4.2 options:",
        L"   Center popup windows .................  /C : Always",
        L"   Reset focus after a dialog closes ....  /F : Console2 and WinTerm only",
        L"   Load only in Console2 / WinTerm ......  /L : No",
        L"   Timer rate ...........................  /T : 200 ms",
        L"Skylatch plugin: C:\\bin\\setup.btm [12]  Bad value: \"FAST\"",
    };
    const std::set<std::wstring> printed = PrintedLines();
    for (const std::wstring& line : quoted) {
        SCOPED_TRACE(Narrow(line));
        EXPECT_NE(std::wstring::npos, guide.find(line)) << "the guide no longer quotes this line";
        EXPECT_TRUE(Printed(printed, line));
    }
}

// The traps the guide warns of are real: words in the environment
// variables, and the refusal that says nothing.
TEST(UserGuide, TheTrapsItWarnsOfAreReal) {
    const std::wstring guide = Guide();
    ScopedOptionsKeys keys;
    ASSERT_TRUE(WriteOptionDword(HKEY_CURRENT_USER, L"Console2Only", 1));  // no Console2 or Windows Terminal here

    // "set Skylatch_Console2_Only=YES switches the option off": a word in
    // capitals reads as 0 and wins over the registry; one in small letters
    // is passed over, and the registry's 1 refuses the load.
    EXPECT_NE(std::wstring::npos, guide.find(L"`set Skylatch_Console2_Only=YES` switches the option *off*"));
    const struct {
        const wchar_t* value;
        int result;
    } cases[] = {{L"YES", 0}, {L"ON", 0}, {L"yes", -1}, {L"1", -1}, {L"0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.value));
        ResetHost();
        SetEnvironmentVariableW(L"Skylatch_Console2_Only", c.value);
        OutputCapture output;
        PluginModule plugin;
        EXPECT_EQ(c.result, plugin.Initialize());
        SetEnvironmentVariableW(L"Skylatch_Console2_Only", nullptr);
    }

    // The refusal says nothing with noloadmsg, in a transient start and with a pipe.
    EXPECT_NE(std::wstring::npos, guide.find(L"says nothing at all and is simply not there"));
    for (const wchar_t* quiet : {L"noloadmsg", L"_transient", L"_pipe"}) {
        SCOPED_TRACE(Narrow(quiet));
        ResetHost();
        if (quiet[0] == L'_')
            HostSetVariable(quiet, L"1");
        else
            SetEnvironmentVariableW(quiet, L"1");
        OutputCapture output;
        {
            PluginModule plugin;
            EXPECT_EQ(-1, plugin.Initialize());
        }
        SetEnvironmentVariableW(L"noloadmsg", nullptr);
        EXPECT_EQ(L"", output.Out());
        EXPECT_EQ(L"", output.Err());
    }
    ResetHost();
}

// On 64-bit Windows each width reads its own machine-wide key, as the
// guide's table says: the 64-bit DLL the 64-bit view of
// HKEY_LOCAL_MACHINE\Software, the 32-bit DLL the redirected one
// (WOW6432Node). A value there is seen through "Console2Only" 1, which
// refuses the load here.
TEST(UserGuide, EachWidthReadsItsOwnMachineKey) {
    const std::wstring guide = Guide();
    EXPECT_NE(std::wstring::npos, guide.find(L"`HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\DIZevizer\\Skylatch`"));
    EXPECT_NE(std::wstring::npos, guide.find(L"/reg:32` |"));
    EXPECT_NE(std::wstring::npos, guide.find(L"/reg:64` |"));
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    const bool wide = sizeof(void*) == 8;
    if (!wide && !wow64) GTEST_SKIP() << "a 32-bit prefix: 32-bit Windows has one machine key";

    const struct {
        const char* name;
        REGSAM view;
        bool read;
    } views[] = {{"64-bit view (reg add /reg:64)", KEY_WOW64_64KEY, wide},
                 {"32-bit view (reg add /reg:32)", KEY_WOW64_32KEY, !wide}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        ScopedOptionsKeys keys;
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\DIZevizer\\Skylatch", 0, nullptr, 0,
                                                 KEY_WRITE | v.view, nullptr, &key, nullptr));
        const DWORD one = 1;
        const LONG written =
            RegSetValueExW(key, L"Console2Only", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        RegCloseKey(key);
        ASSERT_EQ(ERROR_SUCCESS, written);

        ResetHost();
        int result = 0;
        {
            OutputCapture output;
            PluginModule plugin;
            result = plugin.Initialize();
        }
        EXPECT_EQ(v.read ? -1 : 0, result) << (v.read ? "the value was not read" : "the value was read");
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"Software\\DIZevizer\\Skylatch", v.view, 0);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"Software\\DIZevizer", v.view, 0);
    }
}

// The troubleshooting table quotes a part of a message: it is what the
// plug-in prints.
TEST(UserGuide, TheTroubleshootingTableQuotesWhatThePluginPrints) {
    const std::wstring guide = Guide();
    const size_t section = guide.find(L"\n## Troubleshooting\n");
    ASSERT_NE(std::wstring::npos, section) << "the guide has no Troubleshooting section";
    const std::wstring quoted = L"Neither Console2 nor Windows Terminal was detected";
    EXPECT_NE(std::wstring::npos, guide.find(L"`" + quoted + L"`", section));
    const std::set<std::wstring> printed = PrintedLines();
    bool found = false;
    for (const std::wstring& line : printed) found = found || line.find(quoted) != std::wstring::npos;
    EXPECT_TRUE(found) << "no line the plug-in printed holds \"" << Narrow(quoted) << "\"";
}

}  // namespace
