#include "watch/popups.h"

#include <cwchar>

#include "frame/plugin_state.h"
#include "watch/decisions.h"
#include "watch/geometry.h"
#include "watch/raise.h"

namespace {

constexpr int CLASS_CHARS = 1024;

// The window's rectangle; all zeros when it cannot be read.
RECT WindowRect(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

// The work area of monitor; all zeros when it cannot be read.
RECT WorkArea(HMONITOR monitor) {
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    return info.rcWork;
}

void MoveTo(HWND popup, POINT position, const RECT& rect) {
    MoveWindow(popup, position.x, position.y, RectWidth(rect), RectHeight(rect), TRUE);
}

}  // namespace

BOOL CALLBACK InspectThreadWindow(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) return TRUE;

    // Cleared so that a failed read leaves an empty name, which matches
    // nothing; a successful read ends the name with a terminator. Only the
    // first character needs clearing: zeroing the whole buffer for every
    // window of every tick would cost more than the read itself.
    wchar_t className[CLASS_CHARS];
    className[0] = L'\0';
    RealGetWindowClassW(window, className, CLASS_CHARS);
    if (!IsWatchedPopupClass(className)) return TRUE;

    if (FindPopupSlot(State.PopupList, window) >= 0) return TRUE;
    // A full list records nothing: the popup is then handled again on every
    // tick until a slot is freed.
    if (RecordPopup(State.PopupList, window) >= 0) State.NewPopupSeen = 1;

    RaiseAndFocusWindow(window);
    if (State.Options.AlwaysCenter == CENTER_BESIDE) PlaceBesideHostWindow(GetHostWindow(), window);
    if (State.Options.AlwaysCenter == CENTER_ALWAYS || IsOffVirtualScreen(window))
        CenterOnHostWindow(window, GetHostWindow());
    return TRUE;
}

BOOL IsOffVirtualScreen(HWND window) {
    WINDOWINFO info = {};
    info.cbSize = sizeof info;
    if (!GetWindowInfo(window, &info)) return FALSE;
    return ReachesOutside(info.rcClient, State.VirtualScreen);
}

int CenterOnWorkArea(HWND popup) {
    const RECT work = WorkArea(MonitorFromWindow(popup, MONITOR_DEFAULTTOPRIMARY));
    const RECT rect = WindowRect(popup);
    MoveTo(popup, CenteredPosition(work, RectWidth(rect), RectHeight(rect)), rect);
    return 0;
}

int CenterOnHostWindow(HWND popup, HWND host) {
    if (!host || IsOffVirtualScreen(host) || !IsWindowVisible(host)) {
        CenterOnWorkArea(popup);
        return 0;
    }
    const RECT hostRect = WindowRect(host);
    const RECT rect = WindowRect(popup);
    MoveTo(popup, CenteredPosition(hostRect, RectWidth(rect), RectHeight(rect)), rect);
    return 0;
}

int PlaceBesideHostWindow(HWND host, HWND popup) {
    if (!host || !popup) return -1;
    if (!IsWindowVisible(host)) return 1;

    const RECT hostRect = WindowRect(host);
    const RECT rect = WindowRect(popup);
    const HMONITOR monitor = MonitorFromWindow(host, MONITOR_DEFAULTTONULL);
    if (!monitor) return 1;

    POINT position;
    if (!BesidePosition(hostRect, WorkArea(monitor), RectWidth(rect), RectHeight(rect), &position)) return 1;
    MoveTo(popup, position, rect);
    return 0;
}
