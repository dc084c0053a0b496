// The room of each kind of buffer the plug-in has text written into, in
// characters with the terminator: one size per kind, for the allocation and
// for every size passed with the buffer.
#pragma once

#include <windows.h>

// A window's class name (RealGetWindowClassW); class names have at most 256
// characters.
constexpr int CLASS_CHARS = 1024;

// An environment variable's value (GetEnvironmentVariableW). A longer value
// does not fit and is read as no value.
constexpr DWORD ENVIRONMENT_CHARS = 1024;

// A text the host expands in place (ExpandVariables, which is told no size).
constexpr int EXPANSION_CHARS = 8192;

// A process's module path (GetModuleFileNameExW, QueryFullProcessImageNameW).
constexpr DWORD MODULE_PATH_CHARS = 16384;

// The host's buffer for a command's usage line (the Usage export).
constexpr int USAGE_CHARS = 1024;
