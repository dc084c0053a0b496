// Numbers in the texts of switches and variables.
#pragma once

#include <windows.h>

// A whole text as an unsigned decimal, or hexadecimal after "0x".
// 0 and *value stored; -1 otherwise (value untouched).
int ParseNumber(LPCWSTR text, DWORD* value);
