// The expansion rules of the stand-in host, as pure functions over text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Gives a variable's value; false when the name is unknown.
using VariableLookup = std::function<bool(const std::wstring& name, std::wstring* value)>;

// True for the characters a %name reference is made of: letters, digits,
// '_', '$' and '?'.
bool IsNameCharacter(wchar_t c);

// Expands %name, %[name] and %% in text. The result holds at most
// capacity - 1 characters (room for a terminator); *cut tells whether it had
// to be shortened. Unknown names give nothing; values are not expanded again.
std::wstring ExpandText(const wchar_t* text, size_t capacity, const VariableLookup& lookup, bool* cut);

// Names compare without regard to case.
bool SameName(const std::wstring& a, const std::wstring& b);
