// The skylatch command: shows and changes the options.
#pragma once

#include <windows.h>

extern const wchar_t CommandHelpText[];

extern "C" int __stdcall skylatch(LPWSTR arguments);
