// The five internal variables that report the terminal host window.
#pragma once

#include <windows.h>

// What each variable's function returns to the host.
enum VariableResult : int {
    VARIABLE_WRITTEN = 0,    // the value is in the buffer
    VARIABLE_NO_BUFFER = 1,  // a null buffer: nothing written
};

// VariableResults, as ints for the host.
extern "C" {
int __stdcall _conemu(LPWSTR buffer);
int __stdcall _console2(LPWSTR buffer);
int __stdcall _tcmdtab(LPWSTR buffer);
int __stdcall _terminal(LPWSTR buffer);
int __stdcall _winterm(LPWSTR buffer);
}
