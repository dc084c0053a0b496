/*
 * Watches one thread's top-level windows from a worker thread and closes the dialog-class boxes it
 * finds, first recording each box's caption, owner and longest static text. The constructor starts
 * the worker at once, and each poll enumerates the thread's windows through CloseBox. Finish sets
 * the stop event and waits for the worker to end, so seen_ can then be read without racing it; the
 * destructor calls Finish as well. closed_ holds the handle of every box already handled, so that
 * none is recorded twice.
 */
#include "box_closer.h"

namespace {

// Reads into a zeroed buffer of 4096 places, so a longer title is cut to 4095 characters and a
// failed read yields an empty string.
std::wstring WindowText(HWND window) {
    std::vector<wchar_t> text(4096, L'\0');
    GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

// Callback for EnumChildWindows: among children of class Static, compared without case, it keeps
// the longest text in the string that found points to; on a tie the first one stays, and returning
// TRUE visits every child.
BOOL CALLBACK KeepLongestStatic(HWND child, LPARAM found) {
    wchar_t childClass[64] = L"";
    GetClassNameW(child, childClass, 64);
    std::wstring text = WindowText(child);
    auto* longest = reinterpret_cast<std::wstring*>(found);
    if (_wcsicmp(childClass, L"Static") == 0 && text.size() > longest->size()) *longest = text;
    return TRUE;
}

}  // namespace

// An owner equal to foreground counts; a box with no owner counts only when foreground is no live
// window or is the desktop window.
bool OwnedBy(const SeenBox& box, HWND foreground) {
    if (box.owner == foreground) return true;
    return !box.owner && (!IsWindow(foreground) || foreground == GetDesktopWindow());
}

// The stop event is manual-reset and starts unsignaled, and it is created before the worker,
// because Run waits on it from its first round; the deadline is the tick count now plus timeoutMs.
BoxCloser::BoxCloser(DWORD thread, DWORD timeoutMs, bool closeFirstOwner)
    : thread_(thread), deadline_(GetTickCount() + timeoutMs), closeFirstOwner_(closeFirstOwner) {
    stop_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    worker_.Reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
}

BoxCloser::~BoxCloser() { Finish(); }

const std::vector<SeenBox>& BoxCloser::Finish() {
    SetEvent(stop_.Get());
    WaitForSingleObject(worker_.Get(), INFINITE);
    return seen_;
}

DWORD WINAPI BoxCloser::Run(void* self) {
    auto* closer = static_cast<BoxCloser*>(self);
    // Each round waits up to 10 ms for the stop event, then scans the thread's windows; the
    // deadline test uses the signed difference of the tick counts, so it still holds when the
    // 32-bit count wraps.
    while (WaitForSingleObject(closer->stop_.Get(), 10) == WAIT_TIMEOUT &&
           static_cast<LONG>(GetTickCount() - closer->deadline_) < 0)
        EnumThreadWindows(closer->thread_, CloseBox, reinterpret_cast<LPARAM>(closer));
    return 0;
}

BOOL CALLBACK BoxCloser::CloseBox(HWND window, LPARAM self) {
    wchar_t className[64] = L"";
    GetClassNameW(window, className, 64);
    // Only visible windows of the dialog class count; returning TRUE moves on to the next window.
    if (wcscmp(className, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    auto* closer = reinterpret_cast<BoxCloser*>(self);
    // A posted close takes effect later, so the same box can be found again on the next poll; this
    // check keeps it from being recorded and closed twice.
    for (HWND seen : closer->closed_)
        if (seen == window) return TRUE;
    SeenBox box;
    box.caption = WindowText(window);
    box.owner = GetWindow(window, GW_OWNER);
    EnumChildWindows(window, KeepLongestStatic, reinterpret_cast<LPARAM>(&box.text));
    // Only the very first box seen, and only when it has an owner, brings down its owner instead
    // of being clicked.
    const bool closeOwner = closer->closeFirstOwner_ && closer->seen_.empty() && box.owner;
    closer->seen_.push_back(box);
    closer->closed_.push_back(window);
    // Both paths post rather than send, so the worker never blocks on the watched thread.
    if (closeOwner)
        PostMessageW(box.owner, WM_CLOSE, 0, 0);  // DefWindowProc destroys it, and its boxes with it
    else
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
}
