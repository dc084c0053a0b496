// The watcher's decisions over plain data: which windows are popups, how the
// popup list fills, and how the tick's flags and counter move. The Win32
// edge (timer.cpp, popups.cpp) gathers the facts and acts on the answers.
#pragma once

#include <windows.h>

#include "watch/pure/records.h"

// True for the host's popup classes, "TakeCommandListBox" and "#32770",
// compared whole and with case.
bool IsWatchedPopupClass(const wchar_t* className);

// What the four slot functions below give instead of a slot's index.
enum : int { NO_POPUP_SLOT = -1 };

// The slot of list (POPUP_SLOTS long) that holds window, or NO_POPUP_SLOT.
int FindPopupSlot(const HWND* list, HWND window);

// Puts window into the lowest free slot of list and returns its index, or
// NO_POPUP_SLOT when every slot is taken (the window is then not recorded).
int RecordPopup(HWND* list, HWND window);

// The slot of slots (EARLY_SLOTS long) that follows window, or NO_POPUP_SLOT.
int FindEarlySlot(const EarlySlot* slots, HWND window);

// Gives window the lowest free slot of slots, waiting for its first show,
// and returns its index; NO_POPUP_SLOT when every slot is taken.
int TakeEarlySlot(EarlySlot* slots, HWND window);

// Whether window was placed at its first show and not yet recorded: the tick
// then records and raises it without moving it.
bool IsPlacedBeforeShow(const EarlySlot* slots, HWND window);

// Frees window's slot, if it has one.
void ReleaseEarlySlot(EarlySlot* slots, HWND window);

// Whether the environment variable Skylatch_Early_Placement, given as its
// text (null when unset), leaves placement before the first show on: only
// the exact text "0" turns it off. Words are not read as numbers here.
bool EarlyPlacementWanted(const wchar_t* value);

// Whether a comctl32 of this version exports the subclass functions by
// ordinal (SetWindowSubclass 410, RemoveWindowSubclass 412, DefSubclassProc
// 413): version 5.80 and later. Version 6 also exports them by name.
bool ExportsSubclassOrdinals(DWORD major, DWORD minor);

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

// How long a focus restoration waits for a host window that did not answer
// its first attempt; after that it is dropped.
constexpr DWORD FOCUS_WAIT_LIMIT_MS = 30000;

// What a tick does with a pending focus restoration (FocusPending non-zero).
enum class PendingFocusStep {
    Finish,   // nothing to raise (no host window, or it is the foreground): it ends
    Attempt,  // raise the host window, asking it first whether it answers
    Raise,    // the host window answered the asynchronous probe: raise it, without asking again
    Wait,     // the host window has not answered yet: wait on, and the tick goes on
    Drop,     // the user has moved on, or the wait is over: it ends undone
};

// What the tick knows of a pending restoration.
struct PendingFocusFacts {
    int FocusPending;  // FOCUS_DUE or FOCUS_WAITING
    HWND Host;         // GetHostWindow() at the tick's start
    HWND Foreground;   // GetForegroundWindow() now
    DWORD Now;         // GetTickCount() now
    bool Answered;     // the waited-for window has answered the asynchronous probe
};

// The step for a pending restoration. A due one is attempted unless there
// is nothing to raise. A waiting one is dropped once FOCUS_WAIT_LIMIT_MS
// have passed since its first attempt, or when the foreground has moved to
// another window than the one in front then (a foreground of none is not a
// move); it is raised once the window it waits for has answered; a host
// window that is no longer that window is attempted afresh.
PendingFocusStep NextPendingFocusStep(const PendingFocusFacts& facts, const FocusWait& wait);

// The wait after an attempt that the host window did not answer: a due
// restoration starts waiting now, with the foreground as it is; a waiting
// one keeps its start and foreground and waits for the new host window.
FocusWait WaitAfterUnansweredAttempt(int focusPending, const FocusWait& wait, HWND host, HWND foreground, DWORD now);

// Whether the tick ends after the step: after an attempt or a raise, and
// after a due restoration whatever its step; a waiting
// restoration that raises nothing lets the tick go on to the purge and the
// enumeration.
bool RestorationEndsTick(int focusPending, PendingFocusStep step);

// The refresh counter after one counted tick, modulo ticks; the virtual
// screen is re-read when it comes back to 0.
int NextRefreshCounter(int counter, int ticks);
