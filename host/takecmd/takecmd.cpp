// The stand-in TakeCmd.dll: the six functions a plug-in imports from the
// command processor (variables.cpp, output.cpp, process.cpp) and the control
// functions of hostkit.h. The library needs no set-up at load.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
