// The watch timer: one tick every TimerMS milliseconds on the host thread.
#pragma once

#include <windows.h>

void CALLBACK WatchTimerProc(HWND window, UINT message, UINT_PTR timerId, DWORD time);

// The tick's new-popup part: forgets destroyed popups (scheduling a focus
// restoration when RestoreFocus asks for one), records, raises and places
// every new popup of the host thread, and lets a popup recorded now cancel
// a pending restoration.
void InspectNewPopups();

// Moves and hides the console window onto target's rectangle; 1 when moved.
int AlignConsoleWindow(HWND target);

// Empties the PopupList slots of destroyed windows; returns how many.
int PurgeClosedPopups();

// Re-reads State.VirtualScreen from the system metrics; returns 0.
int RefreshVirtualScreen();
