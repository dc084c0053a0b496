#include "command/help.h"

// Placeholders until the help texts land.
extern "C" int __stdcall Help(LPWSTR) { return 0; }
extern "C" int __stdcall Usage(LPWSTR, LPWSTR) { return 0; }
