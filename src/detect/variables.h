// The five internal variables that report the terminal host window.
#pragma once

#include <windows.h>

extern "C" {
int __stdcall _conemu(LPWSTR buffer);
int __stdcall _console2(LPWSTR buffer);
int __stdcall _tcmdtab(LPWSTR buffer);
int __stdcall _terminal(LPWSTR buffer);
int __stdcall _winterm(LPWSTR buffer);
}
