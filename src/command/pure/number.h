// Numbers in the texts of switches and variables.
#pragma once

#include <windows.h>

// What ParseNumber finds.
enum NumberRead : int {
    NUMBER_STORED = 0,    // *value stored
    NUMBER_REFUSED = -1,  // no text, no out place, or not such a number (value untouched)
};

// A whole text as an unsigned decimal, or hexadecimal after "0x", that fits
// 32 bits.
[[nodiscard]] NumberRead ParseNumber(LPCWSTR text, DWORD* value);
