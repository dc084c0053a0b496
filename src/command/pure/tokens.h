// The command's argument text split into upper-cased tokens, and the value
// texts of its switches read, over plain data: each function returns what
// went wrong and prints nothing (command/arguments reports it).
#pragma once

#include <windows.h>

constexpr int MAX_ARGS = 1024;     // tokens kept
constexpr int MAX_ARG_LEN = 8192;  // characters of ArgStore, terminators included

// The tokens of one text.
struct ArgumentTable {
    int ArgCount;
    wchar_t* ArgText[MAX_ARGS];  // each token's first character inside ArgStore
    int ArgLength[MAX_ARGS];
    wchar_t ArgStore[MAX_ARG_LEN];
};

enum class TokenFault {
    None,
    NullText,   // the table is untouched
    StoreFull,  // the text does not fit ArgStore; the table holds no tokens
};

// TokenScan's Count with a fault.
enum : int { TOKENS_NOT_COUNTED = -1 };

struct TokenScan {
    TokenFault Fault;
    int Count;    // tokens (0..MAX_ARGS), or TOKENS_NOT_COUNTED with a fault
    int StoreAt;  // with StoreFull: the write position in ArgStore that found no room
};

// Splits text into table: blanks separate tokens outside double quotes, a
// '/' starts a new switch token, and "x://" in a token keeps its slashes.
// Tokens past MAX_ARGS are dropped and take no room.
TokenScan TokenizeArguments(LPCWSTR text, ArgumentTable& table);

enum class YesNoFault {
    None,         // *value stored
    NotYesNo,     // value untouched
    NullPointer,  // value untouched
};

// Yes/No/Y/N/On/Off in any case, or the number 0 or 1.
[[nodiscard]] YesNoFault ReadYesNo(LPCWSTR text, int* value);

// True for ':' and '=', the characters between a switch and its value.
int IsValueSeparator(wchar_t c);
