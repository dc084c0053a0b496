#include "watch/popups.h"

// Placeholders until popup placement lands.
BOOL CALLBACK InspectThreadWindow(HWND, LPARAM) { return TRUE; }
BOOL IsOffVirtualScreen(HWND) { return FALSE; }
int CenterOnWorkArea(HWND) { return 0; }
int CenterOnHostWindow(HWND, HWND) { return 0; }
int PlaceBesideHostWindow(HWND host, HWND popup) { return host && popup ? 1 : -1; }
