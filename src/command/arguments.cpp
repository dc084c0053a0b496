#include "command/arguments.h"

ArgumentTable Arguments;

// Placeholder until the tokenizer lands.
int ParseArguments(LPCWSTR text) {
    if (!text) return -1;
    Arguments.ArgCount = 0;
    return 0;
}

int ParseNumber(LPCWSTR text, DWORD* value) {
    if (!text || !value) return -1;
    return -1;
}

int ParseYesNo(LPCWSTR text, int* value) {
    if (!text || !value) return -1;
    return 1;
}

int IsValueSeparator(wchar_t c) { return c == L':' || c == L'='; }
