/*
 * Compares names without regard to case by folding only ASCII A to Z, so any other letter must
 * match exactly. The host recognisers build on these comparisons.
 */
#include "detect/pure/names.h"

#include <cwchar>

namespace {
wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }
}  // namespace

bool AsciiEqualNoCase(LPCWSTR text, LPCWSTR other) {
    if (!text || !other) return false;
    for (; *text && *other; ++text, ++other)
        if (FoldAscii(*text) != FoldAscii(*other)) return false;
    // Both texts must end together, so "conemuc.exe" does not equal "conemuc.ex".
    return *text == *other;
}

bool AsciiStartsWithNoCase(LPCWSTR text, LPCWSTR prefix) {
    if (!text || !prefix) return false;
    // An empty prefix matches any non-null text. A text that ends before the prefix fails.
    for (; *prefix; ++text, ++prefix)
        if (!*text || FoldAscii(*text) != FoldAscii(*prefix)) return false;
    return true;
}

bool IsClass(LPCWSTR className, LPCWSTR wanted) { return className && wanted && wcscmp(className, wanted) == 0; }

bool IsTakeCommandClass(LPCWSTR className) {
    return AsciiStartsWithNoCase(className, TAKE_COMMAND_AFX_PREFIX) ||
           AsciiEqualNoCase(className, TAKE_COMMAND_XTP_CLASS);
}

bool IsPseudoConsoleClass(LPCWSTR className) { return AsciiEqualNoCase(className, PSEUDO_CONSOLE_CLASS); }

bool IsConEmuCName(LPCWSTR fileName) {
    return AsciiEqualNoCase(fileName, CONEMUC64_NAME) || AsciiEqualNoCase(fileName, CONEMUC_NAME);
}
