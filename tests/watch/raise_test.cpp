/*
 * Tests the raise of a window. One part is the decision of whether another thread's window may be
 * raised. The other part is RaiseAndFocusWindowWith, driven through RecordingSystemParameters,
 * which records every system-settings call so a test can compare the exact sequence with
 * WithinThread or AcrossThreads. HungThreadWindow gives a window whose thread stops pumping on
 * request, to show that a hung window is left alone. Each RaiseTest clears the recorded calls and
 * saves the real foreground lock timeout in SetUp. TearDown puts the timeout back and ends the
 * shared helper thread that holds the foreground.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/pump.h"
#include "support/system_settings.h"
#include "test_windows.h"
#include "watch/raise.h"
#include "frame/pure/unique.h"

namespace {

// One SystemParametersInfoW call as the raise made it.
struct SettingCall {
    UINT action;
    UINT param;
    UINT_PTR value;  // iMinAnimate for the animation, the timeout read, else the value argument
    UINT flags;
};

// Field-by-field equality lets EXPECT_EQ compare whole SettingCalls vectors; a mismatch in any one
// of the four fields fails the comparison.
bool operator==(const SettingCall& a, const SettingCall& b) {
    return a.action == b.action && a.param == b.param && a.value == b.value && a.flags == b.flags;
}

// gtest finds this by argument-dependent lookup and uses it when a comparison of calls fails, so a
// mismatch shows the action's name. Actions other than the four named ones are printed in hex,
// then back in decimal for the fields that follow.
void PrintTo(const SettingCall& call, std::ostream* stream) {
    const char* name = call.action == SPI_GETANIMATION               ? "SPI_GETANIMATION"
                       : call.action == SPI_SETANIMATION             ? "SPI_SETANIMATION"
                       : call.action == SPI_GETFOREGROUNDLOCKTIMEOUT ? "SPI_GETFOREGROUNDLOCKTIMEOUT"
                       : call.action == SPI_SETFOREGROUNDLOCKTIMEOUT ? "SPI_SETFOREGROUNDLOCKTIMEOUT"
                                                                     : nullptr;
    if (name)
        *stream << name;
    else
        *stream << "action 0x" << std::hex << call.action << std::dec;
    *stream << "(param " << call.param << ", value " << call.value << ", flags " << call.flags << ")";
}

using SettingCalls = std::vector<SettingCall>;

// Wine keeps no animation setting, so the raise's calls are recorded here.
// The animation read answers with SavedAnimation (or fails); the foreground
// lock timeout goes to the real system, where it does round-trip.
SettingCalls Calls;
// Reset to true in RaiseTest::SetUp. False makes the fake animation read fail, as the
// unreadable-animation test needs.
bool AnimationReadable = true;
// The iMinAnimate the fake read reports; the expected sequences look for it in the final
// SPI_SETANIMATION that puts the animation back.
constexpr int SavedAnimation = 1;

// Has SystemParametersInfoW's signature so it can be handed to RaiseAndFocusWindowWith. Animation
// calls are answered here and never reach the system; every other call is recorded and passed on
// to the real function.
BOOL WINAPI RecordingSystemParameters(UINT action, UINT param, PVOID value, UINT flags) {
    switch (action) {
        case SPI_GETANIMATION:
            // Recorded with value 0 before the read can fail, so a failed read still appears in
            // Calls.
            Calls.push_back({action, param, 0, flags});
            if (!AnimationReadable) return FALSE;
            static_cast<ANIMATIONINFO*>(value)->iMinAnimate = SavedAnimation;
            return TRUE;
        case SPI_SETANIMATION:
            Calls.push_back(
                {action, param, static_cast<UINT_PTR>(static_cast<ANIMATIONINFO*>(value)->iMinAnimate), flags});
            return TRUE;
        case SPI_GETFOREGROUNDLOCKTIMEOUT: {
            // The real read goes first so that the value recorded is the timeout the system
            // returned, e.g. 4321 after SetForegroundLockTimeout(4321).
            BOOL read = SystemParametersInfoW(action, param, value, flags);
            Calls.push_back({action, param, *static_cast<DWORD*>(value), flags});
            return read;
        }
        default:
            // A set call carries its value in the pointer argument itself, so the pointer's number
            // is what gets recorded: SPI_SETFOREGROUNDLOCKTIMEOUT with 0 records 0.
            Calls.push_back({action, param, reinterpret_cast<UINT_PTR>(value), flags});
            return SystemParametersInfoW(action, param, value, flags);
    }
}

// A window on a thread of its own that answers messages until Hang(), then
// stops pumping until the fixture ends or HANG_LIMIT_MS have passed, like an
// application busy in a long computation.
class HungThreadWindow {
public:
    // The longest a hang lasts; the destructor waits up to this plus 5 s for the thread to end.
    static constexpr DWORD HANG_LIMIT_MS = 10000;

    // ready_ is auto-reset, so it can signal twice: once that the window exists, and later in Hang
    // that pumping stopped. release_ and ended_ are manual-reset and stay set. The 5 s wait lets
    // Window() return the handle once construction is done.
    HungThreadWindow() {
        ready_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        release_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ended_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_.Reset(CreateThread(nullptr, 0, Run, this, 0, &threadId_));
        if (thread_.Get()) WaitForSingleObject(ready_.Get(), 5000);
    }
    ~HungThreadWindow() {
        // release_ is set first so a hung thread leaves its wait at once; WM_QUIT then ends its
        // loop, and the thread destroys its own window.
        SetEvent(release_.Get());
        if (thread_.Get()) {
            PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
            WaitForSingleObject(thread_.Get(), HANG_LIMIT_MS + 5000);
        }
    }
    HungThreadWindow(const HungThreadWindow&) = delete;
    HungThreadWindow& operator=(const HungThreadWindow&) = delete;

    HWND Window() const { return window_; }
    DWORD Thread() const { return threadId_; }

    // Returns once the thread has stopped pumping.
    ::testing::AssertionResult Hang() {
        if (!PostMessageW(window_, HANG, 0, 0))
            return ::testing::AssertionFailure() << "PostMessageW failed with error " << GetLastError();
        // The posted HANG takes effect only when the thread's loop takes it, so this wait on
        // ready_ is what shows that pumping has stopped.
        const DWORD waited = WaitForSingleObject(ready_.Get(), 5000);
        if (waited == WAIT_OBJECT_0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the window's thread did not stop pumping within 5 s (wait result " << waited << ")";
    }
    // ended_ is set only when the hang ends, by release or by the limit; a zero-timeout wait gives
    // WAIT_TIMEOUT until then.
    bool StillHung() const { return WaitForSingleObject(ended_.Get(), 0) == WAIT_TIMEOUT; }

private:
    static constexpr UINT HANG = WM_APP + 7;

    static DWORD WINAPI Run(void* self) {
        auto* fixture = static_cast<HungThreadWindow*>(self);
        // The window is made on this thread so that its messages come to this loop and stop when
        // it hangs.
        fixture->window_ = MakeWindow(L"Static", 700, 500, 250, 150);
        SetEvent(fixture->ready_.Get());
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.message == HANG) {
                SetEvent(fixture->ready_.Get());
                WaitForSingleObject(fixture->release_.Get(), HANG_LIMIT_MS);  // nothing is pumped meanwhile
                SetEvent(fixture->ended_.Get());
            } else {
                DispatchMessageW(&message);
            }
        }
        // The window is destroyed here, on the thread that made it.
        DestroyWindow(fixture->window_);
        return 0;
    }

    UniqueHandle ready_;
    UniqueHandle release_;
    UniqueHandle ended_;
    UniqueHandle thread_;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};

// The current thread is 42 throughout. A window of that thread is raised whatever the answer;
// another thread's window only when it answered. Thread 0 stands for a handle that is no longer a
// window.
TEST(RaiseDecision, AnotherThreadsWindowIsRaisedOnlyWhenItAnswered) {
    const struct {
        DWORD windowThread;
        bool answers;
        bool raise;
    } cases[] = {
        {42, true, true},   // this thread's own window (it is not asked)
        {42, false, true},  // this thread's own window, whatever the answer
        {7, true, true},    // another thread's window that answers
        {7, false, false},  // another thread's hung window
        {0, false, false},  // no longer a window: nobody answers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "window thread " << c.windowThread << ", answers " << c.answers);
        EXPECT_EQ(c.raise, ShouldRaiseWindow(c.windowThread, 42, c.answers));
    }
}

class RaiseTest : public testing::Test {
protected:
    void SetUp() override {
        // Calls and AnimationReadable are globals shared by all tests, so each test starts from an
        // empty record and a readable animation.
        Calls.clear();
        AnimationReadable = true;
        // The tests change the real system timeout; it is saved here and written back in TearDown.
        savedTimeout_ = ForegroundLockTimeout();
    }
    void TearDown() override {
        SetForegroundLockTimeout(savedTimeout_);
        EndAnotherThread();
    }

    // The raise's calls with the foreground held by this thread: the lock is
    // read but left alone.
    SettingCalls WithinThread(UINT_PTR timeout) {
        // With this thread in the foreground, the expected order is: animation read, animation
        // switched off (0), lock timeout read, animation put back to SavedAnimation. The lock is
        // never set.
        return {
            {SPI_GETANIMATION, sizeof(ANIMATIONINFO), 0, 0},
            {SPI_SETANIMATION, sizeof(ANIMATIONINFO), 0, 0},
            {SPI_GETFOREGROUNDLOCKTIMEOUT, 0, timeout, 0},
            {SPI_SETANIMATION, sizeof(ANIMATIONINFO), SavedAnimation, 0},
        };
    }

    // The raise's calls with the foreground held by another thread.
    SettingCalls AcrossThreads(UINT_PTR timeout, bool restoreAnimation) {
        // Across threads, the lock is set to 0 and then back to the timeout read, both with
        // SPIF_SENDWININICHANGE. The animation is put back last only when it could be read.
        SettingCalls calls = {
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
    // A null window gives -1 and makes no settings call at all.
    EXPECT_EQ(-1, RaiseAndFocusWindowWith(nullptr, RecordingSystemParameters));
    EXPECT_EQ(SettingCalls{}, Calls);
}

TEST_F(RaiseTest, ForegroundOfThisThreadLeavesTheLockAlone) {
    HWND current = MakeWindow(L"Static", 50, 50, 300, 200);
    HWND popup = MakeDialog(400, 300);
    ASSERT_TRUE(MakeForeground(current));
    // A distinctive timeout, so the recorded read can be told apart from the machine's own
    // setting.
    SetForegroundLockTimeout(4321);

    EXPECT_EQ(0, RaiseAndFocusWindowWith(popup, RecordingSystemParameters));

    EXPECT_EQ(popup, GetForegroundWindow());
    EXPECT_EQ(WithinThread(4321), Calls);
    EXPECT_EQ(4321u, ForegroundLockTimeout());
}

TEST_F(RaiseTest, ForegroundOfAnotherThreadLiftsTheLockAndPutsItBack) {
    // Zero is included so that a lock already at 0 still shows the set-to-0 and the put-back as
    // two calls.
    for (DWORD before : {DWORD(54321), DWORD(0)}) {
        SCOPED_TRACE(before);
        // Calls is cleared in each pass because the fixture's SetUp runs only once for the loop.
        Calls.clear();
        HWND popup = MakeDialog(400, 300);
        ASSERT_NE(nullptr, ForegroundOfAnotherThread()) << ForegroundText();
        SetForegroundLockTimeout(before);

        EXPECT_EQ(0, RaiseAndFocusWindowWith(popup, RecordingSystemParameters));

        EXPECT_EQ(popup, GetForegroundWindow());
        EXPECT_EQ(before, ForegroundLockTimeout());
        EXPECT_EQ(AcrossThreads(before, true), Calls);
        // Detached again: there is nothing left to detach.
        EXPECT_FALSE(AttachThreadInput(AnotherThreadId(), GetCurrentThreadId(), FALSE))
            << "the input of thread " << AnotherThreadId() << " was left attached to this thread's";
    }
}

TEST_F(RaiseTest, UnreadableAnimationIsSwitchedOffAndLeftOff) {
    HWND popup = MakeDialog(400, 300);
    ASSERT_NE(nullptr, ForegroundOfAnotherThread()) << ForegroundText();
    SetForegroundLockTimeout(777);
    // With the read failing, the expected sequence ends without the SPI_SETANIMATION that would
    // put the animation back.
    AnimationReadable = false;

    EXPECT_EQ(0, RaiseAndFocusWindowWith(popup, RecordingSystemParameters));

    EXPECT_EQ(AcrossThreads(777, false), Calls);
    EXPECT_EQ(777u, ForegroundLockTimeout());
    EXPECT_EQ(popup, GetForegroundWindow());
}

TEST_F(RaiseTest, AnsweringWindowOfAnotherThreadIsRaised) {
    // Another thread's window that still pumps; with the foreground held by this thread, the raise
    // is expected to make only the within-thread calls.
    HungThreadWindow other;
    ASSERT_NE(nullptr, other.Window());
    HWND current = MakeWindow(L"Static", 50, 50, 300, 200);
    ASSERT_TRUE(MakeForeground(current));
    SetForegroundLockTimeout(1357);

    EXPECT_EQ(0, RaiseAndFocusWindowWith(other.Window(), RecordingSystemParameters));

    // The switch to another thread's window is polled with pumping for up to 2 s rather than
    // checked at once.
    EXPECT_TRUE(BecomesForeground(other.Window(), 2000));
    EXPECT_EQ(WithinThread(1357), Calls);
}

// Raising a window whose thread does not pump would wait for as long as it
// hangs: the raise returns while the window is still hung, without touching
// the animation, the foreground lock, the input or the foreground.
TEST_F(RaiseTest, HungWindowOfAnotherThreadIsLeftAloneAndNothingIsChanged) {
    // Both with this thread in the foreground and with the helper thread in the foreground.
    for (bool foregroundOfAnotherThread : {false, true}) {
        SCOPED_TRACE(foregroundOfAnotherThread ? "foreground of another thread" : "foreground of this thread");
        Calls.clear();
        // A new window for each pass; its destructor releases the hang at the end of the pass.
        HungThreadWindow hung;
        ASSERT_NE(nullptr, hung.Window());
        HWND current =
            foregroundOfAnotherThread ? ForegroundOfAnotherThread() : MakeWindow(L"Static", 50, 50, 300, 200);
        ASSERT_NE(nullptr, current) << ForegroundText();
        if (!foregroundOfAnotherThread) {
            ASSERT_TRUE(MakeForeground(current));
        }
        SetForegroundLockTimeout(2468);
        // Once Hang succeeds, the thread pumps nothing for up to HANG_LIMIT_MS (10 s).
        ASSERT_TRUE(hung.Hang());

        EXPECT_EQ(RAISE_NOT_ANSWERED, RaiseAndFocusWindowWith(hung.Window(), RecordingSystemParameters));

        // Still hung shows that the raise returned without waiting for the window to answer.
        EXPECT_TRUE(hung.StillHung()) << "the raise returned only once the window answered again";
        EXPECT_EQ(SettingCalls{}, Calls) << "system settings were touched";
        EXPECT_EQ(2468u, ForegroundLockTimeout());
        EXPECT_EQ(current, GetForegroundWindow());
        EXPECT_FALSE(AttachThreadInput(hung.Thread(), GetCurrentThreadId(), FALSE))
            << "input left shared with the hung thread " << hung.Thread();
        if (foregroundOfAnotherThread) {
            EXPECT_FALSE(AttachThreadInput(AnotherThreadId(), GetCurrentThreadId(), FALSE))
                << "input left shared with thread " << AnotherThreadId();
        }
    }
}

// A maximized popup stays zoomed. Minimized and hidden popups end shown, not iconic, and back at
// their top-left corner of 400,300.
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
        // Another thread takes the foreground before each case, so every raise goes across
        // threads.
        ASSERT_NE(nullptr, ForegroundOfAnotherThread()) << ForegroundText();

        EXPECT_EQ(0, RaiseAndFocusWindow(popup));

        EXPECT_EQ(popup, GetForegroundWindow());
        EXPECT_TRUE(IsShown(popup));
        EXPECT_FALSE(IsIconic(popup)) << DescribeWindow(popup);
        EXPECT_EQ(c.zoomedAfter, IsZoomed(popup) != 0) << DescribeWindow(popup);
        if (!c.zoomedAfter) {
            // The extra parentheses keep the braces' comma from splitting the macro arguments.
            EXPECT_EQ((POINT{400, 300}), TopLeftOf(popup));
        }
        // Out of the way of the next case.
        SetWindowPos(popup, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// The popup runs from 400,300 to 700,500 and above runs from 350,250 to 750,550. The point 550,400
// lies in both, so the window hit there shows which one is on top.
TEST_F(RaiseTest, RaisesAboveTheThreadsOtherWindows) {
    HWND popup = MakeDialog(400, 300);
    HWND above = MakeWindow(L"Static", 350, 250, 400, 300);
    SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(MakeForeground(above));

    RaiseAndFocusWindow(popup);

    POINT middle = {550, 400};
    // GA_ROOT maps whatever window is hit at the point back to its top-level window.
    EXPECT_EQ(popup, GetAncestor(WindowFromPoint(middle), GA_ROOT)) << "the window under " << middle;
}

}  // namespace
