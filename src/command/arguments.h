// Splits the command's argument text into upper-cased tokens, and parses
// the value texts of its switches.
#pragma once

#include <windows.h>

constexpr int MAX_ARGS = 1024;     // tokens kept
constexpr int MAX_ARG_LEN = 8192;  // characters of ArgStore, terminators included

// The tokens of the latest ParseArguments call.
struct ArgumentTable {
    int ArgCount;
    wchar_t* ArgText[MAX_ARGS];  // each token's first character inside ArgStore
    int ArgLength[MAX_ARGS];
    wchar_t ArgStore[MAX_ARG_LEN];
};

extern ArgumentTable Arguments;

// Number of tokens (0..MAX_ARGS); -1 for a null text (table untouched) or
// when the text overflows ArgStore (ArgCount is then 0).
int ParseArguments(LPCWSTR text);

// Yes/No/Y/N/On/Off in any case, or the number 0 or 1. 0 and *value stored;
// 1 after an error message; -1 for a null pointer.
int ParseYesNo(LPCWSTR text, int* value);

// True for ':' and '=', the characters between a switch and its value.
int IsValueSeparator(wchar_t c);
