// The real plug-in DLL of this width, loaded the way the host loads it, used as a
// user uses it: the command with switches, then help and usage.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "box_closer.h"
#include "expected_texts.h"
#include "support/capture.h"
#include "support/plugin_module.h"
#include "support/pump.h"
#include "support/registry.h"
#include "takecmd/hostkit.h"

namespace {

class CommandEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        // The host variables are set before Initialize; with _batch at "0" errors carry no batch
        // file and line.
        HostSetVariable(L"_4ver", L"30.00");
        HostSetVariable(L"_transient", L"0");
        HostSetVariable(L"_pipe", L"0");
        HostSetVariable(L"_batch", L"0");
        ASSERT_TRUE(plugin_.Loaded());
        // Initialize returns 0 and prints the load banner; clearing afterwards leaves each test
        // only its own output.
        ASSERT_EQ(0, plugin_.Initialize());
        EXPECT_EQ(L"Skylatch v1.4.2 loaded.\r\n", output_.Out());
        output_.Clear();
    }

    // Members are built in declaration order and destroyed in reverse, so the plug-in is unloaded
    // before the keys go.
    ScopedOptionsKeys keys_;  // before the plug-in loads: it reads the key
    OutputCapture output_;
    PluginModule plugin_;
};

TEST_F(CommandEndToEnd, SwitchesChangeTheRunningPluginsOptions) {
    // An empty line changes nothing and only shows the options.
    EXPECT_EQ(0, plugin_.Command(L""));
    EXPECT_EQ(ExpectedDisplay(L"Always", L"Console2 and WinTerm only", L"No"), output_.Out());

    output_.Clear();
    EXPECT_EQ(0, plugin_.Command(L"/c:w"));
    EXPECT_EQ(ExpectedDisplay(L"put beside Window", L"Console2 and WinTerm only", L"No"), output_.Out());

    // The change stays; a rejected line changes nothing.
    output_.Clear();
    // The valid /f:n in front does not survive the unknown /x: return 1, nothing on standard
    // output, and the token quoted upper-cased, as stored.
    EXPECT_EQ(1, plugin_.Command(L"/f:n /x"));
    EXPECT_EQ(L"", output_.Out());
    EXPECT_EQ(L"Skylatch plugin: Unknown option: \"/X\"\r\n", output_.Err());
    output_.Clear();
    // A line of blanks acts as an empty one.
    EXPECT_EQ(0, plugin_.Command(L"   "));
    EXPECT_EQ(ExpectedDisplay(L"put beside Window", L"Console2 and WinTerm only", L"No"), output_.Out());
    EXPECT_EQ(L"", output_.Err());

    output_.Clear();
    // /D brings /C back to Always, undoing the earlier /c:w.
    EXPECT_EQ(0, plugin_.Command(L"/d"));
    EXPECT_EQ(ExpectedDisplay(L"Always", L"Console2 and WinTerm only", L"No"), output_.Out());
}

TEST_F(CommandEndToEnd, ErrorsInsideABatchFileNameTheFileAndLine) {
    // Inside a batch file the error names _batchname and _batchline ahead of the message; _batch
    // is reset right after the call.
    HostSetVariable(L"_batch", L"1");
    HostSetVariable(L"_batchname", L"C:\\jobs\\set up.btm");
    HostSetVariable(L"_batchline", L"7");
    EXPECT_EQ(1, plugin_.Command(L"hello"));
    HostSetVariable(L"_batch", L"0");
    EXPECT_EQ(L"Skylatch plugin: C:\\jobs\\set up.btm [7]  Syntax error: \"HELLO\"\r\n", output_.Err());
}

TEST_F(CommandEndToEnd, SaveStoresTheOptionsUnderTheUsersKey) {
    // /S prints the display, here with a timer line for /T:300, then the save line.
    EXPECT_EQ(0, plugin_.Command(L"/C:N /F:A /L:Y /T:300 /S"));
    EXPECT_EQ(std::wstring(L"\r\nSkylatch plugin v1.4.2 options:\r\n") +
                  L"\r\n   Center popup windows .................  /C : as Needed" +
                  L"\r\n   Reset focus after a dialog closes ....  /F : Always" +
                  L"\r\n   Load only in Console2 / WinTerm ......  /L : Yes" +
                  L"\r\n   Timer rate ...........................  /T : 300 ms\r\n\r\n" + L"\r\n" +
                  L"\r\nOptions saved to the registry.\r\n",
              output_.Out());
    const OptionsKeyContent stored = ReadOptionsKey(HKEY_CURRENT_USER);
    // /C:N is stored as 0, /F:A and /L:Y as 1, and the timer as 300: four DWORDs, none of another
    // type or size.
    EXPECT_EQ((std::map<std::wstring, DWORD>{
                  {L"TimerMS", 300}, {L"Console2Only", 1}, {L"AlwaysCenter", 0}, {L"RestoreFocus", 1}}),
              stored.dwords);
    EXPECT_EQ(std::vector<std::wstring>{}, stored.wrongTyped) << "stored as another type or size";
}

TEST_F(CommandEndToEnd, HelpAndUsageAnswerTheHost) {
    // Filled with '#' so that only the NUL Usage writes ends the string: 360 characters, starting
    // with the syntax line.
    std::vector<wchar_t> buffer(1024, L'#');
    EXPECT_EQ(1, plugin_.Usage(L"Skylatch", buffer.data()));
    std::wstring usage = buffer.data();
    EXPECT_EQ(360u, usage.size());
    EXPECT_EQ(0u, usage.find(L"SKYLATCH /C: /D /F: /L: /R /S\r\n\n\t/C:\tcenter popup windows:  N A or W\n"));
    // Asked about other names, Usage returns 0.
    EXPECT_EQ(0, plugin_.Usage(L"_winterm", buffer.data()));
    EXPECT_EQ(0, plugin_.Usage(L"_terminal", buffer.data()));

    {
        // A visible top-level window of this thread gives the help box a foreground window to take
        // as owner.
        HWND owner = CreateWindowExW(0, L"STATIC", L"terminal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300,
                                     nullptr, nullptr, nullptr, nullptr);
        SetForegroundWindow(owner);
        PumpUntil([owner] { return GetForegroundWindow() == owner; }, 2000);
        // Started before Help, because Help blocks in its message box until the closer clicks OK;
        // it gives up after 10 seconds.
        BoxCloser closer(GetCurrentThreadId(), 10000);
        HWND foreground = GetForegroundWindow();  // normally owner
        EXPECT_EQ(1, plugin_.Help(L"_TCMDTAB"));
        // Finish stops the worker before seen is read.
        const std::vector<SeenBox>& seen = closer.Finish();
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(L"Skylatch Plugin Help", seen[0].caption);
        // OwnedBy also accepts a box with no owner when another program has taken the foreground.
        EXPECT_TRUE(OwnedBy(seen[0], foreground))
            << "owner " << seen[0].owner << ", foreground " << foreground << ", our window " << owner;
        DestroyWindow(owner);
        EXPECT_EQ(
            L"%_TCMDTAB\n\nReturns a nonzero value if TCC is running in a Take Command tab,  \nor 0 if Take "
            L"Command is not detected.\n",
            seen[0].text);
    }
    // A name spelled without the leading underscore returns 0, and neither Help call prints on
    // standard output.
    EXPECT_EQ(0, plugin_.Help(L"tcmdtab"));
    EXPECT_EQ(L"", output_.Out());
}

}  // namespace
