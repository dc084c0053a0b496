// Closes the message boxes a thread opens, after noting what they showed,
// so that a test can call an export that blocks in a message box.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "frame/pure/unique.h"

// What a message box of the watched thread showed before it was closed.
struct SeenBox {
    std::wstring caption;
    std::wstring text;  // the box's longest static text: its message
    HWND owner = nullptr;
};

// Whether a box opened with foreground as its owner shows that owner. A box
// owned by the desktop window has none; so has one whose owner had gone by
// the time it opened (other programs' windows can take the foreground).
bool OwnedBy(const SeenBox& box, HWND foreground);

// Closes every visible message box ("#32770") of the given thread, from a
// thread of its own that polls every 10 ms and gives up after timeoutMs.
// With closeFirstOwner, the first box is not closed itself: its owner is
// sent WM_CLOSE instead, so that the box goes down with its owner.
class BoxCloser {
public:
    BoxCloser(DWORD thread, DWORD timeoutMs, bool closeFirstOwner = false);
    ~BoxCloser();
    BoxCloser(const BoxCloser&) = delete;
    BoxCloser& operator=(const BoxCloser&) = delete;

    // Stops watching; the boxes seen so far.
    const std::vector<SeenBox>& Finish();

private:
    static DWORD WINAPI Run(void* self);
    static BOOL CALLBACK CloseBox(HWND window, LPARAM self);

    DWORD thread_;
    DWORD deadline_;
    bool closeFirstOwner_;
    UniqueHandle stop_;
    UniqueHandle worker_;
    std::vector<SeenBox> seen_;
    std::vector<HWND> closed_;
};
