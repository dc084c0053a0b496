// Placement over a host window with real windows on the one-monitor desktop
// of the test display; the arithmetic itself is covered by geometry_test.
#include <gtest/gtest.h>

#include "frame/base/plugin_state.h"
#include "support/work_area.h"
#include "test_windows.h"
#include "watch/pure/geometry.h"
#include "watch/popups.h"
#include "watch/timer.h"

namespace {

POINT CentredIn(const RECT& frame, HWND popup) {
    RECT rect = WindowRectOf(popup);
    return CenteredPosition(frame, RectWidth(rect), RectHeight(rect));
}

class PlacementTest : public testing::Test {
protected:
    void SetUp() override {
        ResetPluginState();
        RefreshVirtualScreen();
    }
    void TearDown() override { ResetPluginState(); }
};

TEST_F(PlacementTest, CentresOverAVisibleHostWindow) {
    HWND host = MakeWindow(L"Static", 0, 100, 300, 400);
    HWND popup = MakeDialog(3000, 3000, 305, 200);
    EXPECT_EQ(0, CenterOnHostWindow(popup, host));
    EXPECT_EQ((POINT{-2, 200}), TopLeftOf(popup)) << "wider than the host: halved toward zero";
    EXPECT_EQ(305, RectWidth(WindowRectOf(popup)));
}

TEST_F(PlacementTest, UnusableHostCentresOnThePopupsWorkArea) {
    const struct {
        const char* name;
        int x, y;
        bool visible;
        bool null;
    } cases[] = {
        {"no host window", 0, 0, true, true},
        {"hidden host window", 100, 100, false, false},
        {"host client area left of the screen", -50, 100, true, false},
        {"host client area below the screen", 100, 1000, true, false},
    };
    const RECT work = PrimaryWorkArea();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND host = c.null ? nullptr : MakeWindow(L"Static", c.x, c.y, 400, 300, c.visible);
        HWND popup = MakeDialog(3000, 3000);
        EXPECT_EQ(0, CenterOnHostWindow(popup, host));
        EXPECT_EQ(CentredIn(work, popup), TopLeftOf(popup)) << "work area " << work;
    }
}

TEST_F(PlacementTest, OffVirtualScreenLooksAtTheClientArea) {
    // A title bar above the screen with the client area inside: not off.
    HWND titleOut = MakeDialog(100, -10);
    WINDOWINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(Win32Ok(GetWindowInfo(titleOut, &info)));
    ASSERT_LT(info.rcWindow.top, 0) << "window " << info.rcWindow;
    ASSERT_GE(info.rcClient.top, 0) << "client area " << info.rcClient;
    EXPECT_FALSE(IsOffVirtualScreen(titleOut)) << "client area " << info.rcClient;

    HWND clientOut = MakeDialog(100, -10 - info.rcClient.top - 1);
    ASSERT_TRUE(Win32Ok(GetWindowInfo(clientOut, &info)));
    EXPECT_TRUE(IsOffVirtualScreen(clientOut)) << "client area " << info.rcClient;

    // A window that cannot be read counts as inside.
    HWND gone = MakeDialog(-500, -500);
    DestroyWindow(gone);  // never active: no wait
    EXPECT_FALSE(IsOffVirtualScreen(gone)) << DescribeWindow(gone);
}

TEST_F(PlacementTest, BesideTheHostWindowOrNothing) {
    HWND popup = MakeDialog(3000, 3000, 300, 200);
    const POINT away = TopLeftOf(popup);

    EXPECT_EQ(-1, PlaceBesideHostWindow(nullptr, popup));
    HWND host = MakeWindow(L"Static", 100, 100, 800, 600);
    EXPECT_EQ(-1, PlaceBesideHostWindow(host, nullptr));

    ShowWindow(host, SW_HIDE);
    EXPECT_EQ(1, PlaceBesideHostWindow(host, popup));
    ShowWindow(host, SW_SHOWNOACTIVATE);

    HWND nowhere = MakeWindow(L"Static", 5000, 5000, 400, 300);
    EXPECT_EQ(1, PlaceBesideHostWindow(nowhere, popup));

    const RECT work = PrimaryWorkArea();
    HWND filling = MakeWindow(L"Static", work.left, work.top, RectWidth(work), RectHeight(work));
    EXPECT_EQ(1, PlaceBesideHostWindow(filling, popup));
    EXPECT_EQ(away, TopLeftOf(popup));

    EXPECT_EQ(0, PlaceBesideHostWindow(host, popup));
    // Below, left edges aligned, the size kept.
    EXPECT_EQ((RECT{100, 700, 400, 900}), WindowRectOf(popup));
}

// Another pseudo-console terminal's window as the load leaves it in the state
// record, with the console window known too: a new popup of this thread is
// centred over the terminal's window, or put beside it.
TEST_F(PlacementTest, OverAnotherPseudoConsoleTerminalsWindow) {
    HWND console = MakeWindow(L"Static", 900, 500, 300, 200, false);
    HWND terminal = MakeWindow(L"Static", 100, 100, 700, 500);
    State.MainThreadId = GetCurrentThreadId();
    State.ConsoleWindow = console;
    State.TerminalWindow = terminal;
    ASSERT_EQ(terminal, GetHostWindow());

    State.Options.AlwaysCenter = CENTER_ALWAYS;
    HWND centred = MakeDialog(3000, 3000, 300, 200);
    EnumThreadWindows(GetCurrentThreadId(), InspectThreadWindow, 0);
    EXPECT_EQ(CentredIn(WindowRectOf(terminal), centred), TopLeftOf(centred));

    State.Options.AlwaysCenter = CENTER_BESIDE;
    HWND beside = MakeDialog(3000, 3000, 300, 200);
    EnumThreadWindows(GetCurrentThreadId(), InspectThreadWindow, 0);
    EXPECT_EQ((RECT{100, 600, 400, 800}), WindowRectOf(beside)) << "below the terminal's window";
}

}  // namespace
