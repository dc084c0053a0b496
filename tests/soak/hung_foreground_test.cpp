// A window of another process that stops pumping messages: as the
// foreground window while a popup of the host appears and while a focus
// restoration runs, and as the host window itself when the focus goes back
// to it. The tick must not wait for the hung application.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frame/plugin_state.h"
#include "support/child_process.h"
#include "support/pump.h"
#include "support/system_settings.h"
#include "support/window_checks.h"
#include "watch/raise.h"
#include "watch/timer.h"
#include "frame/unique.h"

namespace {

constexpr DWORD HANG_MS = 3000;
// Long enough to cover a popup's destruction (Wine waits two seconds for a
// window manager there) and the ticks after it.
constexpr DWORD HOST_HANG_MS = 8000;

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
        if (waited == WAIT_OBJECT_0) return ::testing::AssertionSuccess();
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
    PumpFor(HANG_MS);  // the application answers again before it hangs anew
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
// answering while the focus is due to go back to it: the restoration leaves
// it alone instead of waiting for it, and changes nothing else.
TEST(HungHostTest, FocusRestorationDoesNotWaitForAHungHostWindow) {
    HungApplication application(HOST_HANG_MS);
    ASSERT_NE(nullptr, application.Window()) << "hung_app.exe did not start";
    const DWORD timeout = ForegroundLockTimeout();

    ResetTickState();
    State.ConsoleVisible = 0;  // no console window, so no search on a visibility change
    State.TakeCommandWindow = application.Window();
    ASSERT_EQ(application.Window(), GetHostWindow());

    // The user works in a window of the host's thread; a popup comes and goes.
    HWND elsewhere = MakeWindow(L"Static", 50, 50);
    SetForegroundWindow(elsewhere);
    ASSERT_TRUE(PumpUntil([elsewhere] { return GetForegroundWindow() == elsewhere; }, 2000)) << ForegroundText();
    HWND popup = MakeWindow(L"#32770", 200, 200);
    Tick();
    ASSERT_EQ(popup, State.PopupList[0]);

    ASSERT_TRUE(application.HangInBackground());
    DestroyWindow(popup);
    SetForegroundWindow(elsewhere);
    ASSERT_TRUE(PumpUntil([elsewhere] { return GetForegroundWindow() == elsewhere; }, 2000)) << ForegroundText();
    Tick();  // purges the popup and schedules the restoration
    ASSERT_EQ(1, State.FocusPending);
    ASSERT_TRUE(application.StillHung()) << "the hang ended before the restoration; lengthen HOST_HANG_MS";

    const double restoreMs = TimedTick();
    const bool stillHung = application.StillHung();
    std::printf("focus restoration onto a host window hung for %lu ms: tick %.1f ms\n",
                static_cast<unsigned long>(HOST_HANG_MS), restoreMs);

    EXPECT_TRUE(stillHung) << "the tick returned only after the host window answered again (" << restoreMs << " ms)";
    EXPECT_EQ(0, State.FocusPending);
    EXPECT_EQ(elsewhere, GetForegroundWindow())
        << "the foreground moved; host " << DescribeWindow(application.Window());
    EXPECT_EQ(timeout, ForegroundLockTimeout());
    EXPECT_FALSE(AttachThreadInput(application.Thread(), GetCurrentThreadId(), FALSE))
        << "the application's input is still shared";
    ResetPluginState();
}

}  // namespace
