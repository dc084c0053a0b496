#include "watch/raise.h"

// Placeholder until raising lands.
int RaiseAndFocusWindow(HWND window) { return window ? 0 : -1; }
