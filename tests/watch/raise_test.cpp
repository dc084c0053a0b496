#include <gtest/gtest.h>

#include <vector>

#include "support/pump.h"
#include "support/system_settings.h"
#include "test_windows.h"
#include "watch/raise.h"

namespace {

// One SystemParametersInfoW call as the raise made it.
struct SettingCall {
    UINT action;
    UINT param;
    UINT_PTR value;  // iMinAnimate for the animation, the timeout read, else the value argument
    UINT flags;
};

// Wine keeps no animation setting, so the raise's calls are recorded here.
// The animation read answers with SavedAnimation (or fails); the foreground
// lock timeout goes to the real system, where it does round-trip.
std::vector<SettingCall> Calls;
bool AnimationReadable = true;
constexpr int SavedAnimation = 1;

BOOL WINAPI RecordingSystemParameters(UINT action, UINT param, PVOID value, UINT flags) {
    switch (action) {
        case SPI_GETANIMATION:
            Calls.push_back({action, param, 0, flags});
            if (!AnimationReadable) return FALSE;
            static_cast<ANIMATIONINFO*>(value)->iMinAnimate = SavedAnimation;
            return TRUE;
        case SPI_SETANIMATION:
            Calls.push_back(
                {action, param, static_cast<UINT_PTR>(static_cast<ANIMATIONINFO*>(value)->iMinAnimate), flags});
            return TRUE;
        case SPI_GETFOREGROUNDLOCKTIMEOUT: {
            BOOL read = SystemParametersInfoW(action, param, value, flags);
            Calls.push_back({action, param, *static_cast<DWORD*>(value), flags});
            return read;
        }
        default:
            Calls.push_back({action, param, reinterpret_cast<UINT_PTR>(value), flags});
            return SystemParametersInfoW(action, param, value, flags);
    }
}

void ExpectCalls(const std::vector<SettingCall>& expected) {
    ASSERT_EQ(expected.size(), Calls.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "call " << i);
        EXPECT_EQ(expected[i].action, Calls[i].action);
        EXPECT_EQ(expected[i].param, Calls[i].param);
        EXPECT_EQ(expected[i].value, Calls[i].value);
        EXPECT_EQ(expected[i].flags, Calls[i].flags);
    }
}

class RaiseTest : public testing::Test {
protected:
    void SetUp() override {
        Calls.clear();
        AnimationReadable = true;
        savedTimeout_ = ForegroundLockTimeout();
    }
    void TearDown() override { SetForegroundLockTimeout(savedTimeout_); }

    // The raise's calls with the foreground held by another thread.
    std::vector<SettingCall> AcrossThreads(UINT_PTR timeout, bool restoreAnimation) {
        std::vector<SettingCall> calls = {
            {SPI_GETANIMATION, sizeof(ANIMATIONINFO), 0, 0},
            {SPI_SETANIMATION, sizeof(ANIMATIONINFO), 0, 0},
            {SPI_GETFOREGROUNDLOCKTIMEOUT, 0, timeout, 0},
            {SPI_SETFOREGROUNDLOCKTIMEOUT, 0, 0, SPIF_SENDWININICHANGE},
            {SPI_SETFOREGROUNDLOCKTIMEOUT, 0, timeout, SPIF_SENDWININICHANGE},
        };
        if (restoreAnimation) calls.push_back({SPI_SETANIMATION, sizeof(ANIMATIONINFO), SavedAnimation, 0});
        return calls;
    }

    DWORD savedTimeout_ = 0;
};

TEST_F(RaiseTest, NullWindowDoesNothing) {
    EXPECT_EQ(-1, RaiseAndFocusWindowWith(nullptr, RecordingSystemParameters));
    EXPECT_TRUE(Calls.empty());
}

TEST_F(RaiseTest, ForegroundOfThisThreadLeavesTheLockAlone) {
    HWND current = MakeWindow(L"Static", 50, 50, 300, 200);
    HWND popup = MakeDialog(400, 300);
    ASSERT_TRUE(MakeForeground(current));
    SetForegroundLockTimeout(4321);

    EXPECT_EQ(0, RaiseAndFocusWindowWith(popup, RecordingSystemParameters));

    EXPECT_EQ(popup, GetForegroundWindow());
    ExpectCalls({
        {SPI_GETANIMATION, sizeof(ANIMATIONINFO), 0, 0},
        {SPI_SETANIMATION, sizeof(ANIMATIONINFO), 0, 0},
        {SPI_GETFOREGROUNDLOCKTIMEOUT, 0, 4321, 0},
        {SPI_SETANIMATION, sizeof(ANIMATIONINFO), SavedAnimation, 0},
    });
    EXPECT_EQ(4321u, ForegroundLockTimeout());
}

TEST_F(RaiseTest, ForegroundOfAnotherThreadLiftsTheLockAndPutsItBack) {
    for (DWORD before : {DWORD(54321), DWORD(0)}) {
        SCOPED_TRACE(before);
        Calls.clear();
        HWND popup = MakeDialog(400, 300);
        ASSERT_TRUE(ForegroundOfAnotherThread());
        SetForegroundLockTimeout(before);

        EXPECT_EQ(0, RaiseAndFocusWindowWith(popup, RecordingSystemParameters));

        EXPECT_EQ(popup, GetForegroundWindow());
        EXPECT_EQ(before, ForegroundLockTimeout());
        ExpectCalls(AcrossThreads(before, true));
        // Detached again: there is nothing left to detach.
        EXPECT_FALSE(AttachThreadInput(AnotherThreadId(), GetCurrentThreadId(), FALSE));
    }
}

TEST_F(RaiseTest, UnreadableAnimationIsSwitchedOffAndLeftOff) {
    HWND popup = MakeDialog(400, 300);
    ASSERT_TRUE(ForegroundOfAnotherThread());
    SetForegroundLockTimeout(777);
    AnimationReadable = false;

    EXPECT_EQ(0, RaiseAndFocusWindowWith(popup, RecordingSystemParameters));

    ExpectCalls(AcrossThreads(777, false));
    EXPECT_EQ(777u, ForegroundLockTimeout());
    EXPECT_EQ(popup, GetForegroundWindow());
}

TEST_F(RaiseTest, MaximizedStaysMaximizedAndMinimizedIsRestored) {
    const struct {
        const char* name;
        int before;
        bool zoomedAfter;
    } cases[] = {
        {"maximized", SW_MAXIMIZE, true},
        {"minimized", SW_MINIMIZE, false},
        {"hidden", SW_HIDE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND popup = MakeDialog(400, 300);
        ShowWindow(popup, c.before);
        ASSERT_TRUE(ForegroundOfAnotherThread());

        EXPECT_EQ(0, RaiseAndFocusWindow(popup));

        EXPECT_EQ(popup, GetForegroundWindow());
        EXPECT_TRUE(IsWindowVisible(popup));
        EXPECT_FALSE(IsIconic(popup));
        EXPECT_EQ(c.zoomedAfter, IsZoomed(popup) != 0);
        if (!c.zoomedAfter) {
            RECT rect = WindowRectOf(popup);
            EXPECT_EQ(400, rect.left);
            EXPECT_EQ(300, rect.top);
        }
        // Out of the way of the next case.
        SetWindowPos(popup, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

TEST_F(RaiseTest, RaisesAboveTheThreadsOtherWindows) {
    HWND popup = MakeDialog(400, 300);
    HWND above = MakeWindow(L"Static", 350, 250, 400, 300);
    SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(MakeForeground(above));

    RaiseAndFocusWindow(popup);

    POINT middle = {550, 400};
    EXPECT_EQ(popup, GetAncestor(WindowFromPoint(middle), GA_ROOT));
}

}  // namespace
