#include "detect/hosts.h"

// Placeholders until host detection lands: every host is absent.
HWND FindConsole2Window() { return nullptr; }
HWND FindWinTermWindow() { return nullptr; }
HWND FindTakeCommandWindow() { return nullptr; }
HWND FindConEmuWindow() { return nullptr; }
BOOL CALLBACK CollectWindowsOfClass(HWND, LPARAM) { return TRUE; }
