// Entry points that the host calls, the plug-in's identity and the load.
#pragma once

#include <windows.h>

#include "frame/base/identity.h"

// What GetPluginInfo hands the host: eleven fields in this order, each at
// its natural alignment. In the 32-bit build all are 32-bit (44 bytes); in
// the 64-bit build the six texts are 8-byte pointers, the three numbers stay
// 32-bit from offset 48, padding follows, and the reserved pointers sit at
// 64 and 72 (80 bytes).
struct PluginInfo {
    LPCWSTR Name;
    LPCWSTR Author;
    LPCWSTR Email;
    LPCWSTR WebPage;
    LPCWSTR Description;
    LPWSTR Functions;  // comma-separated names of the command and variables
    int MajorVersion;
    int MinorVersion;
    int Build;
    void* Reserved1;
    void* Reserved2;
};

// What the load returns to the host.
enum LoadResult : int {
    PLUGIN_LOADED = 0,
    PLUGIN_REFUSED = -1,  // not loaded: no timer and no hook are left behind
};

// What the unload returns to the host.
enum UnloadResult : int { PLUGIN_UNLOADED = 0 };

// InitializePlugin returns a LoadResult and ShutdownPlugin an UnloadResult,
// as ints for the host.
extern "C" {
PluginInfo* __stdcall GetPluginInfo();
int __stdcall InitializePlugin();
int __stdcall ShutdownPlugin(int flag);
}

// SetTimer's shape, so that a test can hand the load a timer that fails.
using SetTimerFunction = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);

// The load sequence behind InitializePlugin, with the timer service given.
[[nodiscard]] LoadResult LoadPlugin(SetTimerFunction setTimer);

// Two steps of the load, for the load and its tests:
// false, with the refusal printed when announcing, when Console2Only asks for
// a terminal that keeps the console hidden (Console2, Windows Terminal, or
// another pseudo-console terminal) and none was found;
bool ConsoleHostAccepted(bool announce);
// the console window takes the rectangle of Console2's window, else Windows
// Terminal's, else another pseudo-console terminal's.
void AlignWithHost();

// The host's major version from %_4ver (0 when it cannot be read).
unsigned GetHostVersion();

// True unless the host reports neither a transient start nor a pipe.
bool IsQuietStart();

// Fills State.WindowsVersion; false when even the fallback query failed.
bool ProbeWindowsVersion();
