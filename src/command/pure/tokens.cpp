#include "command/pure/tokens.h"

#include <cwchar>
#include <cwctype>

#include "command/pure/number.h"

namespace {

// The scan's position: the token being filled and where ArgStore is written.
struct Scan {
    ArgumentTable& table;
    int token = 0;   // index of the current token
    int length = 0;  // characters stored in it so far
    int write = 0;   // write position in ArgStore
    bool quoted = false;
    bool url = false;  // "x://" seen in this token: slashes no longer split it
};

void EndToken(Scan& scan) {
    ++scan.token;
    ++scan.write;  // past the token's terminator
    scan.length = 0;
    scan.url = false;
}

// Stores one character of the current token. False when ArgStore is full.
bool Store(Scan& scan, wchar_t c) {
    // Room for the character and the terminator that follows it.
    if (scan.write >= MAX_ARG_LEN - 1) return false;
    // Tokens past the table's end are dropped; their characters take no room.
    if (scan.token >= MAX_ARGS) return true;
    ArgumentTable& table = scan.table;
    if (scan.length == 0) table.ArgText[scan.token] = &table.ArgStore[scan.write];
    table.ArgStore[scan.write++] = static_cast<wchar_t>(towupper(c));
    table.ArgStore[scan.write] = L'\0';
    table.ArgLength[scan.token] = ++scan.length;
    return true;
}

}  // namespace

TokenScan TokenizeArguments(LPCWSTR text, ArgumentTable& table) {
    if (!text) return {TokenFault::NullText, TOKENS_NOT_COUNTED, 0};
    for (int i = 0; i < MAX_ARGS; ++i) {
        table.ArgText[i] = nullptr;
        table.ArgLength[i] = 0;
    }
    table.ArgCount = 0;
    table.ArgStore[0] = L'\0';

    Scan scan{table};
    for (int i = 0;; ++i) {
        const wchar_t c = text[i];
        if (c == L'"') {
            scan.quoted = !scan.quoted;
            continue;
        }
        if (!scan.quoted && iswspace(c)) {
            if (scan.length > 0) EndToken(scan);
            continue;
        }
        if (c == L':') {
            if (scan.length > 0 && iswalpha(text[i - 1]) && text[i + 1] == L'/' && text[i + 2] == L'/') scan.url = true;
        } else if (c == L'/') {
            if (!scan.quoted && !scan.url && scan.length >= 2 && table.ArgText[scan.token][0] == L'/') EndToken(scan);
        } else if (c == L'\0') {
            if (scan.length > 0) ++scan.token;
            break;
        }
        if (!Store(scan, c)) {
            table.ArgCount = 0;
            return {TokenFault::StoreFull, TOKENS_NOT_COUNTED, scan.write};
        }
    }

    // Blanks at a token's end can only have come from quotes.
    for (int t = 0; t < scan.token; ++t) {
        wchar_t* token = table.ArgText[t];
        while (table.ArgLength[t] > 0 && iswspace(token[table.ArgLength[t] - 1])) token[--table.ArgLength[t]] = L'\0';
    }
    table.ArgCount = scan.token;
    return {TokenFault::None, scan.token, 0};
}

YesNoFault ReadYesNo(LPCWSTR text, int* value) {
    if (!text || !value) return YesNoFault::NullPointer;
    struct Word {
        const wchar_t* text;
        int value;
    };
    static const Word words[] = {{L"Yes", 1}, {L"No", 0}, {L"Y", 1}, {L"N", 0}, {L"On", 1}, {L"Off", 0}};
    for (const Word& word : words) {
        if (_wcsicmp(text, word.text) == 0) {
            *value = word.value;
            return YesNoFault::None;
        }
    }
    DWORD number = 0;
    if (ParseNumber(text, &number) == NUMBER_STORED && number <= 1) {
        *value = static_cast<int>(number);
        return YesNoFault::None;
    }
    return YesNoFault::NotYesNo;
}

int IsValueSeparator(wchar_t c) { return c == L':' || c == L'='; }
