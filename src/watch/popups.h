// Recognising the host thread's popups and placing them where they can be seen.
#pragma once

#include <windows.h>

// EnumThreadWindows callback: records, raises and places a new popup. A
// popup placed before its first show (early.cpp) is recorded and raised
// but not moved.
BOOL CALLBACK InspectThreadWindow(HWND window, LPARAM unused);

// The placement of a new popup, decided once over a window rectangle: the
// one popup has now (the tick, which then moves it) or the one it is about
// to be shown with (early.cpp, which writes it into the show's WINDOWPOS).
// By AlwaysCenter as it stands and the host window as it stands: put beside
// the host window (2), then centred over it (1, or whenever the popup's
// client area would reach outside the virtual screen). True with the new
// top-left corner in *at; false when the popup stays where it is.
[[nodiscard]] bool PlacementFor(HWND popup, const RECT& rect, POINT* at);

// True when the window's client rectangle reaches outside State.VirtualScreen.
BOOL IsOffVirtualScreen(HWND window);

int CenterOnWorkArea(HWND popup);
int CenterOnHostWindow(HWND popup, HWND host);

// Where a popup goes beside the host window.
enum BesidePlacement : int {
    BESIDE_MOVED = 0,       // a side fits: the popup is (or goes) there
    BESIDE_NOT_MOVED = 1,   // no side fits, or the host window is hidden or on no monitor
    BESIDE_NO_WINDOW = -1,  // a null handle
};

// Moves popup beside host when a side fits.
[[nodiscard]] BesidePlacement PlaceBesideHostWindow(HWND host, HWND popup);
