// The skylatch command: shows and changes the options.
#pragma once

#include <windows.h>

extern const wchar_t CommandHelpText[];

extern "C" int __stdcall skylatch(LPWSTR arguments);

// The value a /C letter asks for: N 0, A or Y 1, W 2; -1 for any other.
int AlwaysCenterFromLetter(wchar_t letter);

// The value a /F text asks for: a text starting with N 0, A 1, C 2, else the
// number 0, 1 or 2 in any form ParseNumber reads; -1 for anything else.
int RestoreFocusFromValue(LPCWSTR text);

// How the option display names each option's value.
LPCWSTR AlwaysCenterWord(int value);
LPCWSTR RestoreFocusWord(int value);
