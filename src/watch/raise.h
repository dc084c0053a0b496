// Bringing a window to the foreground, even from behind another process.
#pragma once

#include <windows.h>

// -1 for a null handle, else 0. A window of another thread that does not
// answer is not raised, and nothing else is changed.
int RaiseAndFocusWindow(HWND window);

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
// can watch the animation setting, which Wine does not keep.
int RaiseAndFocusWindowWith(HWND window, SystemParametersFunction systemParameters);
