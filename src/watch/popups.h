// Recognising the host thread's popups and placing them where they can be seen.
#pragma once

#include <windows.h>

// EnumThreadWindows callback: records, raises and places a new popup.
BOOL CALLBACK InspectThreadWindow(HWND window, LPARAM unused);

// True when the window's client rectangle reaches outside State.VirtualScreen.
BOOL IsOffVirtualScreen(HWND window);

int CenterOnWorkArea(HWND popup);
int CenterOnHostWindow(HWND popup, HWND host);

// -1 a null handle; 1 nothing moved; 0 moved.
int PlaceBesideHostWindow(HWND host, HWND popup);
