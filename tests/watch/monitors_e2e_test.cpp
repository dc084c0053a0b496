// The real plug-in on a desktop of two monitors side by side: the primary at
// (0,0)-(1280,1024) and a smaller one at (-1024,0)-(0,768), so that the
// virtual screen has negative coordinates and a strip below the left
// monitor that is on no monitor. run_dual_monitor.sh provides the display.
#include <gtest/gtest.h>

#include <memory>

#include "support/plugin_module.h"
#include "support/own_console.h"
#include "support/pump.h"
#include "support/work_area.h"
#include "test_windows.h"

namespace {

constexpr DWORD WAIT_MS = 3000;
constexpr DWORD QUIET_MS = 300;
const RECT PRIMARY = {0, 0, 1280, 1024};
const RECT LEFT = {-1024, 0, 0, 768};

POINT CentreOver(const RECT& frame, int width, int height) {
    return POINT{frame.left + ((frame.right - frame.left) - width) / 2,
                 frame.top + ((frame.bottom - frame.top) - height) / 2};
}

class TwoMonitors : public testing::Test {
protected:
    void SetUp() override {
        const bool meant = GetEnvironmentVariableW(L"SKYLATCH_DUAL_MONITOR", nullptr, 0) != 0;
        const int monitors = GetSystemMetrics(SM_CMONITORS);
        const RECT primary = WorkAreaAt(POINT{0, 0}), left = WorkAreaAt(POINT{-1, 0});
        const bool there = monitors == 2 && primary == PRIMARY && left == LEFT;
        if (!there) {
            if (meant)
                FAIL() << "the display does not have the two-monitor layout: " << monitors << " monitors, work areas "
                       << primary << " at (0,0) and " << left << " at (-1,0); wanted 2, " << PRIMARY << " and " << LEFT;
            GTEST_SKIP() << "needs the two-monitor display of run_dual_monitor.sh";
        }
    }
    void TearDown() override { plugin_.reset(); }

    void Load(const wchar_t* alwaysCenter) {
        plugin_.reset();
        SetEnvironmentVariableW(L"Skylatch_Timer", L"20");
        SetEnvironmentVariableW(L"Skylatch_Console2_Only", L"0");
        SetEnvironmentVariableW(L"Skylatch_Always_Center", alwaysCenter);
        SetEnvironmentVariableW(L"noloadmsg", L"1");
        plugin_.reset(new PluginModule);
        ASSERT_TRUE(plugin_->Loaded()) << "LoadLibrary failed with error " << plugin_->LoadError();
        ASSERT_EQ(0, plugin_->Initialize());
    }

    std::unique_ptr<PluginModule> plugin_;
};

TEST_F(TwoMonitors, CentringWithoutHostUsesThePopupsOwnMonitor) {
    Load(L"1");
    // Mostly on the left monitor: its work area, at negative coordinates.
    HWND left = MakeDialog(-1100, 100, 300, 200);
    EXPECT_TRUE(BecomesAt(left, CentreOver(LEFT, 300, 200)));
    // In the strip below the left monitor, on no monitor: the primary's.
    // (Where it is made: the plug-in may have placed it before its first show.)
    const RECT strip = {-900, 850, -900 + 300, 850 + 100};
    ASSERT_EQ(nullptr, MonitorFromRect(&strip, MONITOR_DEFAULTTONULL)) << strip;
    HWND nowhere = MakeDialog(strip.left, strip.top, 300, 100);
    EXPECT_TRUE(BecomesAt(nowhere, CentreOver(PRIMARY, 300, 100)));
    HWND primary = MakeDialog(1000, 900, 300, 200);
    EXPECT_TRUE(BecomesAt(primary, CentreOver(PRIMARY, 300, 200)));
}

TEST_F(TwoMonitors, AsNeededTestsTheWholeVirtualScreen) {
    Load(L"0");
    // Inside the virtual screen, also where no monitor is: left alone.
    const POINT onLeft = {-1000, 100};
    const POINT inStrip = {-900, 850};
    HWND left = MakeDialog(onLeft.x, onLeft.y, 300, 200);
    HWND strip = MakeDialog(inStrip.x, inStrip.y, 300, 100);
    // Past the left monitor's left edge: centred on that monitor.
    HWND past = MakeDialog(-1100, 100, 300, 200);
    EXPECT_TRUE(BecomesAt(past, CentreOver(LEFT, 300, 200)));
    PumpFor(QUIET_MS);
    EXPECT_TRUE(StaysAt(left, onLeft));
    EXPECT_TRUE(StaysAt(strip, inStrip));
}

TEST_F(TwoMonitors, BesideUsesTheHostMonitorsWorkArea) {
    ASSERT_TRUE(MakeOwnConsole());
    HWND console = GetConsoleWindow();
    SetWindowPos(console, nullptr, -1000, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return IsWindowVisible(console) && IsAt(console, POINT{-1000, 100});
        },
        WAIT_MS))
        << "wanted the console window visible at (-1000,100), it is " << DescribeWindow(console);
    const RECT host = WindowRectOf(console);
    ASSERT_LT(host.bottom + 200, LEFT.bottom) << "console window " << host;

    Load(L"2");
    // No room above; below, left edges aligned, inside the left monitor.
    HWND popup = MakeDialog(2000, 2000, 300, 200);
    EXPECT_TRUE(BecomesAt(popup, POINT{host.left, host.bottom}));
}

}  // namespace
