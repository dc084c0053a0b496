// The system-wide settings the raise changes for a moment, read and set
// directly by the tests that check they are put back.
#pragma once

#include <windows.h>

DWORD ForegroundLockTimeout();
void SetForegroundLockTimeout(DWORD timeout);
