// Placement arithmetic over plain rectangles. Nothing here touches a window:
// the Win32 edge in popups.cpp reads the rectangles and moves the popup.
//
// Rectangles are screen coordinates with exclusive right and bottom edges.
#pragma once

#include <windows.h>

#include "frame/plugin_state.h"

inline int RectWidth(const RECT& rect) { return rect.right - rect.left; }
inline int RectHeight(const RECT& rect) { return rect.bottom - rect.top; }

// Half of value, truncated toward zero (-5 gives -2).
int HalfTowardZero(int value);

// Top-left corner that centres a width x height rectangle over frame. There is
// no clamping: a larger rectangle sticks out on both sides alike.
POINT CenteredPosition(const RECT& frame, int width, int height);

// True when client reaches outside screen on any side.
bool ReachesOutside(const RECT& client, const ScreenRect& screen);

// Top-left corner that puts a width x height popup against one side of host,
// inside work. The sides are tried in the order above, below, left, right;
// the first side whose cross axis fits is taken, and then only its two
// alignments are tried (left or top edges first, then right or bottom edges).
// False when nothing fits, including a side that fits with neither alignment.
bool BesidePosition(const RECT& host, const RECT& work, int width, int height, POINT* position);
