// Entry points that the host calls, the plug-in's identity and the load.
#pragma once

#include <windows.h>

// What GetPluginInfo hands the host: eleven 32-bit fields.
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

constexpr const wchar_t* PLUGIN_NAME = L"Skylatch";
constexpr int PLUGIN_MAJOR = 1;
constexpr int PLUGIN_MINOR = 4;
constexpr int PLUGIN_BUILD = 2;

extern "C" {
PluginInfo* __stdcall GetPluginInfo();
int __stdcall InitializePlugin();
int __stdcall ShutdownPlugin(int flag);
}

// SetTimer's shape, so that a test can hand the load a timer that fails.
using SetTimerFunction = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);

// The load sequence behind InitializePlugin, with the timer service given.
int LoadPlugin(SetTimerFunction setTimer);

// Writes "Skylatch plugin: " to standard error and, inside a batch file, the
// batch file's name and line. Every error message follows one call of it.
int WriteErrorHeader();

// The host's major version from %_4ver (0 when it cannot be read).
unsigned GetHostVersion();

// True unless the host reports neither a transient start nor a pipe.
bool IsQuietStart();

// Fills State.WindowsVersion; false when even the fallback query failed.
bool ProbeWindowsVersion();
