#include "watch/timer.h"

#include "detect/hosts.h"
#include "frame/base/plugin_state.h"
#include "watch/pure/decisions.h"
#include "watch/popups.h"
#include "watch/raise.h"

namespace {

constexpr UINT ALIGN_FLAGS = SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW;  // 0x0094

// Follows the console window's visibility; a change looks again for a Take
// Command tab and for ConEmu unless Console2 or Windows Terminal is the host.
void FollowConsoleVisibility() {
    const int visible = IsWindowVisible(State.ConsoleWindow);
    if (visible == State.ConsoleVisible) return;
    State.ConsoleVisible = visible;
    if (State.Console2Window || State.WinTermWindow) return;
    State.TakeCommandWindow = FindTakeCommandWindow();
    State.ConEmuWindow = State.TakeCommandWindow ? nullptr : FindConEmuWindow();
}

// Keeps the hidden console window on the Console2 or Windows Terminal window,
// or on another pseudo-console terminal's. Windows Terminal and that other
// terminal are searched again on every tick; once gone they are forgotten.
void FollowHostWindow() {
    if (State.Console2Window) {
        AlignConsoleWindow(State.Console2Window);
    } else if (State.WinTermWindow) {
        State.WinTermWindow = FindWinTermWindow();
        AlignConsoleWindow(State.WinTermWindow);
    } else if (State.TerminalWindow) {
        State.TerminalWindow = FindTerminalWindow();
        AlignConsoleWindow(State.TerminalWindow);
    }
}

// Carries out a pending focus restoration; true when the tick ends here.
// Its first attempt asks the host window whether it answers (at most
// ANSWER_WAIT_MS); when it does not, the restoration waits for it: later
// ticks read the asynchronous probe's answer and never wait.
bool FollowPendingFocus(HWND host) {
    const int pending = State.FocusPending;
    const HWND foreground = GetForegroundWindow();
    const PendingFocusFacts facts = {pending, host, foreground, GetTickCount(),
                                     AnswerProbeAnswered(State.Waiting.Window)};
    const PendingFocusStep step = NextPendingFocusStep(facts, State.Waiting);
    switch (step) {
        case PendingFocusStep::Attempt:
            // A probe still unanswered has said already that the window does
            // not answer: it is not asked again.
            if (AnswerProbeUnanswered(host) || RaiseAndFocusWindow(host) == RAISE_NOT_ANSWERED) {
                State.Waiting = WaitAfterUnansweredAttempt(pending, State.Waiting, host, foreground, facts.Now);
                State.FocusPending = FOCUS_WAITING;
                SendAnswerProbe(host);
            } else {
                State.FocusPending = FOCUS_NONE;
            }
            break;
        case PendingFocusStep::Raise:
            RaiseAnsweredWindow(host);
            State.FocusPending = FOCUS_NONE;
            break;
        case PendingFocusStep::Wait:
            SendAnswerProbe(State.Waiting.Window);  // again, if the last could not be sent or was lost
            break;
        case PendingFocusStep::Finish:
        case PendingFocusStep::Drop:
            State.FocusPending = FOCUS_NONE;
            break;
    }
    return RestorationEndsTick(pending, step);
}

}  // namespace

void CALLBACK WatchTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    // Taken before the steps below can change any host field.
    const HWND host = GetHostWindow();

    FollowConsoleVisibility();
    FollowHostWindow();

    // A restoration scheduled by the previous tick is all this tick does,
    // unless it waits for a host window that does not answer.
    if (State.FocusPending && FollowPendingFocus(host)) return;

    InspectNewPopups();

    State.ScreenRefreshCounter = NextRefreshCounter(State.ScreenRefreshCounter, State.ScreenRefreshTicks);
    if (State.ScreenRefreshCounter == 0) RefreshVirtualScreen();
}

void InspectNewPopups() {
    const int closed = PurgeClosedPopups();
    if (RestorationWanted(closed, State.Options.RestoreFocus, State.Console2Window, State.WinTermWindow,
                          State.TerminalWindow))
        State.FocusPending = FOCUS_DUE;

    State.NewPopupSeen = 0;
    EnumThreadWindows(State.MainThreadId, InspectThreadWindow, 0);
    State.FocusPending = PendingAfterEnumeration(State.FocusPending, State.NewPopupSeen);
}

int AlignConsoleWindow(HWND target) {
    // Asked anew: the console window may have changed since the load.
    const HWND console = GetConsoleWindow();
    RECT targetRect = {};
    RECT consoleRect = {};
    if (!GetWindowRect(target, &targetRect)) return 0;
    if (!GetWindowRect(console, &consoleRect)) return 0;
    if (targetRect.left == consoleRect.left && targetRect.top == consoleRect.top &&
        targetRect.right == consoleRect.right && targetRect.bottom == consoleRect.bottom)
        return 0;
    return SetWindowPos(console, nullptr, targetRect.left, targetRect.top, targetRect.right - targetRect.left,
                        targetRect.bottom - targetRect.top, ALIGN_FLAGS)
               ? 1
               : 0;
}

int PurgeClosedPopups() {
    int closed = 0;
    for (HWND& slot : State.PopupList) {
        if (slot && !IsWindow(slot)) {
            slot = nullptr;
            ++closed;
        }
    }
    return closed;
}

int RefreshVirtualScreen() {
    ScreenRect& screen = State.VirtualScreen;
    screen.Left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    screen.Top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    screen.Width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    screen.Height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    screen.Right = screen.Left + screen.Width;
    screen.Bottom = screen.Top + screen.Height;
    return 0;
}
