#include "watch/timer.h"

#include "frame/plugin_state.h"

// Placeholder tick until the watcher lands.
void CALLBACK WatchTimerProc(HWND, UINT, UINT_PTR, DWORD) {}

int AlignConsoleWindow(HWND) { return 0; }
int PurgeClosedPopups() { return 0; }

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
