// The plug-in's one process-wide state record, shared by every subsystem.
//
// Everything runs on the host's main thread (the exports and the timer
// procedure alike), so the record is read and written without locks.
#pragma once

#include <windows.h>

#include "frame/pure/option_table.h"
#include "watch/pure/records.h"

struct PluginState {
    DWORD MainThreadId;               // the host thread whose windows the timer watches
    OSVERSIONINFOEXW WindowsVersion;  // filled by ProbeWindowsVersion
    // Heap array: this process, parent, grandparent, ... It lives from the
    // load to ShutdownPlugin, which frees it (FreeAncestorList): the one
    // allocation of the plug-in that is a plain pointer of the record
    // rather than held by an owner, since the record is plain data.
    DWORD* AncestorList;
    int AncestorCount;
    HWND PopupList[POPUP_SLOTS];  // popups already handled; 0 is a free slot
    ScreenRect VirtualScreen;     // bounding rectangle of all monitors
    int ScreenRefreshCounter;
    int ScreenRefreshTicks;  // 3000 / TimerMS, fixed at load
    UINT_PTR TimerId;
    HWND ConsoleWindow;
    int ConsoleVisible;  // last IsWindowVisible(ConsoleWindow); -1 before load
    HWND Console2Window;
    HWND WinTermWindow;
    HWND TakeCommandWindow;
    HWND ConEmuWindow;
    // Any other pseudo-console terminal's window (WezTerm, Alacritty, ...).
    HWND TerminalWindow;
    int FocusPending;   // a focus restoration is due on the next tick
    int NewPopupSeen;   // a popup was recorded during this tick's enumeration
    FocusWait Waiting;  // the restoration that waits (FocusPending FOCUS_WAITING)
    PluginOptions Options;
    // Popups of the host thread placed before their first show, from their
    // creation until the tick records them (src/watch/early.cpp).
    EarlySlot EarlySlots[EARLY_SLOTS];
};

extern PluginState State;

// The start values of the record: AlwaysCenter and RestoreFocus at their
// defaults, ConsoleVisible -1, everything else zero.
PluginState InitialPluginState();

// Puts State back to its start values, freeing AncestorList first.
void ResetPluginState();

// Frees AncestorList and forgets it.
void FreeAncestorList();

// The window popups are placed on and the focus goes back to: the first
// non-null of Console2Window, TakeCommandWindow, ConEmuWindow, WinTermWindow,
// TerminalWindow and ConsoleWindow.
HWND GetHostWindow();
