// The four internal variables that report the terminal host window.
#pragma once

#include <windows.h>

extern "C" {
int __stdcall _conemu(LPWSTR buffer);
int __stdcall _console2(LPWSTR buffer);
int __stdcall _tcmdtab(LPWSTR buffer);
int __stdcall _winterm(LPWSTR buffer);
}

// A variable's value: "0" for no window, else the handle as "0x" and eight
// hexadecimal digits, lower case, or upper case when upperCase is set.
// buffer needs room for 11 characters.
void FormatWindowValue(LPWSTR buffer, HWND window, bool upperCase);
