// Help and usage texts for the command and the four variables.
#pragma once

#include <windows.h>

extern "C" {
int __stdcall Help(LPWSTR name);
int __stdcall Usage(LPWSTR name, LPWSTR buffer);
}
