// Placement before the first show: the host thread's new popups are put
// where the tick would put them before they are first drawn, and raised
// right after.
//
// A WH_CBT hook of the host's main thread subclasses each new top-level
// window of a watched class at HCBT_CREATEWND (SetWindowSubclass, from
// comctl32, looked up at run time). At the window's first
// WM_WINDOWPOSCHANGING that shows it, the subclass writes into that
// WINDOWPOS the position PlacementFor (popups.cpp) gives the rectangle the
// window is being shown with, takes itself off, and posts a message to a
// message-only window of the plug-in, whose procedure runs the tick's
// new-popup part once: the popup is recorded and raised at once, not up to
// TimerMS later. The followed popups are kept in State.EarlySlots; the tick
// records and raises a popup placed so, without moving it.
#pragma once

#include <windows.h>

// The three comctl32 functions the subclass needs.
using SubclassProcedure = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
struct SubclassFunctions {
    BOOL(WINAPI* Set)(HWND, SubclassProcedure, UINT_PTR, DWORD_PTR);
    BOOL(WINAPI* Remove)(HWND, SubclassProcedure, UINT_PTR);
    LRESULT(WINAPI* Def)(HWND, UINT, WPARAM, LPARAM);
};

// How LookUpSubclassFunctions finds them.
enum SubclassLookup {
    SUBCLASS_BY_NAME_OR_ORDINAL,  // by name, else by ordinal: what the load uses
    SUBCLASS_BY_NAME,             // by name only (comctl32 6)
    SUBCLASS_BY_ORDINAL,          // by ordinal only (comctl32 5.80 and later)
};

// Finds SetWindowSubclass, RemoveWindowSubclass and DefSubclassProc in
// comctl32: by name, which comctl32 6 exports, or by the ordinals 410, 412
// and 413 under which comctl32 5.80 and later (5.8x has no names for them)
// export them, used only when DllGetVersion reports 5.80 or later. True
// when all three were found.
[[nodiscard]] bool LookUpSubclassFunctions(HMODULE comctl32, SubclassLookup how, SubclassFunctions* functions);

// Whether the environment variable Skylatch_Early_Placement leaves the
// placement before the first show on: unless it is exactly "0".
bool EarlyPlacementWanted();

// Installs the hook for State.MainThreadId (the calling thread) and the
// message-only window of the raise. False, with nothing left behind, when
// comctl32's subclass functions cannot be had or the hook cannot be
// installed: the plug-in then works as before, the timer only. True at once
// when it already runs.
bool StartEarlyPlacement();

// Unhooks, takes the subclass off every popup that still has it, and
// destroys the message-only window. comctl32 stays loaded once a subclass
// has been set. Harmless when nothing runs.
void StopEarlyPlacement();

// Whether the hook is installed.
bool EarlyPlacementRunning();
