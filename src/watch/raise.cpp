#include "watch/raise.h"

#include "frame/pure/unique.h"

namespace {

void BringToFront(HWND window, int showCommand) {
    BringWindowToTop(window);
    ShowWindow(window, showCommand);
    SetForegroundWindow(window);
}

// True when window's thread handles a message within ANSWER_WAIT_MS.
bool Answers(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, ANSWER_WAIT_MS, &result) != 0;
}

// The probe last sent, and how many answers of any probe are still to come.
struct AnswerProbe {
    HWND Window;
    ULONG_PTR Id;  // 0: none sent
    DWORD SentAt;  // GetTickCount()
    bool Answered;
};
AnswerProbe Probe;
ULONG_PTR LastProbeId;
long AnswersToCome;

// Called by this thread's message loop when a probe's window has handled it.
void CALLBACK ProbeAnswered(HWND, UINT, ULONG_PTR id, LRESULT) {
    if (AnswersToCome > 0) --AnswersToCome;
    if (id == Probe.Id) Probe.Answered = true;
}

}  // namespace

void SendAnswerProbe(HWND window) {
    if (AnswerProbeUnanswered(window)) return;
    if (++LastProbeId == 0) ++LastProbeId;  // 0 stands for no probe
    Probe = AnswerProbe{window, LastProbeId, GetTickCount(), false};
    // Counted first: a window of this thread answers within the call.
    ++AnswersToCome;
    if (!SendMessageCallbackW(window, WM_NULL, 0, 0, ProbeAnswered, LastProbeId)) {
        --AnswersToCome;
        Probe.Id = 0;  // not sent: the next call tries again
    }
}

bool AnswerProbeAnswered(HWND window) { return Probe.Id != 0 && Probe.Window == window && Probe.Answered; }

bool AnswerProbeUnanswered(HWND window) {
    return Probe.Id != 0 && Probe.Window == window && !Probe.Answered &&
           GetTickCount() - Probe.SentAt < ANSWER_PROBE_LIFETIME_MS;
}

bool KeepCodeForUnansweredProbes() {
    if (AnswersToCome == 0) return false;
    HMODULE self = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCWSTR>(&ProbeAnswered), &self) != 0;
}

bool ShouldRaiseWindow(DWORD windowThread, DWORD ownThread, bool windowAnswers) {
    return windowThread == ownThread || windowAnswers;
}

bool ShouldAttachInput(DWORD foregroundThread, DWORD ownThread, bool haveForeground, bool foregroundAnswers) {
    if (foregroundThread == ownThread) return false;
    return !haveForeground || foregroundAnswers;
}

int RaiseAndFocusWindow(HWND window) { return RaiseAndFocusWindowWith(window, SystemParametersInfoW); }

int RaiseAnsweredWindow(HWND window) { return RaiseAndFocusWindowWith(window, SystemParametersInfoW, false); }

int RaiseAndFocusWindowWith(HWND window, SystemParametersFunction systemParameters, bool askWindow) {
    if (!window) return RAISE_NO_WINDOW;

    // Asked before any setting is touched, so that a skipped raise leaves
    // the animation, the foreground lock and the input as they were. The
    // asynchronous forms of the raise would not wait, but they would take
    // the foreground once the hang ends, from wherever the user is then.
    const DWORD ownThread = GetCurrentThreadId();
    const DWORD windowThread = GetWindowThreadProcessId(window, nullptr);
    const bool answers = windowThread != ownThread && (!askWindow || Answers(window));
    if (!ShouldRaiseWindow(windowThread, ownThread, answers)) return RAISE_NOT_ANSWERED;

    const HWND foreground = GetForegroundWindow();
    const DWORD foregroundThread = GetWindowThreadProcessId(foreground, nullptr);

    // The minimize/restore animation is switched off while the window is
    // shown, so that a restored window appears at once, and put back last.
    ANIMATIONINFO savedAnimation = {sizeof(ANIMATIONINFO), 0};
    const BOOL haveAnimation = systemParameters(SPI_GETANIMATION, sizeof savedAnimation, &savedAnimation, 0);
    ANIMATIONINFO noAnimation = {sizeof(ANIMATIONINFO), 0};
    systemParameters(SPI_SETANIMATION, sizeof noAnimation, &noAnimation, 0);
    const auto restoreAnimation = MakeScopeExit([&] {
        if (haveAnimation) systemParameters(SPI_SETANIMATION, sizeof savedAnimation, &savedAnimation, 0);
    });

    DWORD savedTimeout = 0;
    systemParameters(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &savedTimeout, 0);

    // A maximized window stays maximized; a minimized one is restored.
    const int showCommand = IsZoomed(window) ? SW_SHOWMAXIMIZED : SW_RESTORE;

    if (foregroundThread == ownThread) {
        BringToFront(window, showCommand);
        return RAISE_DONE;
    }
    // Sharing the foreground thread's input state and lifting the foreground
    // lock lets this thread take the foreground. A hung foreground window is
    // not joined: the lock is lifted all the same. The lock comes back
    // before the input is detached, and both before the animation.
    const bool attach =
        ShouldAttachInput(foregroundThread, ownThread, foreground != nullptr, foreground && Answers(foreground));
    if (attach) AttachThreadInput(foregroundThread, ownThread, TRUE);
    const auto detach = MakeScopeExit([&] {
        if (attach) AttachThreadInput(foregroundThread, ownThread, FALSE);
    });
    systemParameters(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDWININICHANGE);
    const auto restoreLock = MakeScopeExit([&] {
        // SPI_SETFOREGROUNDLOCKTIMEOUT takes the timeout itself in the pointer argument.
        systemParameters(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<PVOID>(static_cast<UINT_PTR>(savedTimeout)),
                         SPIF_SENDWININICHANGE);
    });
    AllowSetForegroundWindow(GetCurrentProcessId());
    BringToFront(window, showCommand);
    return RAISE_DONE;
}
