// The watcher's plain records: the popup list's and the early slots' sizes
// and entries, the focus restoration's wait and the screen rectangle. The
// state record (frame/base/plugin_state.h) holds them, and the decisions and
// the placement arithmetic of this folder work on them.
#pragma once

#include <windows.h>

// Slots of PopupList: popups recorded at once.
constexpr int POPUP_SLOTS = 32;

// FocusPending's values. A restoration is due on the tick after the popup
// closed, which makes its first attempt; when the host window does not
// answer then, the restoration waits for it instead of being dropped.
constexpr int FOCUS_NONE = 0;
constexpr int FOCUS_DUE = 1;
constexpr int FOCUS_WAITING = 2;

// A focus restoration that waits for the host window to answer again; read
// only while FocusPending is FOCUS_WAITING, so whatever clears FocusPending
// (a popup recorded meanwhile) ends the wait as well.
struct FocusWait {
    HWND Window;      // the host window that did not answer the first attempt
    HWND Foreground;  // the foreground window at that attempt
    DWORD Since;      // GetTickCount() at that attempt
};

// Slots of EarlySlots: popups followed from their creation to their first
// show at once (src/watch/early.cpp); a popup made while all are taken is
// left to the tick.
constexpr int EARLY_SLOTS = 32;

// Where a popup of EarlySlots stands between its creation and the tick that
// records it.
enum EarlyPhase {
    EARLY_FREE,     // the slot is free
    EARLY_WAITING,  // subclassed, not yet shown
    EARLY_PLACING,  // inside its first show, the placement not yet written
    EARLY_PLACED,   // placed at its first show and no longer subclassed; the
                    // tick records and raises it but does not move it
};

struct EarlySlot {
    HWND Window;
    int Phase;  // EarlyPhase
};

// Screen rectangle with exclusive right and bottom edges, plus the size.
struct ScreenRect {
    int Left;
    int Top;
    int Width;
    int Height;
    int Right;
    int Bottom;
};
