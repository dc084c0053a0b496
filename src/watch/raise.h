// Bringing a window to the foreground, even from behind another process.
#pragma once

#include <windows.h>

// What RaiseAndFocusWindow did.
constexpr int RAISE_NO_WINDOW = -1;    // a null handle: nothing
constexpr int RAISE_DONE = 0;          // the window was raised
constexpr int RAISE_NOT_ANSWERED = 1;  // a window of another thread that did not answer: left alone

// Raises window; RAISE_NO_WINDOW, RAISE_DONE or RAISE_NOT_ANSWERED. A window
// of another thread is first asked whether it answers (ANSWER_WAIT_MS at
// most); one that does not is not raised, and nothing else is changed.
int RaiseAndFocusWindow(HWND window);

// RaiseAndFocusWindow for a window that has just answered the asynchronous
// probe: it is raised without being asked again, so the call does not wait
// for it.
int RaiseAnsweredWindow(HWND window);

// The asynchronous probe of whether a window answers, which never waits:
// WM_NULL sent with SendMessageCallbackW, whose answer this thread's message
// loop delivers (PeekMessage, GetMessage) once the window's thread handles
// it. One probe at a time is followed.
//
// Sends a probe to window unless one to it is still unanswered and younger
// than ANSWER_PROBE_LIFETIME_MS (an older one counts as lost).
void SendAnswerProbe(HWND window);
// Whether the probe last sent went to window and has been answered.
bool AnswerProbeAnswered(HWND window);
// Whether a probe to window is still unanswered (and not counted as lost).
bool AnswerProbeUnanswered(HWND window);
constexpr DWORD ANSWER_PROBE_LIFETIME_MS = 30000;

// The probes' answers come back into this module's code. When any is still
// to come, pins the module in the process, so that an unload leaves the
// code in place for them; true when it did. Called at unload.
bool KeepCodeForUnansweredProbes();

// How long the raise waits for a window of another thread to answer: the
// window to raise before it is raised, the foreground window before its
// thread's input is shared.
constexpr UINT ANSWER_WAIT_MS = 100;

// Whether the raise goes ahead for a window of windowThread: always for a
// window of the raising thread itself; for another thread's window only when
// it answered. Raising a window moves it by messages to its own thread, so
// a window whose thread does not answer (a hung application) would hold the
// raising thread for as long as it hangs; it is left alone instead, and a
// later raise may find it answering.
bool ShouldRaiseWindow(DWORD windowThread, DWORD ownThread, bool windowAnswers);

// Whether the raise attaches the foreground thread's input to its own: only
// for a foreground thread other than its own, and not when there is a
// foreground window that does not answer (a hung application), whose input,
// once shared, would hold this thread until it pumps messages again.
bool ShouldAttachInput(DWORD foregroundThread, DWORD ownThread, bool haveForeground, bool foregroundAnswers);

// SystemParametersInfoW's shape.
using SystemParametersFunction = BOOL(WINAPI*)(UINT action, UINT param, PVOID value, UINT flags);

// RaiseAndFocusWindow with the system-settings service given, so that a test
// can watch the animation setting, which Wine does not keep; askWindow false
// raises without asking the window (RaiseAnsweredWindow).
int RaiseAndFocusWindowWith(HWND window, SystemParametersFunction systemParameters, bool askWindow = true);
