// A foreground window of another process that stops pumping messages while
// a popup of the host appears and while a focus restoration runs: the tick
// must not wait for the hung application.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frame/plugin_state.h"
#include "support/child_process.h"
#include "support/pump.h"
#include "support/system_settings.h"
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
    HungApplication() {
        ready_ = CreateEventW(nullptr, FALSE, FALSE, eventName_);
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring program(path);
        program = program.substr(0, program.find_last_of(L'\\') + 1) + L"hung_app.exe";
        std::wstring command = L"\"" + program + L"\" " + eventName_ + L" " + std::to_wstring(HANG_MS);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process_))
            return;
        if (WaitForSingleObject(ready_, 10000) != WAIT_OBJECT_0) return;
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
            const ChildEnd end = WaitForChild(process_.hProcess, HANG_MS + 5000);
            if (end != 0) std::printf("hung_app.exe after WM_CLOSE: %s\n", Describe(end).c_str());
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
        if (ready_) CloseHandle(ready_);
    }

    HWND Window() const { return window_; }
    // How the application stands: "still running", or how it ended.
    std::string State() const {
        if (!process_.hProcess) return "not started";
        const ChildEnd end = EndOf(process_.hProcess);
        return end.Exited() ? Describe(end) : "still running";
    }

    // Takes the foreground and stops answering for HANG_MS; false when the
    // foreground could not be given to it.
    bool HangInForeground() {
        PostMessageW(window_, WM_APP, 0, 0);
        if (WaitForSingleObject(ready_, 5000) != WAIT_OBJECT_0) return false;
        return PumpUntil([this] { return GetForegroundWindow() == window_; }, 2000);
    }

private:
    const wchar_t* eventName_ = L"SkylatchHungAppReady";
    HANDLE ready_ = nullptr;
    PROCESS_INFORMATION process_ = {};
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

TEST(HungForegroundTest, TickDoesNotWaitForAHungForegroundApplication) {
    HungApplication application;
    ASSERT_NE(nullptr, application.Window()) << "hung_app.exe did not show its window; it is " << application.State();
    const DWORD timeout = ForegroundLockTimeout();

    ResetPluginState();
    State.MainThreadId = GetCurrentThreadId();
    RefreshVirtualScreen();
    State.ScreenRefreshTicks = 24;
    State.Options.AlwaysCenter = 0;
    State.Options.RestoreFocus = 1;
    HWND host = MakeWindow(L"Static", 50, 50);
    State.ConsoleWindow = host;
    State.ConsoleVisible = 1;

    // A popup of the host appears while the hung application has the foreground.
    ASSERT_TRUE(application.HangInForeground());
    HWND popup = MakeWindow(L"#32770", 200, 200);
    const double popupMs = TimedTick();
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
    EXPECT_EQ(0, State.FocusPending);
    EXPECT_EQ(host, GetForegroundWindow());
    EXPECT_EQ(timeout, ForegroundLockTimeout());

    std::printf("tick with a hung foreground application: popup raise %.1f ms, focus restoration %.1f ms\n", popupMs,
                restoreMs);
    // The application hangs for three seconds; a tick that waited for it
    // would take about that long.
    EXPECT_LT(popupMs, 1000.0);
    EXPECT_LT(restoreMs, 1000.0);

    // The host thread is left detached from the application's input.
    DWORD applicationThread = GetWindowThreadProcessId(application.Window(), nullptr);
    EXPECT_FALSE(AttachThreadInput(applicationThread, GetCurrentThreadId(), FALSE));
    ResetPluginState();
}

}  // namespace
