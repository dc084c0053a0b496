// Finding the terminal host window that shows this console.
#pragma once

#include <windows.h>

// The record CollectWindowsOfClass fills during EnumWindows.
struct WindowClassSearch {
    LPCWSTR ClassName;
    UINT Capacity;
    UINT Count;
    HWND* Windows;
    DWORD* ProcessIds;  // may be null
};

HWND FindConsole2Window();
HWND FindWinTermWindow();
HWND FindTakeCommandWindow();
HWND FindConEmuWindow();

BOOL CALLBACK CollectWindowsOfClass(HWND window, LPARAM search);
