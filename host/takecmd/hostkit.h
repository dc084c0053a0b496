// Control functions of the stand-in TakeCmd.dll. The six host functions a
// plug-in imports are declared in src/frame/host_api.h; these extra exports
// let a host program (skyhost) or a test program set the host's facts and
// see what a plug-in writes. They use the C calling convention and are
// exported under their plain names.
#pragma once

#include <windows.h>

extern "C" {

// Sets a host variable that ExpandVariables knows by name, such as _4ver,
// _transient, _pipe, _batch, _batchname, _batchline or _?. A null value
// removes it (it then expands as an unknown name would).
void __cdecl HostSetVariable(LPCWSTR name, LPCWSTR value);

// An internal variable served by a plug-in export (the plug-in's Functions
// names that begin with '_'). ExpandVariables calls it with an 8192-character
// buffer. A null function removes the name.
typedef int(__stdcall* HostVariableFunction)(LPWSTR buffer);
void __cdecl HostRegisterVariable(LPCWSTR name, HostVariableFunction function);

// Where Printf, Qprintf and QPuts write. With no sink (the default) text goes
// to the process's standard handles (UTF-8 to a file or pipe, UTF-16 to a
// console). With a sink, each call's whole text goes to it instead:
// stream 1 for standard output, 2 for the standard error handle, and for any
// other handle passed to Qprintf, 0.
typedef void(__cdecl* HostOutputSink)(int stream, LPCWSTR text);
void __cdecl HostSetOutputSink(HostOutputSink sink);
}
