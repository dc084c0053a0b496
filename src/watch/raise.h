// Bringing a window to the foreground, even from behind another process.
#pragma once

#include <windows.h>

// -1 for a null handle, else 0.
int RaiseAndFocusWindow(HWND window);

// How long the raise waits for another thread's foreground window to answer
// before it shares that thread's input.
constexpr UINT FOREGROUND_ANSWER_MS = 100;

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
