/*
 * Looks up monitor work areas with GetMonitorInfoW. A null monitor or a failed call leaves the
 * zeroed rectangle.
 */
#include "support/work_area.h"

RECT WorkAreaOf(HMONITOR monitor) {
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    return info.rcWork;
}

RECT PrimaryWorkArea() { return WorkAreaOf(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)); }

// MONITOR_DEFAULTTONULL gives a null monitor for a point off every screen, and so an empty
// rectangle.
RECT WorkAreaAt(POINT point) { return WorkAreaOf(MonitorFromPoint(point, MONITOR_DEFAULTTONULL)); }
