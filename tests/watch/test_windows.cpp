#include "test_windows.h"

#include "support/pump.h"

namespace {
constexpr UINT TAKE_FOREGROUND = WM_APP + 1;
}

ScopedWindowClass::ScopedWindowClass(LPCWSTR name) : name_(name) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = name;
    registered_ = RegisterClassExW(&windowClass) != 0;
}

ScopedWindowClass::~ScopedWindowClass() {
    if (registered_) UnregisterClassW(name_, GetModuleHandleW(nullptr));
}

HWND MakeWindow(LPCWSTR className, int x, int y, int width, int height, bool visible) {
    HWND window = CreateWindowExW(0, className, L"watch test", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, x, y, width,
                                  height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window && visible) ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

RECT WindowRectOf(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

POINT TopLeftOf(HWND window) {
    RECT rect = WindowRectOf(window);
    return POINT{rect.left, rect.top};
}

OtherThreadWindow::OtherThreadWindow() {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, &threadId_);
    WaitForSingleObject(ready_, 5000);
}

OtherThreadWindow::~OtherThreadWindow() {
    if (thread_) {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
    }
    if (ready_) CloseHandle(ready_);
}

bool OtherThreadWindow::TakeForeground() {
    if (!window_) return false;
    PostMessageW(window_, TAKE_FOREGROUND, 0, 0);
    return PumpUntil([this] { return GetForegroundWindow() == window_; }, 2000);
}

DWORD WINAPI OtherThreadWindow::Run(LPVOID parameter) {
    auto* self = static_cast<OtherThreadWindow*>(parameter);
    self->window_ = MakeWindow(L"Static", 40, 40, 200, 120);
    SetEvent(self->ready_);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == TAKE_FOREGROUND) {
            SetForegroundWindow(self->window_);
            continue;
        }
        DispatchMessageW(&message);
    }
    DestroyWindow(self->window_);
    return 0;
}
