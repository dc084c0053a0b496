// skyhost's Win32 edge: console text, the input reader, staged popups,
// screenshots and the message-box dismisser.
#pragma once

#include <windows.h>

#include <string>

// Text through the host's own output path (TakeCmd.dll), so that skyhost's
// lines and the plug-in's lines arrive in order.
void Out(const std::wstring& text);
void Err(const std::wstring& text);  // prefixed with "skyhost: "
// A script error: Err, naming the script's line while one runs
// ("skyhost: line 3: ...").
void ScriptErr(const std::wstring& text);
// The script line that runs now (from 1), or 0 between lines.
void SetScriptLine(int number);

// Redirected input (a file or a pipe) is looked at before the plug-in is
// loaded: its first bytes are read here (at least four, or a whole line, or
// up to its end) and handed to the reader later. False when they are UTF-16
// text, which skyhost refuses as a whole. Console input is not read here,
// so a run from a console starts without waiting for a line.
bool ScriptStartIsText();

// Standard input, read on a thread of its own and handed over line by line.
// Starts the reader; its event is signalled whenever a line or the end of
// input arrives.
bool StartInputReader();
HANDLE InputEvent();
// One input line: its text, or why it cannot be run (error not empty).
struct InputLine {
    int number = 0;  // from 1
    std::wstring text;
    std::wstring error;
};
// The next line, if one is waiting; *ended is true when no line is waiting
// and input has ended.
bool TakeInputLine(InputLine* line, bool* ended);

// Dispatches this thread's messages; false once WM_QUIT has been seen.
bool PumpMessages();
// Dispatches messages for the given time (or until WM_QUIT).
void PumpFor(DWORD milliseconds);

// Staged popups, created on the calling (main) thread.
struct PopupRequest;
// The first and the last report their errors and return false.
bool CreateStagedPopup(const PopupRequest& request);
void ListStagedPopups();
bool CloseStagedPopup(int number);
bool LowerStagedPopup(int number);
void DestroyStagedPopups();
bool IsStagedPopup(HWND window);

// Captures the virtual screen and writes it as a PNG file; false (and the
// error reported) when it cannot.
bool TakeScreenshot(const std::wstring& path);

// Message boxes of this thread are printed and dismissed once they show.
void InstallBoxDismisser();
void RemoveBoxDismisser();
