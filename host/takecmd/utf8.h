// Wide text as UTF-8, the form the host gives text that leaves it as bytes.
#pragma once

#include <string>

// The whole text as UTF-8 (NUL characters included).
std::string Narrow(const std::wstring& text);
