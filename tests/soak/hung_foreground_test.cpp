// A window of another process that stops pumping messages: as the
// foreground window while a popup of the host appears and while a focus
// restoration runs, and as the host window itself when the focus goes back
// to it. The tick must not wait for the hung application; a restoration
// onto the hung host window waits for it to answer instead of being lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/core/plugin.h"
#include "frame/base/plugin_state.h"
#include "support/child_process.h"
#include "support/pump.h"
#include "support/system_settings.h"
#include "support/window_checks.h"
#include "frame/pure/unique.h"
#include "watch/raise.h"
#include "watch/timer.h"

namespace {

constexpr DWORD HANG_MS = 3000;

void Tick() { WatchTimerProc(nullptr, WM_TIMER, 0, 0); }

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Milliseconds one tick takes.
double TimedTick() {
    LARGE_INTEGER from, to;
    QueryPerformanceCounter(&from);
    Tick();
    QueryPerformanceCounter(&to);
    return Milliseconds(from, to);
}

class HungApplication {
public:
    explicit HungApplication(DWORD hangMs = HANG_MS) : hangMs_(hangMs) {
        const std::wstring suffix = std::to_wstring(GetCurrentProcessId());
        const std::wstring readyName = L"SkylatchHungAppReady" + suffix;
        const std::wstring endedName = L"SkylatchHungAppEnded" + suffix;
        ready_.Reset(CreateEventW(nullptr, FALSE, FALSE, readyName.c_str()));
        ended_.Reset(CreateEventW(nullptr, TRUE, FALSE, endedName.c_str()));
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring program(path);
        program = program.substr(0, program.find_last_of(L'\\') + 1) + L"hung_app.exe";
        std::wstring command = L"\"" + program + L"\" " + readyName + L" " + std::to_wstring(hangMs) + L" " + endedName;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process_))
            return;
        processOwner_.Reset(process_.hProcess);
        threadOwner_.Reset(process_.hThread);
        if (WaitForSingleObject(ready_.Get(), 10000) != WAIT_OBJECT_0) return;
        PumpUntil(
            [this] {
                window_ = FindWindowW(L"Static", L"hung application");
                return window_ != nullptr;
            },
            5000);
    }
    ~HungApplication() {
        if (process_.hProcess && hangStarted_ && StillHung()) {
            // The test is over: a hang still going on is not waited out.
            TerminateProcess(process_.hProcess, 0);
            WaitForSingleObject(process_.hProcess, 5000);
            return;
        }
        if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
        if (process_.hProcess) {
            const ChildEnd end = WaitForChild(process_.hProcess, hangMs_ + 5000);
            if (end != 0) std::printf("hung_app.exe after WM_CLOSE: %s\n", Describe(end).c_str());
        }
    }

    HWND Window() const { return window_; }
    // How the application stands: "still running", or how it ended.
    std::string State() const {
        if (!process_.hProcess) return "not started";
        const ChildEnd end = EndOf(process_.hProcess);
        return end.Exited() ? Describe(end) : "still running";
    }

    DWORD Thread() const { return GetWindowThreadProcessId(window_, nullptr); }

    // Stops answering for the hang's length, leaving the foreground where it
    // is; a failure says what did not happen.
    ::testing::AssertionResult HangInBackground() {
        ResetEvent(ended_.Get());
        return PostAndWaitForHang(WM_APP + 1);
    }

    // Whether the hang started last is still going on.
    bool StillHung() const { return WaitForSingleObject(ended_.Get(), 0) == WAIT_TIMEOUT; }

    // Takes the foreground and stops answering for the hang's length; a
    // failure says what did not happen.
    ::testing::AssertionResult HangInForeground() {
        ResetEvent(ended_.Get());
        ::testing::AssertionResult hung = PostAndWaitForHang(WM_APP);
        if (!hung) return hung;
        if (PumpUntil([this] { return GetForegroundWindow() == window_; }, 2000)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "hung_app's window " << DescribeWindow(window_)
                                             << " did not take the foreground within 2 s; " << ForegroundText();
    }

private:
    ::testing::AssertionResult PostAndWaitForHang(UINT message) {
        if (!PostMessageW(window_, message, 0, 0))
            return ::testing::AssertionFailure() << "PostMessageW to hung_app failed with error " << GetLastError();
        const DWORD waited = WaitForSingleObject(ready_.Get(), 5000);
        if (waited == WAIT_OBJECT_0) {
            hangStarted_ = true;
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "hung_app did not start its hang within 5 s (wait result " << waited << "); it is " << State();
    }

    DWORD hangMs_;
    UniqueHandle ready_;
    UniqueHandle ended_;
    PROCESS_INFORMATION process_ = {};
    UniqueHandle processOwner_;  // process_'s two handles
    UniqueHandle threadOwner_;
    HWND window_ = nullptr;
    bool hangStarted_ = false;
};

HWND MakeWindow(LPCWSTR className, int x, int y) {
    HWND window = CreateWindowExW(0, className, L"hung test", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, x, y, 300, 200,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

TEST(HungForegroundTest, InputIsSharedOnlyWithAnAnsweringForegroundOfAnotherThread) {
    const struct {
        DWORD foregroundThread;
        bool haveForeground;
        bool answers;
        bool attach;
    } cases[] = {
        {7, true, true, true},     // another thread's window that answers
        {7, true, false, false},   // another thread's hung window
        {0, false, false, true},   // no foreground window: the attach is tried and fails
        {42, true, true, false},   // this thread's own window
        {42, true, false, false},  // this thread's own window (it is not asked)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.foregroundThread << " " << c.haveForeground << " " << c.answers);
        EXPECT_EQ(c.attach, ShouldAttachInput(c.foregroundThread, 42, c.haveForeground, c.answers));
    }
}

// The record as the load leaves it for this thread: popups placed only when
// needed, the focus always given back.
void ResetTickState() {
    ResetPluginState();
    State.MainThreadId = GetCurrentThreadId();
    RefreshVirtualScreen();
    State.ScreenRefreshTicks = 24;
    State.Options.AlwaysCenter = 0;
    State.Options.RestoreFocus = 1;
}

TEST(HungForegroundTest, TickDoesNotWaitForAHungForegroundApplication) {
    HungApplication application;
    ASSERT_NE(nullptr, application.Window()) << "hung_app.exe did not show its window; it is " << application.State();
    const DWORD timeout = ForegroundLockTimeout();

    ResetTickState();
    HWND host = MakeWindow(L"Static", 50, 50);
    State.ConsoleWindow = host;
    State.ConsoleVisible = 1;

    // A popup of the host appears while the hung application has the foreground.
    ASSERT_TRUE(application.HangInForeground());
    HWND popup = MakeWindow(L"#32770", 200, 200);
    const double popupMs = TimedTick();
    // A tick that waited for the application would return only once its
    // hang had ended.
    EXPECT_TRUE(application.StillHung()) << "the popup's tick returned after the hang had ended (" << popupMs << " ms)";
    EXPECT_EQ(popup, State.PopupList[0]);
    EXPECT_EQ(popup, GetForegroundWindow());
    EXPECT_EQ(timeout, ForegroundLockTimeout());

    // A focus restoration while the hung application has the foreground.
    // The application answers again before it hangs anew.
    PumpUntil([&] { return !application.StillHung(); }, HANG_MS);
    ASSERT_TRUE(application.HangInForeground());
    DestroyWindow(popup);
    Tick();  // purges the popup and schedules the restoration
    ASSERT_EQ(1, State.FocusPending);
    const double restoreMs = TimedTick();
    EXPECT_TRUE(application.StillHung()) << "the restoration's tick returned after the hang had ended (" << restoreMs
                                         << " ms)";
    EXPECT_EQ(0, State.FocusPending);
    EXPECT_EQ(host, GetForegroundWindow());
    EXPECT_EQ(timeout, ForegroundLockTimeout());

    std::printf("tick with a hung foreground application: popup raise %.1f ms, focus restoration %.1f ms\n", popupMs,
                restoreMs);

    // The host thread is left detached from the application's input.
    DWORD applicationThread = GetWindowThreadProcessId(application.Window(), nullptr);
    EXPECT_FALSE(AttachThreadInput(applicationThread, GetCurrentThreadId(), FALSE))
        << "the input of the application's thread " << applicationThread << " was left attached";
    ResetPluginState();
}

// The host window (a Take Command tab, another process's window) stops
// answering while the focus is due to go back to it. The restoration's first
// attempt asks it for at most 100 ms and leaves it alone; the restoration
// then waits for it, reading the asynchronous probe's answer on later ticks
// without waiting: it is carried out on the tick after the window answers,
// dropped when the user moves to another window, cancelled by a popup
// recorded meanwhile. Each test prints how long its ticks took.
class HungHostTest : public testing::Test {
protected:
    // The hang starts after the popup has closed, so two seconds leave room
    // for the first attempt and many ticks while the window is hung.
    static constexpr DWORD HANG_MS = 2000;
    static constexpr DWORD TICK_MS = 125;

    void SetUp() override {
        timeout_ = ForegroundLockTimeout();
        ResetTickState();
        State.ConsoleVisible = 0;  // no console window, so no search on a visibility change
    }
    void TearDown() override { ResetPluginState(); }

    // The user works in a window of the host's thread; a popup comes and
    // goes, the host window hangs, and the restoration is scheduled and
    // attempted: it must wait, not wait for the window.
    ::testing::AssertionResult FirstAttemptUnanswered() {
        if (!application_.Window())
            return ::testing::AssertionFailure()
                   << "hung_app.exe did not show its window; it is " << application_.State();
        State.TakeCommandWindow = application_.Window();
        elsewhere_ = MakeWindow(L"Static", 50, 50);
        ::testing::AssertionResult front = Foreground(elsewhere_);
        if (!front) return front;
        HWND popup = MakeWindow(L"#32770", 200, 200);
        Tick();
        if (State.PopupList[0] != popup)
            return ::testing::AssertionFailure() << "the popup " << DescribeWindow(popup) << " was not recorded";
        DestroyWindow(popup);
        front = Foreground(elsewhere_);
        if (!front) return front;

        ::testing::AssertionResult hung = application_.HangInBackground();
        if (!hung) return hung;
        Tick();  // purges the popup and schedules the restoration
        if (State.FocusPending != FOCUS_DUE)
            return ::testing::AssertionFailure() << "no restoration scheduled: FocusPending " << State.FocusPending;
        firstAttemptMs_ = TimedTick();
        if (!application_.StillHung())
            return ::testing::AssertionFailure()
                   << "the first attempt returned only after the hang had ended (" << firstAttemptMs_ << " ms)";
        if (State.FocusPending != FOCUS_WAITING)
            return ::testing::AssertionFailure()
                   << "the restoration does not wait: FocusPending " << State.FocusPending;
        if (GetForegroundWindow() != elsewhere_)
            return ::testing::AssertionFailure() << "the first attempt moved the foreground; " << ForegroundText();
        return ::testing::AssertionSuccess();
    }

    // One tick as the timer would run it: messages dispatched for a timer
    // interval (the probe's answer comes in among them), then the tick.
    double NextTick() {
        PumpFor(TICK_MS);
        const double ms = TimedTick();
        waitingTicksMs_.push_back(ms);
        return ms;
    }

    // Prints the first attempt's tick and the later ticks' durations.
    void PrintTicks(const char* what) const {
        double longest = 0;
        for (double ms : waitingTicksMs_) longest = std::max(longest, ms);
        std::printf("%s: first attempt %.1f ms; %u later ticks, the longest %.1f ms:", what, firstAttemptMs_,
                    static_cast<unsigned>(waitingTicksMs_.size()), longest);
        for (double ms : waitingTicksMs_) std::printf(" %.1f", ms);
        std::printf("\n");
    }

    ::testing::AssertionResult Foreground(HWND window) {
        SetForegroundWindow(window);
        if (PumpUntil([window] { return GetForegroundWindow() == window; }, 2000)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << DescribeWindow(window) << " did not become the foreground; " << ForegroundText();
    }

    // The settings the raise changes for a moment are back, and the
    // application's input is not shared with this thread.
    void ExpectNothingLeftChanged() {
        EXPECT_EQ(timeout_, ForegroundLockTimeout());
        EXPECT_FALSE(AttachThreadInput(application_.Thread(), GetCurrentThreadId(), FALSE))
            << "the application's input is still shared";
    }

    HungApplication application_{HANG_MS};
    HWND elsewhere_ = nullptr;
    DWORD timeout_ = 0;
    double firstAttemptMs_ = 0;
    std::vector<double> waitingTicksMs_;
};

TEST_F(HungHostTest, FocusComesBackOnTheTickAfterTheHostWindowAnswers) {
    ASSERT_TRUE(FirstAttemptUnanswered());

    bool restored = false;
    int ticksWhileHung = 0;
    const ULONGLONG deadline = GetTickCount64() + HANG_MS + 5000;
    while (!restored && GetTickCount64() < deadline) {
        const bool hungBefore = application_.StillHung();
        PumpFor(TICK_MS);
        // What the tick will find: whether the window has answered meanwhile.
        const bool answered = AnswerProbeAnswered(application_.Window());
        const double ms = TimedTick();
        waitingTicksMs_.push_back(ms);
        if (hungBefore && application_.StillHung()) ++ticksWhileHung;
        if (answered) {
            EXPECT_EQ(FOCUS_NONE, State.FocusPending) << "the window answered, but the restoration still waits";
            restored = true;
        } else {
            ASSERT_EQ(FOCUS_WAITING, State.FocusPending) << "the restoration ended before the window answered";
            ASSERT_EQ(elsewhere_, GetForegroundWindow()) << "the foreground moved while the window was hung";
        }
    }
    PrintTicks("restoration waiting for a host window hung for 2000 ms");
    ASSERT_TRUE(restored) << "the window never answered the probe within " << HANG_MS + 5000 << " ms; hung_app is "
                          << application_.State();
    EXPECT_GT(ticksWhileHung, 0) << "no tick ran while the window was hung";
    EXPECT_TRUE(PumpUntil([this] { return GetForegroundWindow() == application_.Window(); }, 2000)) << ForegroundText();
    ExpectNothingLeftChanged();
}

TEST_F(HungHostTest, RestorationIsDroppedWhenAnotherWindowTakesTheForeground) {
    ASSERT_TRUE(FirstAttemptUnanswered());
    HWND other = MakeWindow(L"Static", 900, 50);
    ASSERT_TRUE(Foreground(other));

    NextTick();
    EXPECT_EQ(FOCUS_NONE, State.FocusPending) << "the user has moved on, but the restoration still waits";

    // Through the end of the hang and the probe's answer: the focus stays.
    const ULONGLONG end = GetTickCount64() + HANG_MS + 1000;
    while (GetTickCount64() < end) NextTick();
    PrintTicks("restoration dropped when the user moved on");
    EXPECT_FALSE(application_.StillHung());
    EXPECT_EQ(FOCUS_NONE, State.FocusPending);
    EXPECT_EQ(other, GetForegroundWindow()) << "host " << DescribeWindow(application_.Window());
    ExpectNothingLeftChanged();
}

TEST_F(HungHostTest, PopupWhileTheRestorationWaitsIsHandledAndCancelsIt) {
    ASSERT_TRUE(FirstAttemptUnanswered());
    NextTick();
    ASSERT_EQ(FOCUS_WAITING, State.FocusPending);

    // Centred over the host window: placed where the plug-in puts it.
    State.Options.AlwaysCenter = 1;
    HWND popup = MakeWindow(L"#32770", 200, 200);
    NextTick();
    EXPECT_EQ(popup, State.PopupList[0]) << "the popup was not recorded";
    EXPECT_EQ(FOCUS_NONE, State.FocusPending) << "the popup did not cancel the waiting restoration";
    EXPECT_TRUE(PumpUntil([popup] { return GetForegroundWindow() == popup; }, 2000)) << ForegroundText();
    RECT host = {}, placed = {};
    GetWindowRect(application_.Window(), &host);
    GetWindowRect(popup, &placed);
    EXPECT_EQ(host.left + (host.right - host.left - 300) / 2, placed.left) << DescribeWindow(popup);
    EXPECT_EQ(host.top + (host.bottom - host.top - 200) / 2, placed.top) << DescribeWindow(popup);

    // Through the end of the hang and the probe's answer: the popup keeps the focus.
    const ULONGLONG end = GetTickCount64() + HANG_MS + 1000;
    while (GetTickCount64() < end) NextTick();
    PrintTicks("restoration cancelled by a popup while it waited");
    EXPECT_FALSE(application_.StillHung());
    EXPECT_EQ(FOCUS_NONE, State.FocusPending);
    EXPECT_EQ(popup, GetForegroundWindow()) << "host " << DescribeWindow(application_.Window());
    ExpectNothingLeftChanged();
}

// The probe's answer comes back into the plug-in's code: an unload before it
// has come keeps that code in the process (the module is pinned), and the
// record starts afresh as in a module loaded anew.
TEST_F(HungHostTest, UnloadBeforeTheProbeIsAnsweredKeepsTheCodeForTheAnswer) {
    ASSERT_TRUE(FirstAttemptUnanswered());
    ASSERT_TRUE(AnswerProbeUnanswered(application_.Window()));

    EXPECT_EQ(0, ShutdownPlugin(0));
    EXPECT_EQ(FOCUS_NONE, State.FocusPending) << "the record was not started afresh";
    EXPECT_EQ(nullptr, State.TakeCommandWindow);

    // The answer comes in once the hang is over; nothing is left to come.
    EXPECT_TRUE(PumpUntil([this] { return AnswerProbeAnswered(application_.Window()); }, HANG_MS + 3000))
        << "hung_app is " << application_.State();
    EXPECT_FALSE(KeepCodeForUnansweredProbes());
}

}  // namespace
