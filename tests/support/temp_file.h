// Files of a test's own in the temporary folder, each deleted when its
// owner goes: a named one for a child process or the code under test to
// write by its path, and a nameless scratch file used through its handle.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "frame/pure/unique.h"

// A file's path, the file deleted when its owner goes.
struct TempFilePolicy {
    using Value = std::wstring;
    static std::wstring Empty() { return std::wstring(); }
    static bool Holds(const std::wstring& path) { return !path.empty(); }
    static void Free(const std::wstring& path) { DeleteFileW(path.c_str()); }
};
using UniqueTempFile = Unique<TempFilePolicy>;

// The temporary folder, with its trailing separator.
std::wstring TempFolder();

// A new empty file "<prefix>XXXX.tmp" in the temporary folder (the first
// three characters of prefix count); an empty owner when none can be made.
UniqueTempFile MakeTempFile(const wchar_t* prefix);

// The lines written to the file since the last call, each with its "\n"
// (a last line without one as it is); the file is emptied after.
std::vector<std::string> TakeLines(const std::wstring& path);

// A scratch file holding content, positioned at its start; it is deleted
// when its last handle closes. An empty owner on failure. An inherited one
// is what a child process is handed as a standard handle; one kept from
// children shows whether the code under test hands them a copy of its own.
enum Inheritance { INHERITED, NOT_INHERITED };
UniqueHandle ScratchFile(const std::string& content = std::string(), Inheritance inheritance = INHERITED);

// A file's whole content, read from its start.
std::string ReadAllText(HANDLE file);
