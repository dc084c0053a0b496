#include "command/pure/number.h"

namespace {

// Value of an ASCII hexadecimal digit, or -1. Only ASCII digits count, so
// fullwidth or other script digits never pass as numbers.
int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

}  // namespace

NumberRead ParseNumber(LPCWSTR text, DWORD* value) {
    if (!text || !value) return NUMBER_REFUSED;
    unsigned base = 10;
    LPCWSTR digits = text;
    if (text[0] == L'0' && (text[1] == L'x' || text[1] == L'X') && HexDigitValue(text[2]) >= 0) {
        base = 16;
        digits = text + 2;
    } else if (text[0] < L'0' || text[0] > L'9') {
        return NUMBER_REFUSED;
    }
    // Every character up to the end must be a digit of the base; the value
    // must fit 32 bits.
    unsigned long long number = 0;
    for (LPCWSTR p = digits; *p; ++p) {
        int digit = HexDigitValue(*p);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) return NUMBER_REFUSED;
        number = number * base + static_cast<unsigned>(digit);
        if (number > 0xFFFFFFFFull) return NUMBER_REFUSED;
    }
    *value = static_cast<DWORD>(number);
    return NUMBER_STORED;
}
