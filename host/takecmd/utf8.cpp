/*
 * Converts wide text to UTF-8 by measuring the size first, then converting into a string of that
 * size.
 */
#include "takecmd/utf8.h"

#include <windows.h>

std::string Narrow(const std::wstring& text) {
    int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &result[0], size, nullptr, nullptr);
    return result;
}
