#include "command/arguments.h"

#include <cwchar>
#include <cwctype>

#include "command/number.h"
#include "frame/error_report.h"

ArgumentTable Arguments;

namespace {

// The scan's position: the token being filled and where ArgStore is written.
struct Scan {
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
    if (scan.length == 0) Arguments.ArgText[scan.token] = &Arguments.ArgStore[scan.write];
    Arguments.ArgStore[scan.write++] = static_cast<wchar_t>(towupper(c));
    Arguments.ArgStore[scan.write] = L'\0';
    Arguments.ArgLength[scan.token] = ++scan.length;
    return true;
}

}  // namespace

int ParseArguments(LPCWSTR text) {
    if (!text) return -1;
    for (int i = 0; i < MAX_ARGS; ++i) {
        Arguments.ArgText[i] = nullptr;
        Arguments.ArgLength[i] = 0;
    }
    Arguments.ArgCount = 0;
    Arguments.ArgStore[0] = L'\0';

    Scan scan;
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
            if (!scan.quoted && !scan.url && scan.length >= 2 && Arguments.ArgText[scan.token][0] == L'/')
                EndToken(scan);
        } else if (c == L'\0') {
            if (scan.length > 0) ++scan.token;
            break;
        }
        if (!Store(scan, c)) {
            ReportError(L"Buffer overflow: b = %d, MAX_ARG_LEN = %d \r\n", scan.write, MAX_ARG_LEN);
            Arguments.ArgCount = 0;
            return -1;
        }
    }

    // Blanks at a token's end can only have come from quotes.
    for (int t = 0; t < scan.token; ++t) {
        wchar_t* token = Arguments.ArgText[t];
        while (Arguments.ArgLength[t] > 0 && iswspace(token[Arguments.ArgLength[t] - 1]))
            token[--Arguments.ArgLength[t]] = L'\0';
    }
    Arguments.ArgCount = scan.token;
    return scan.token;
}

int ParseYesNo(LPCWSTR text, int* value) {
    if (!text || !value) return -1;
    struct Word {
        const wchar_t* text;
        int value;
    };
    static const Word words[] = {{L"Yes", 1}, {L"No", 0}, {L"Y", 1}, {L"N", 0}, {L"On", 1}, {L"Off", 0}};
    for (const Word& word : words) {
        if (_wcsicmp(text, word.text) == 0) {
            *value = word.value;
            return 0;
        }
    }
    DWORD number = 0;
    if (ParseNumber(text, &number) == 0 && number <= 1) {
        *value = static_cast<int>(number);
        return 0;
    }
    ReportError(L"Should be YES or NO: \"%s\"\r\n", text);
    return 1;
}

int IsValueSeparator(wchar_t c) { return c == L':' || c == L'='; }
