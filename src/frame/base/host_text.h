// Small helpers over the host's text services.
#pragma once

#include <windows.h>

// Copies text into a zero-filled buffer of capacity characters and has the
// host expand its variables in place.
void ExpandText(wchar_t* buffer, int capacity, const wchar_t* text);
