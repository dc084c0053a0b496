// The plug-in's error messages: each one goes to standard error after a
// header that names the plug-in and, inside a batch file, the batch file's
// name and line.
#pragma once

#include <windows.h>

#include "frame/base/host_api.h"

// Writes "Skylatch plugin: " to standard error and, inside a batch file,
// "NAME [LINE]  " after it.
int WriteErrorHeader();

// One error message: the header, then the host's formatting of format with
// args on standard error. A user's text always goes in as an argument, never
// as the format.
template <typename... Args>
void ReportError(LPCWSTR format, Args... args) {
    WriteErrorHeader();
    Qprintf(GetStdHandle(STD_ERROR_HANDLE), format, args...);
}
