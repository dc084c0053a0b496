// skyhost's Win32 edge: console text, the input reader, staged popups,
// screenshots and the message-box dismisser.
#pragma once

#include <windows.h>

#include <string>

// Text through the host's own output path (TakeCmd.dll), so that skyhost's
// lines and the plug-in's lines arrive in order.
void Out(const std::wstring& text);
void Err(const std::wstring& text);  // prefixed with "skyhost: "

// Standard input, read on a thread of its own and handed over line by line.
// Starts the reader; its event is signalled whenever a line or the end of
// input arrives.
bool StartInputReader();
HANDLE InputEvent();
// The next line, if one is waiting; *ended is true when no line is waiting
// and input has ended.
bool TakeInputLine(std::wstring* line, bool* ended);

// Dispatches this thread's messages; false once WM_QUIT has been seen.
bool PumpMessages();
// Dispatches messages for the given time (or until WM_QUIT).
void PumpFor(DWORD milliseconds);

// Staged popups, created on the calling (main) thread.
struct PopupRequest;
void CreateStagedPopup(const PopupRequest& request);
void ListStagedPopups();
void CloseStagedPopup(int number);
void DestroyStagedPopups();
bool IsStagedPopup(HWND window);

// Captures the virtual screen and writes it as a PNG file.
void TakeScreenshot(const std::wstring& path);

// Message boxes of this thread are printed and dismissed once they show.
void InstallBoxDismisser();
void RemoveBoxDismisser();
