/*
 * Answers the watcher's questions over plain values without touching a window: which class names
 * are popups, which slot a window holds or takes in the popup list or the early-placement slots,
 * and how a pending focus restoration moves from tick to tick. FindEarlySlot is the lookup the
 * other early-slot functions share. NextPendingFocusStep reads the FocusWait that
 * WaitAfterUnansweredAttempt builds.
 */
#include "watch/pure/decisions.h"

#include <cwchar>

#include "frame/pure/option_table.h"

bool IsWatchedPopupClass(const wchar_t* className) {
    return wcscmp(className, L"TakeCommandListBox") == 0 || wcscmp(className, L"#32770") == 0;
}

int FindPopupSlot(const HWND* list, HWND window) {
    for (int slot = 0; slot < POPUP_SLOTS; ++slot)
        if (list[slot] == window) return slot;
    return NO_POPUP_SLOT;
}

int RecordPopup(HWND* list, HWND window) {
    // A free slot holds null, so searching for null finds the lowest free slot; when every slot is
    // taken, nothing is written.
    int slot = FindPopupSlot(list, nullptr);
    if (slot != NO_POPUP_SLOT) list[slot] = window;
    return slot;
}

int FindEarlySlot(const EarlySlot* slots, HWND window) {
    // A null window is never found, even in a taken slot that holds null.
    if (!window) return NO_POPUP_SLOT;
    for (int slot = 0; slot < EARLY_SLOTS; ++slot)
        if (slots[slot].Phase != EARLY_FREE && slots[slot].Window == window) return slot;
    return NO_POPUP_SLOT;
}

int TakeEarlySlot(EarlySlot* slots, HWND window) {
    for (int slot = 0; slot < EARLY_SLOTS; ++slot) {
        if (slots[slot].Phase == EARLY_FREE) {
            slots[slot].Window = window;
            slots[slot].Phase = EARLY_WAITING;
            return slot;
        }
    }
    return NO_POPUP_SLOT;
}

bool IsPlacedBeforeShow(const EarlySlot* slots, HWND window) {
    const int slot = FindEarlySlot(slots, window);
    return slot != NO_POPUP_SLOT && slots[slot].Phase == EARLY_PLACED;
}

void ReleaseEarlySlot(EarlySlot* slots, HWND window) {
    const int slot = FindEarlySlot(slots, window);
    if (slot == NO_POPUP_SLOT) return;
    slots[slot].Window = nullptr;
    slots[slot].Phase = EARLY_FREE;
}

bool EarlyPlacementWanted(const wchar_t* value) { return !value || wcscmp(value, L"0") != 0; }

// For example, 5.82 and 6.0 pass, while 5.79 and 4.72 do not.
bool ExportsSubclassOrdinals(DWORD major, DWORD minor) { return major > 5 || (major == 5 && minor >= 80); }

bool RestorationWanted(int closed, int restoreFocus, HWND console2Window, HWND winTermWindow, HWND terminalWindow) {
    if (closed <= 0 || restoreFocus == RESTORE_NEVER) return false;
    if (restoreFocus == RESTORE_CONSOLE2_WINTERM)
        return console2Window != nullptr || winTermWindow != nullptr || terminalWindow != nullptr;
    return true;
}

int PendingAfterEnumeration(int focusPending, int newPopupSeen) { return newPopupSeen ? FOCUS_NONE : focusPending; }

bool HostNeedsRaise(HWND host, HWND foreground) { return host != nullptr && host != foreground; }

PendingFocusStep NextPendingFocusStep(const PendingFocusFacts& facts, const FocusWait& wait) {
    // A host that is already in front, or missing, ends the restoration before any time limit is
    // checked.
    if (!HostNeedsRaise(facts.Host, facts.Foreground)) return PendingFocusStep::Finish;
    if (facts.FocusPending != FOCUS_WAITING) return PendingFocusStep::Attempt;
    // Unsigned: GetTickCount wraps after 49.7 days.
    if (facts.Now - wait.Since >= FOCUS_WAIT_LIMIT_MS) return PendingFocusStep::Drop;
    // Another window took the foreground during the wait, so the restoration gives up instead of
    // taking it back; a null foreground does not count.
    if (facts.Foreground != nullptr && facts.Foreground != wait.Foreground) return PendingFocusStep::Drop;
    if (facts.Host != wait.Window) return PendingFocusStep::Attempt;
    return facts.Answered ? PendingFocusStep::Raise : PendingFocusStep::Wait;
}

FocusWait WaitAfterUnansweredAttempt(int focusPending, const FocusWait& wait, HWND host, HWND foreground, DWORD now) {
    // Keeps the first attempt's foreground and start time, so the limit counts from that attempt,
    // not from each retry.
    if (focusPending == FOCUS_WAITING) return FocusWait{host, wait.Foreground, wait.Since};
    return FocusWait{host, foreground, now};
}

bool RestorationEndsTick(int focusPending, PendingFocusStep step) {
    if (focusPending != FOCUS_WAITING) return true;
    return step == PendingFocusStep::Attempt || step == PendingFocusStep::Raise;
}

int NextRefreshCounter(int counter, int ticks) {
    // The load keeps ticks within 3..300; a record that was never loaded
    // refreshes on every tick instead of dividing by zero.
    if (ticks < 1) return 0;
    // With ticks 3 the counter runs 0, 1, 2, 0, so the screen is re-read on every third counted
    // tick.
    return (counter + 1) % ticks;
}
