#include "watch/popups.h"

#include <cwchar>

#include "frame/base/plugin_state.h"
#include "frame/pure/buffers.h"
#include "watch/pure/decisions.h"
#include "watch/pure/geometry.h"
#include "watch/raise.h"

namespace {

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

// Whether popup's client area would reach outside the virtual screen with
// the window rectangle rect: its frame keeps the widths it has now. A popup
// whose frame cannot be read counts as inside.
bool ReachesOffVirtualScreen(HWND popup, const RECT& rect) {
    WINDOWINFO info = {};
    info.cbSize = sizeof info;
    if (!GetWindowInfo(popup, &info)) return false;
    return ReachesOutside(ClientRectAt(info.rcWindow, info.rcClient, rect), State.VirtualScreen);
}

// Where a popup with the window rectangle rect is centred in the work area
// of the monitor that rectangle is on, or of the primary monitor when it is
// on none.
POINT WorkAreaCentre(const RECT& rect) {
    const RECT work = WorkArea(MonitorFromRect(&rect, MONITOR_DEFAULTTOPRIMARY));
    return CenteredPosition(work, RectWidth(rect), RectHeight(rect));
}

// Where a popup with the window rectangle rect is centred over host; in its
// work area instead when host is null, hidden or reaches off the screens.
POINT HostCentre(HWND host, const RECT& rect) {
    if (!host || IsOffVirtualScreen(host) || !IsWindowVisible(host)) return WorkAreaCentre(rect);
    return CenteredPosition(WindowRect(host), RectWidth(rect), RectHeight(rect));
}

// Where a popup with the window rectangle rect goes beside host, in *at
// with BESIDE_MOVED.
BesidePlacement BesideHost(HWND host, const RECT& rect, POINT* at) {
    if (!host) return BESIDE_NO_WINDOW;
    if (!IsWindowVisible(host)) return BESIDE_NOT_MOVED;
    const RECT hostRect = WindowRect(host);
    const HMONITOR monitor = MonitorFromWindow(host, MONITOR_DEFAULTTONULL);
    if (!monitor) return BESIDE_NOT_MOVED;
    if (!BesidePosition(hostRect, WorkArea(monitor), RectWidth(rect), RectHeight(rect), at)) return BESIDE_NOT_MOVED;
    return BESIDE_MOVED;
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

    if (FindPopupSlot(State.PopupList, window) != NO_POPUP_SLOT) return TRUE;
    // A popup placed at its first show stands where it was first seen; a
    // dialog may have resized itself since, and is not chased.
    const bool placedBeforeShow = IsPlacedBeforeShow(State.EarlySlots, window);
    // A full list records nothing: the popup is then handled again on every
    // tick until a slot is freed.
    if (RecordPopup(State.PopupList, window) != NO_POPUP_SLOT) {
        State.NewPopupSeen = 1;
        // Its slot is free for the next popup. (A popup still waiting for
        // its first show keeps its slot and its subclass: it is visible only
        // because it was shown some other way, and early.cpp lets it go.)
        if (placedBeforeShow) ReleaseEarlySlot(State.EarlySlots, window);
    }

    RaiseAndFocusWindow(window);
    if (placedBeforeShow) return TRUE;
    const RECT rect = WindowRect(window);
    POINT at;
    if (PlacementFor(window, rect, &at)) MoveTo(window, at, rect);
    return TRUE;
}

bool PlacementFor(HWND popup, const RECT& rect, POINT* at) {
    RECT placed = rect;
    bool moved = false;
    POINT beside;
    if (State.Options.AlwaysCenter == CENTER_BESIDE && BesideHost(GetHostWindow(), placed, &beside) == BESIDE_MOVED) {
        placed = MovedTo(placed, beside);
        moved = true;
    }
    // Tested where the popup stands after the step above.
    if (State.Options.AlwaysCenter == CENTER_ALWAYS || ReachesOffVirtualScreen(popup, placed)) {
        placed = MovedTo(placed, HostCentre(GetHostWindow(), placed));
        moved = true;
    }
    if (moved) *at = POINT{placed.left, placed.top};
    return moved;
}

BOOL IsOffVirtualScreen(HWND window) {
    WINDOWINFO info = {};
    info.cbSize = sizeof info;
    if (!GetWindowInfo(window, &info)) return FALSE;
    return ReachesOutside(info.rcClient, State.VirtualScreen);
}

int CenterOnWorkArea(HWND popup) {
    const RECT rect = WindowRect(popup);
    MoveTo(popup, WorkAreaCentre(rect), rect);
    return 0;
}

int CenterOnHostWindow(HWND popup, HWND host) {
    const RECT rect = WindowRect(popup);
    MoveTo(popup, HostCentre(host, rect), rect);
    return 0;
}

BesidePlacement PlaceBesideHostWindow(HWND host, HWND popup) {
    if (!host || !popup) return BESIDE_NO_WINDOW;
    const RECT rect = WindowRect(popup);
    POINT position;
    const BesidePlacement result = BesideHost(host, rect, &position);
    if (result == BESIDE_MOVED) MoveTo(popup, position, rect);
    return result;
}
