// The system's text for an error code, without its trailing line end.
#pragma once

#include <windows.h>

#include <string>

// Inserts in the text ("%1") are filled with insert, or with "the file"
// when none is given; a code without a text gives "system error N".
std::wstring SystemMessage(DWORD error, const std::wstring& insert = std::wstring());

// message with every insert "%N" (and its "!format!" part) replaced.
std::wstring FillInserts(const std::wstring& message, const std::wstring& insert);
