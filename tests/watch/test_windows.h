// Real top-level windows for the watcher's tests, made on the calling thread.
#pragma once

#include <windows.h>

// Registers a window class of the given name (DefWindowProc) for this
// module; unregisters it when it goes out of scope. Class names are
// compared without case, so only one of "TakeCommandListBox" and
// "takecommandlistbox" can be registered at a time.
class ScopedWindowClass {
public:
    explicit ScopedWindowClass(LPCWSTR name);
    ~ScopedWindowClass();
    ScopedWindowClass(const ScopedWindowClass&) = delete;
    ScopedWindowClass& operator=(const ScopedWindowClass&) = delete;
    bool Registered() const { return registered_; }

private:
    LPCWSTR name_;
    bool registered_;
};

// A captioned top-level window of class className with the given window
// rectangle, shown without activation when visible is true.
HWND MakeWindow(LPCWSTR className, int x, int y, int width, int height, bool visible = true);

// A dialog-class ("#32770") popup, the commonest of the host's popups.
inline HWND MakeDialog(int x, int y, int width = 300, int height = 200, bool visible = true) {
    return MakeWindow(L"#32770", x, y, width, height, visible);
}

RECT WindowRectOf(HWND window);
POINT TopLeftOf(HWND window);

// Owns a window made by MakeWindow; destroys it when it goes out of scope.
class ScopedWindow {
public:
    explicit ScopedWindow(HWND window) : window_(window) {}
    ~ScopedWindow() { Destroy(); }
    ScopedWindow(const ScopedWindow&) = delete;
    ScopedWindow& operator=(const ScopedWindow&) = delete;
    HWND Get() const { return window_; }
    operator HWND() const { return window_; }
    void Destroy() {
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
    }

private:
    HWND window_;
};

// A window on a thread of its own, with its own message loop: a foreground
// window that belongs to another thread.
class OtherThreadWindow {
public:
    OtherThreadWindow();
    ~OtherThreadWindow();
    OtherThreadWindow(const OtherThreadWindow&) = delete;
    OtherThreadWindow& operator=(const OtherThreadWindow&) = delete;
    HWND Get() const { return window_; }
    DWORD ThreadId() const { return threadId_; }
    // Makes the window the foreground window from its own thread; true when
    // it then is.
    bool TakeForeground();

private:
    static DWORD WINAPI Run(LPVOID self);
    HANDLE thread_ = nullptr;
    HANDLE ready_ = nullptr;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};
