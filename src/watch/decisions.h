// The watcher's decisions over plain data: which windows are popups, how the
// popup list fills, and how the tick's flags and counter move. The Win32
// edge (timer.cpp, popups.cpp) gathers the facts and acts on the answers.
#pragma once

#include <windows.h>

#include "frame/plugin_state.h"

// True for the host's popup classes, "TakeCommandListBox" and "#32770",
// compared whole and with case.
bool IsWatchedPopupClass(const wchar_t* className);

// The slot of list (POPUP_SLOTS long) that holds window, or -1.
int FindPopupSlot(const HWND* list, HWND window);

// Puts window into the lowest free slot of list and returns its index, or -1
// when every slot is taken (the window is then not recorded).
int RecordPopup(HWND* list, HWND window);

// Whether closing `closed` recorded popups schedules a focus restoration:
// never with restoreFocus 0, with 2 only while a terminal that keeps the
// console hidden is known (a Console2, Windows Terminal or other
// pseudo-console terminal window), with any other value always.
bool RestorationWanted(int closed, int restoreFocus, HWND console2Window, HWND winTermWindow, HWND terminalWindow);

// FocusPending after the enumeration: a popup recorded in the same tick
// cancels the restoration, since that popup has taken the foreground.
int PendingAfterEnumeration(int focusPending, int newPopupSeen);

// Whether a pending restoration has to raise host: only a real window that
// is not already in the foreground.
bool HostNeedsRaise(HWND host, HWND foreground);

// The refresh counter after one counted tick, modulo ticks; the virtual
// screen is re-read when it comes back to 0.
int NextRefreshCounter(int counter, int ticks);
