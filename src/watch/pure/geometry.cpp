#include "watch/pure/geometry.h"

namespace {

// A span from start to end (end exclusive) fits into the area from
// areaStart to areaEnd when it starts inside and ends strictly before the end.
bool Fits(int start, int end, int areaStart, int areaEnd) { return start >= areaStart && end < areaEnd; }

// Aligns a span of size with the host's span: starts together if that fits,
// else ends together.
bool Align(int hostStart, int hostEnd, int size, int areaStart, int areaEnd, LONG* at) {
    if (Fits(hostStart, hostStart + size, areaStart, areaEnd)) {
        *at = hostStart;
        return true;
    }
    if (Fits(hostEnd - size, hostEnd, areaStart, areaEnd)) {
        *at = hostEnd - size;
        return true;
    }
    return false;
}

}  // namespace

int HalfTowardZero(int value) { return value / 2; }

POINT CenteredPosition(const RECT& frame, int width, int height) {
    POINT position;
    position.x = frame.left + HalfTowardZero(RectWidth(frame) - width);
    position.y = frame.top + HalfTowardZero(RectHeight(frame) - height);
    return position;
}

RECT MovedTo(const RECT& rect, POINT at) { return RECT{at.x, at.y, at.x + RectWidth(rect), at.y + RectHeight(rect)}; }

RECT ClientRectAt(const RECT& window, const RECT& client, const RECT& at) {
    return RECT{at.left + (client.left - window.left), at.top + (client.top - window.top),
                at.right - (window.right - client.right), at.bottom - (window.bottom - client.bottom)};
}

RECT RectAfter(const WINDOWPOS& pos, const RECT& now) {
    const int x = (pos.flags & SWP_NOMOVE) ? now.left : pos.x;
    const int y = (pos.flags & SWP_NOMOVE) ? now.top : pos.y;
    const int width = (pos.flags & SWP_NOSIZE) ? RectWidth(now) : pos.cx;
    const int height = (pos.flags & SWP_NOSIZE) ? RectHeight(now) : pos.cy;
    return RECT{x, y, x + width, y + height};
}

void MoveWindowPos(WINDOWPOS* pos, POINT at) {
    pos->x = at.x;
    pos->y = at.y;
    pos->flags &= ~SWP_NOMOVE;
}

bool ReachesOutside(const RECT& client, const ScreenRect& screen) {
    return client.left < screen.Left || client.top < screen.Top || client.right > screen.Right ||
           client.bottom > screen.Bottom;
}

bool BesidePosition(const RECT& host, const RECT& work, int width, int height, POINT* position) {
    // Above, then below: the popup keeps the host's left or right edge.
    if (Fits(host.top - height, host.top, work.top, work.bottom)) {
        position->y = host.top - height;
        return Align(host.left, host.right, width, work.left, work.right, &position->x);
    }
    if (Fits(host.bottom, host.bottom + height, work.top, work.bottom)) {
        position->y = host.bottom;
        return Align(host.left, host.right, width, work.left, work.right, &position->x);
    }
    // Left, then right: the popup keeps the host's top or bottom edge.
    if (Fits(host.left - width, host.left, work.left, work.right)) {
        position->x = host.left - width;
        return Align(host.top, host.bottom, height, work.top, work.bottom, &position->y);
    }
    if (Fits(host.right, host.right + width, work.left, work.right)) {
        position->x = host.right;
        return Align(host.top, host.bottom, height, work.top, work.bottom, &position->y);
    }
    return false;
}
