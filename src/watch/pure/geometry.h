// Placement arithmetic over plain rectangles. Nothing here touches a window:
// the Win32 edge in popups.cpp reads the rectangles and moves the popup.
//
// Rectangles are screen coordinates with exclusive right and bottom edges.
#pragma once

#include <windows.h>

#include "watch/pure/records.h"

inline int RectWidth(const RECT& rect) { return rect.right - rect.left; }
inline int RectHeight(const RECT& rect) { return rect.bottom - rect.top; }

// Half of value, truncated toward zero (-5 gives -2).
int HalfTowardZero(int value);

// Top-left corner that centres a width x height rectangle over frame. There is
// no clamping: a larger rectangle sticks out on both sides alike.
POINT CenteredPosition(const RECT& frame, int width, int height);

// rect moved so that its top-left corner is at, its size kept.
RECT MovedTo(const RECT& rect, POINT at);

// The client rectangle a window whose window and client rectangles are now
// window and client would have with the window rectangle at: the frame
// keeps its widths on every side.
RECT ClientRectAt(const RECT& window, const RECT& client, const RECT& at);

// The window rectangle a WINDOWPOS gives a window whose rectangle is now
// now: the position from pos unless SWP_NOMOVE, the size from pos unless
// SWP_NOSIZE, each otherwise from now.
RECT RectAfter(const WINDOWPOS& pos, const RECT& now);

// Makes pos put the window's top-left corner at: x and y written,
// SWP_NOMOVE cleared; the size and every other flag are left as they are.
void MoveWindowPos(WINDOWPOS* pos, POINT at);

// True when client reaches outside screen on any side.
bool ReachesOutside(const RECT& client, const ScreenRect& screen);

// Top-left corner that puts a width x height popup against one side of host,
// inside work. The sides are tried in the order above, below, left, right;
// the first side whose cross axis fits is taken, and then only its two
// alignments are tried (left or top edges first, then right or bottom edges).
// False when nothing fits, including a side that fits with neither alignment.
[[nodiscard]] bool BesidePosition(const RECT& host, const RECT& work, int width, int height, POINT* position);
