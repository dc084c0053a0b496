// The six functions that the command processor's TakeCmd.dll offers a plug-in.
//
// All text is UTF-16 and NUL-terminated. Qprintf and Printf follow the
// Microsoft convention for wide formats: "%s" takes wide text.
#pragma once

#include <windows.h>

// What Command returns when the command line succeeded.
enum : int { HOST_COMMAND_SUCCEEDED = 0 };

extern "C" {

// Expands variables in place within the caller's buffer. Flag is always 1.
int __stdcall ExpandVariables(LPWSTR buffer, int flag);

// Formats to the given handle (the plug-in only ever passes standard error).
int __cdecl Qprintf(HANDLE handle, LPCWSTR format, ...);

// Formats to standard output.
int __cdecl Printf(LPCWSTR format, ...);

// Writes text to standard output unchanged; adds no line end.
void __stdcall QPuts(LPCWSTR text);

// Runs a whole command line in the host. Flag is always 0. Returns
// HOST_COMMAND_SUCCEEDED on success.
int __stdcall Command(LPWSTR commandLine, int flag);

// The parent's process id; the id itself, 0 or -1 when there is none.
int __stdcall GetParentPID(int processId);
}
