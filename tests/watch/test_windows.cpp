/*
 * Implements the window helpers of the watch tests: registering a window class, making and
 * locating top-level windows, and checks that pump messages until a position or the foreground is
 * reached. It also keeps one helper thread, with its own window and message loop, in file-level
 * globals. ForegroundOfAnotherThread starts that thread on its first call and asks it to take the
 * foreground. EndAnotherThread stops the thread and clears the globals, so a later call starts a
 * new one.
 */
#include "test_windows.h"

#include "support/capture.h"
#include "support/pump.h"
#include "frame/pure/unique.h"

namespace {

// On this posted message the helper thread calls SetForegroundWindow itself, so the foreground
// belongs to that thread.
constexpr UINT TAKE_FOREGROUND = WM_APP + 1;
// Set by the helper thread; null while no helper thread runs or when it could not make its window.
HWND OtherWindow = nullptr;
DWORD OtherThread = 0;
UniqueHandle OtherThreadHandle;

// ready is an event handle, set once OtherWindow is assigned so that the starting thread can read
// it.
DWORD WINAPI RunOtherThread(LPVOID ready) {
    OtherWindow = MakeWindow(L"Static", 40, 40, 200, 120);
    SetEvent(static_cast<HANDLE>(ready));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == TAKE_FOREGROUND)
            SetForegroundWindow(OtherWindow);
        else
            DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

// The arrow cursor and the window-colour background let shown windows draw. A registration
// failure's error is kept for Registered to report.
ScopedWindowClass::ScopedWindowClass(LPCWSTR name, WNDPROC procedure) : name_(name) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = name;
    // RegisterClassExW returns a zero atom on failure.
    registered_ = RegisterClassExW(&windowClass) != 0;
    if (!registered_) error_ = GetLastError();
}

::testing::AssertionResult ScopedWindowClass::Registered() const {
    if (registered_) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "RegisterClassExW of " << Narrow(name_) << " failed with error " << error_;
}

ScopedWindowClass::~ScopedWindowClass() {
    // Only a class this object registered is unregistered.
    if (registered_) UnregisterClassW(name_, GetModuleHandleW(nullptr));
}

HWND MakeWindow(LPCWSTR className, int x, int y, int width, int height, bool visible) {
    HWND window = CreateWindowExW(0, className, L"watch test", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, x, y, width,
                                  height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        ADD_FAILURE() << "CreateWindowExW of class " << Narrow(className) << " failed with error " << GetLastError();
    // SW_SHOWNOACTIVATE shows the window without taking the foreground, so each test decides which
    // window is in front.
    if (window && visible) ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

::testing::AssertionResult HasItsClassProcedure(HWND window) {
    const LONG_PTR own = GetWindowLongPtrW(window, GWLP_WNDPROC);
    const ULONG_PTR fromClass = GetClassLongPtrW(window, GCLP_WNDPROC);
    // A zero procedure fails even if the class's procedure is also zero.
    if (own && static_cast<ULONG_PTR>(own) == fromClass)
        return ::testing::AssertionSuccess() << DescribeWindow(window) << " has its class's procedure";
    return ::testing::AssertionFailure() << DescribeWindow(window) << " has the procedure "
                                         << reinterpret_cast<void*>(own) << ", its class "
                                         << reinterpret_cast<void*>(fromClass);
}

RECT WindowRectOf(HWND window) {
    // Zeroed, so a failed GetWindowRect yields an empty rectangle at 0,0.
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

POINT TopLeftOf(HWND window) {
    RECT rect = WindowRectOf(window);
    return POINT{rect.left, rect.top};
}

bool IsAt(HWND window, POINT at) { return TopLeftOf(window) == at; }

::testing::AssertionResult BecomesAt(HWND window, POINT at, DWORD timeoutMs) {
    if (PumpUntil([&] { return IsAt(window, at); }, timeoutMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "wanted at " << at << " within " << timeoutMs << " ms, still "
                                         << DescribeWindow(window);
}

::testing::AssertionResult StaysAt(HWND window, POINT at) {
    if (IsAt(window, at)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "moved from " << at << ": " << DescribeWindow(window);
}

::testing::AssertionResult BecomesForeground(HWND window, DWORD timeoutMs) {
    if (PumpUntil([&] { return GetForegroundWindow() == window; }, timeoutMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "wanted " << DescribeWindow(window) << " in the foreground within "
                                         << timeoutMs << " ms; " << ForegroundText();
}

::testing::AssertionResult MakeForeground(HWND window) {
    const BOOL set = SetForegroundWindow(window);
    // The error is read at once, before the next calls can overwrite it. Success needs both a
    // nonzero result and the window actually being in front.
    const DWORD error = GetLastError();
    if (set && GetForegroundWindow() == window) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "could not make " << DescribeWindow(window) << " the foreground window (SetForegroundWindow gave "
            << set;
    if (!set) failure << ", error " << error;
    return failure << "); " << ForegroundText();
}

HWND ForegroundOfAnotherThread() {
    // The thread is started only on the first call. The manual-reset event is waited on for at
    // most 5 s.
    if (!OtherWindow) {
        const UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        OtherThreadHandle.Reset(CreateThread(nullptr, 0, RunOtherThread, ready.Get(), 0, &OtherThread));
        WaitForSingleObject(ready.Get(), 5000);
    }
    // Null when the helper thread could not make its window or was not ready within 5 s.
    if (!OtherWindow) return nullptr;
    PostMessageW(OtherWindow, TAKE_FOREGROUND, 0, 0);
    // The message is posted and the switch happens on the other thread, so this thread pumps for
    // up to 3 s until it sees it.
    return PumpUntil([] { return GetForegroundWindow() == OtherWindow; }, 3000) ? OtherWindow : nullptr;
}

DWORD AnotherThreadId() { return OtherThread; }

void EndAnotherThread() {
    if (!OtherThreadHandle) return;
    PostThreadMessageW(OtherThread, WM_QUIT, 0, 0);
    WaitForSingleObject(OtherThreadHandle.Get(), 5000);
    OtherThreadHandle.Reset();
    // The globals are cleared so that the next ForegroundOfAnotherThread starts a fresh thread.
    OtherWindow = nullptr;
    OtherThread = 0;
}
