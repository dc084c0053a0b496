// The plug-in on a system that reports Windows XP (5.1): run by
// run_as_xp.sh with Wine set to report Windows XP to this program, where the
// load takes its branches for Windows versions before 6.
#include <gtest/gtest.h>

#include <windows.h>

#include "detect/ancestry.h"
#include "frame/plugin.h"
#include "frame/plugin_state.h"
#include "support/capture.h"
#include "support/plugin_module.h"
#include "support/registry.h"
#include "support/win32_checks.h"
#include "takecmd/hostkit.h"

namespace {

// What the system itself reports, through the call the load asks first.
OSVERSIONINFOEXW ReportedVersion() {
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    if (rtlGetVersion) rtlGetVersion(&version);
    return version;
}

class WindowsXpTest : public testing::Test {
protected:
    void SetUp() override {
        const OSVERSIONINFOEXW reported = ReportedVersion();
        ASSERT_EQ(5u, reported.dwMajorVersion)
            << "not a Windows XP prefix: version " << reported.dwMajorVersion << "." << reported.dwMinorVersion;
        ASSERT_EQ(1u, reported.dwMinorVersion);
        ResetPluginState();
        HostSetVariable(L"_4ver", L"30.00");
        HostSetVariable(L"_transient", L"0");
        HostSetVariable(L"_pipe", L"0");
        HostSetVariable(L"_batch", L"0");
    }
    void TearDown() override { ResetPluginState(); }

    ScopedOptionsKeys keys_;
    OutputCapture output_;
};

// Below version 6 the load does not keep RtlGetVersion's answer but asks
// GetVersionExW; the ancestry then opens processes with the access right
// that XP knows.
TEST_F(WindowsXpTest, LoadTakesTheBranchForVersionsBeforeSix) {
    ASSERT_EQ(0, InitializePlugin());
    EXPECT_EQ(L"Skylatch v1.4.2 loaded.\r\n", output_.Out());

    OSVERSIONINFOEXW older = {};
    older.dwOSVersionInfoSize = sizeof older;
    ASSERT_TRUE(Win32Ok(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&older))));
    const OSVERSIONINFOEXW& held = State.WindowsVersion;
    EXPECT_EQ(sizeof(OSVERSIONINFOEXW), held.dwOSVersionInfoSize);
    EXPECT_EQ(5u, held.dwMajorVersion);
    EXPECT_EQ(1u, held.dwMinorVersion);
    EXPECT_EQ(older.dwBuildNumber, held.dwBuildNumber);
    EXPECT_EQ(older.dwPlatformId, held.dwPlatformId);
    EXPECT_EQ(older.wServicePackMajor, held.wServicePackMajor);
    EXPECT_EQ(std::wstring(older.szCSDVersion), held.szCSDVersion);

    ASSERT_LE(1, State.AncestorCount);
    EXPECT_EQ(GetCurrentProcessId(), State.AncestorList[0]);
    FILETIME created = {};
    EXPECT_EQ(1, GetProcessCreationTime(GetCurrentProcessId(), &created)) << "the process could not be opened";
    EXPECT_NE(0u, created.dwLowDateTime | created.dwHighDateTime);
    ShutdownPlugin(0);
}

// The shipped DLL, loaded as the host loads it, on a system that reports XP.
TEST_F(WindowsXpTest, ShippedDllLoadsAndAnswers) {
    PluginModule plugin;
    ASSERT_TRUE(plugin.Loaded()) << "LoadLibrary failed with error " << plugin.LoadError();
    ASSERT_EQ(0, plugin.Initialize());
    EXPECT_EQ(L"Skylatch v1.4.2 loaded.\r\n", output_.Out());
    EXPECT_EQ(L"", output_.Err());

    output_.Clear();
    EXPECT_EQ(0, plugin.Command(L"/c:n"));
    EXPECT_NE(std::wstring::npos, output_.Out().find(L"Skylatch plugin v1.4.2 options:")) << Narrow(output_.Out());
    EXPECT_EQ(L"", output_.Err());
    EXPECT_EQ(L"0", plugin.Variable("_winterm"));
    EXPECT_EQ(L"0", plugin.Variable("_terminal"));
    std::wstring name = L"skylatch";
    wchar_t usage[1024] = {};
    EXPECT_EQ(1, plugin.Usage(name, usage));
    EXPECT_EQ(0, wcsncmp(usage, L"SKYLATCH /C: /D /F: /L: /R /S\r\n", 31)) << Narrow(usage);
}

}  // namespace
