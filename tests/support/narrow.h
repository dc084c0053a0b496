// Wide texts in failure messages.
#pragma once

#include <string>

// A wide text as UTF-8, for readable failure messages.
std::string Narrow(const std::wstring& text);
