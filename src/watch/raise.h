// Bringing a window to the foreground, even from behind another process.
#pragma once

#include <windows.h>

// -1 for a null handle, else 0.
int RaiseAndFocusWindow(HWND window);
