// Control functions of the stand-in TakeCmd.dll. The six host functions a
// plug-in imports are declared in src/frame/base/host_api.h; these extra exports
// let a host program (skyhost) or a test program set the host's facts and
// see what a plug-in writes. They use the C calling convention and are
// exported under their plain names.
//
// How the six host functions behave here:
// - ExpandVariables(buffer, flag) expands %name, %[name] and %% in place.
//   A name is a run of letters, digits, '_', '$' and '?'; %[name] may hold any
//   characters but ']'. Names are looked up without regard to case: first the
//   plug-in variables (HostRegisterVariable), then the host variables
//   (HostSetVariable), then the environment. An unknown name expands to
//   nothing; a '%' that starts no name stays as it is. Values are inserted as
//   they are, never expanded again. The caller's buffer size is not passed, so
//   the result is cut to EXPAND_VARIABLES_CHARS characters including the
//   terminator: the smallest buffer a plug-in hands the host, so no caller's
//   buffer is overrun. HostExpandVariables takes the size explicitly.
// - Printf and Qprintf format with the Microsoft wide conventions ("%s" is
//   wide text) into a buffer as large as the text needs; QPuts writes its text
//   unchanged. Nothing is added: "\r\n" is written only where the text has it.
// - Command runs one program: a quoted or bare program path, its arguments
//   and optionally "> nul:" (also ">nul", ">> nul", "1>nul", any case) to
//   send its standard output to the null device. It never goes through a
//   shell: pipes, "<" input, other redirections and "&" separators are
//   refused. It waits for the program and returns 0 when it ran and exited
//   with 0, else its exit code, the system's error code when it could not be
//   started, or 1 when the line names nothing that can run. The result also
//   becomes the value of the host variables "?" and "_?".
// - GetParentPID(id) gives the parent's id from a process snapshot, or -1
//   when the process is not in the snapshot.
//
// A fresh host has these host variables: _4ver "30.00", _transient "0",
// _pipe "0", _batch "0", _batchname "", _batchline "-1", "?" and "_?" "0".
#pragma once

#include <windows.h>

// The most ExpandVariables writes, terminator included.
#define EXPAND_VARIABLES_CHARS 1024

// The buffer a plug-in variable is given, in characters.
#define PLUGIN_VARIABLE_CHARS 8192

extern "C" {

// Sets a host variable that ExpandVariables knows by name, such as _4ver,
// _transient, _pipe, _batch, _batchname, _batchline or _?. A null value
// removes it (it then expands as an unknown name would, or from the
// environment). Names are compared without regard to case.
void __cdecl HostSetVariable(LPCWSTR name, LPCWSTR value);

// An internal variable served by a plug-in export (the plug-in's Functions
// names that begin with '_'). ExpandVariables calls it with a zero-filled
// buffer of PLUGIN_VARIABLE_CHARS characters. A null function removes the name.
typedef int(__stdcall* HostVariableFunction)(LPWSTR buffer);
void __cdecl HostRegisterVariable(LPCWSTR name, HostVariableFunction function);

// ExpandVariables for a caller that knows its buffer's size: the result is
// cut to capacity characters including the terminator. Returns 0, 1 when the
// result had to be cut, -1 for a null buffer or a capacity below 1.
int __cdecl HostExpandVariables(LPWSTR buffer, int capacity);

// Where Printf, Qprintf and QPuts write. With no sink (the default) text goes
// to the process's standard handles (UTF-16 to a console, UTF-8 to a file or
// pipe). With a sink, each call's whole text goes to it instead: stream 1 for
// standard output (Printf, QPuts, and Qprintf to the standard output handle),
// 2 for Qprintf to the standard error handle, and 0 for Qprintf to any other
// handle.
typedef void(__cdecl* HostOutputSink)(int stream, LPCWSTR text);
void __cdecl HostSetOutputSink(HostOutputSink sink);
}
