// Real top-level windows for the watcher's tests, made on the calling thread.
//
// The test display runs no window manager. Wine hands windows to one all
// the same, except for the programs that the test prefixes exempt
// (scripts/wine-env.sh), and then waits two seconds for the manager
// whenever it hides or destroys a shown window with a caption. So the tests
// destroy a window only where its closing is what they test, and leave the
// others to the end of the test process (each test case runs in a process
// of its own), which costs nothing.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "support/window_checks.h"

// Registers a window class of the given name (with procedure, by default
// DefWindowProc) for this module; unregisters it when it goes out of scope.
// Class names are compared without case, so only one of
// "TakeCommandListBox" and "takecommandlistbox" can be registered at a time.
class ScopedWindowClass {
public:
    explicit ScopedWindowClass(LPCWSTR name, WNDPROC procedure = DefWindowProcW);
    ~ScopedWindowClass();
    ScopedWindowClass(const ScopedWindowClass&) = delete;
    ScopedWindowClass& operator=(const ScopedWindowClass&) = delete;
    // Whether the class was registered; a failure gives RegisterClassExW's error.
    ::testing::AssertionResult Registered() const;

private:
    LPCWSTR name_;
    bool registered_;
    DWORD error_ = 0;
};

// A captioned top-level window of class className with the given window
// rectangle, shown without activation when visible is true.
HWND MakeWindow(LPCWSTR className, int x, int y, int width, int height, bool visible = true);

// A dialog-class ("#32770") popup, the commonest of the host's popups.
inline HWND MakeDialog(int x, int y, int width = 300, int height = 200, bool visible = true) {
    return MakeWindow(L"#32770", x, y, width, height, visible);
}

// The window procedure a window of this class gets from its class, and the
// one this window has now: they differ while the window is subclassed.
::testing::AssertionResult HasItsClassProcedure(HWND window);

RECT WindowRectOf(HWND window);
POINT TopLeftOf(HWND window);

// Whether window's top-left corner is at.
bool IsAt(HWND window, POINT at);
// Pumps messages until window's top-left corner is at, at most timeoutMs;
// a failure says where the window is.
::testing::AssertionResult BecomesAt(HWND window, POINT at, DWORD timeoutMs = 3000);
// Whether window's top-left corner is (still) at; a failure says where it went.
::testing::AssertionResult StaysAt(HWND window, POINT at);
// Pumps messages until window is the foreground window, at most timeoutMs;
// a failure says which window is.
::testing::AssertionResult BecomesForeground(HWND window, DWORD timeoutMs = 3000);

// Makes window (of this thread) the foreground window; a failure says which
// window is.
::testing::AssertionResult MakeForeground(HWND window);

// A window on a thread of its own, with its own message loop, made the
// foreground window from that thread; null when that could not be done. The
// thread and its window live until EndAnotherThread.
HWND ForegroundOfAnotherThread();
DWORD AnotherThreadId();

// Ends the thread of ForegroundOfAnotherThread, if it runs, and waits for it
// (at most 5 s): the test program waits at its end for every thread it left.
void EndAnotherThread();
