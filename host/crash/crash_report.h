// Every death speaks: a program that installs the crash report prints one
// line on standard error for an exception nobody handles, with its code and
// name, the address and the module and offset it lies in, and the thread,
// before it ends. Faults raised inside watched modules (the program's own
// module from the start) are reported as soon as they are raised, because a
// dispatcher may swallow them: Wine's DispatchMessage does so for a timer
// procedure.
#pragma once

#include <windows.h>

#include <cstddef>

// The system's name for an exception code ("EXCEPTION_ACCESS_VIOLATION"),
// or null for a code it does not name.
const char* ExceptionName(DWORD code);

// Whether an exit code is an exception status (0xC0000005 and the like)
// rather than a code the program chose.
bool IsExceptionCode(DWORD code);

// Whether code is a fault of the processor or memory (access violation,
// division by zero, illegal instruction, stack overflow, ...): what the
// watched modules report at once. Breakpoints, debug output and language
// exceptions are not faults.
bool IsFaultCode(DWORD code);

// One report line, without a line end, into buffer:
// "exception 0xC0000005 EXCEPTION_ACCESS_VIOLATION (writing 0x00000000) at
// 0x0040123A in crasher.exe+0x123A, thread 1234 (main)". Uses no heap.
void FormatException(const EXCEPTION_RECORD& record, DWORD threadId, char* buffer, size_t size);

// Installs the unhandled-exception filter and the vectored handler for
// this process; a second call does nothing.
void InstallCrashReport();

// Faults inside this module are reported when raised (up to eight modules).
void WatchModuleForFaults(HMODULE module);
void UnwatchModuleForFaults(HMODULE module);

// Called after a report line has been written: unhandled is true from the
// filter (the program ends when the hook returns, with the exception code
// as its exit code), false from the vectored handler (the exception then
// goes on to the program's own handlers). A hook may end the process itself.
using CrashHook = void (*)(const EXCEPTION_RECORD& record, bool unhandled);
void SetCrashHook(CrashHook hook);

// Writes text to standard error as it is, without heap or C runtime locks.
void WriteCrashText(const char* text);
