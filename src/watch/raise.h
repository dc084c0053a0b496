// Bringing a window to the foreground, even from behind another process.
#pragma once

#include <windows.h>

// -1 for a null handle, else 0.
int RaiseAndFocusWindow(HWND window);

// SystemParametersInfoW's shape.
using SystemParametersFunction = BOOL(WINAPI*)(UINT action, UINT param, PVOID value, UINT flags);

// RaiseAndFocusWindow with the system-settings service given, so that a test
// can watch the animation setting, which Wine does not keep.
int RaiseAndFocusWindowWith(HWND window, SystemParametersFunction systemParameters);
