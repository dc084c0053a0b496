// Texts for the tokenizer and the yes/no reader, shared by their logic tests
// (the pure functions) and the command's tests of what they report.
#pragma once

#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "command/pure/tokens.h"

// The scans' faults by name in failure messages.
template <typename Fault, size_t N>
std::ostream& PrintFault(std::ostream& out, Fault fault, const char* const (&names)[N]) {
    const size_t index = static_cast<size_t>(fault);
    return index < N ? out << names[index] : out << "fault " << index;
}

inline std::ostream& operator<<(std::ostream& out, TokenFault fault) {
    static const char* const names[] = {"TokenFault::None", "TokenFault::NullText", "TokenFault::StoreFull"};
    return PrintFault(out, fault, names);
}

inline std::ostream& operator<<(std::ostream& out, YesNoFault fault) {
    static const char* const names[] = {"YesNoFault::None", "YesNoFault::NotYesNo", "YesNoFault::NullPointer"};
    return PrintFault(out, fault, names);
}

namespace argument_cases {

struct TokenCase {
    const wchar_t* text;
    std::vector<std::wstring> tokens;
};

inline std::vector<TokenCase> TokenCases() {
    return {
        {L"", {}},
        {L"  \t  ", {}},
        {L"\"\"\"\"", {}},  // only quotes
        {L"/c:a", {L"/C:A"}},
        {L"/d /s", {L"/D", L"/S"}},
        {L"/D/S", {L"/D", L"/S"}},
        {L"/ab/c", {L"/AB", L"/C"}},
        {L"/C:A/F:N", {L"/C:A", L"/F:N"}},
        {L"/A//B", {L"/A", L"//B"}},
        {L"//A", {L"//A"}},
        {L"/", {L"/"}},
        {L"C:/X/Y", {L"C:/X/Y"}},
        {L"\"/C:A /F:N\"", {L"/C:A /F:N"}},
        {L"/C:\"A B\"", {L"/C:A B"}},
        {L"a\"b c\"d", {L"AB CD"}},
        {L"/c:\"a \"", {L"/C:A"}},                 // quoted trailing blank removed
        {L"\" \"", {L""}},                         // keeps its place, length 0
        {L"\" a\"", {L" A"}},                      // a quoted leading blank stays
        {L"\"a\tb\t\"", {L"A\tB"}},                // tabs inside quotes are ordinary, trailing ones trimmed
        {L"/c\t/d\r\n/e", {L"/C", L"/D", L"/E"}},  // outside quotes they separate
        {L"/X:A://B/C", {L"/X:A://B/C"}},          // URL mark: slashes stop splitting
        {L"/X:A/B", {L"/X:A", L"/B"}},
        {L"a://b /x/y", {L"A://B", L"/X", L"/Y"}},   // the mark ends with its token
        {L"\"/u:h://x\"/y", {L"/U:H://X/Y"}},        // a mark set inside quotes holds outside
        {L"/x\":\"//y", {L"/X:", L"//Y"}},           // a quote before the colon is no letter
        {L"/1://a/b", {L"/1:", L"//A", L"/B"}},      // nor is a digit
        {L"\"unclosed /a /b", {L"UNCLOSED /A /B"}},  // an open quote runs to the end
        {L"/a \"/b /c", {L"/A", L"/B /C"}},
        {L"x,y=z;w", {L"X,Y=Z;W"}},
        {L"100% %s %n", {L"100%", L"%S", L"%N"}},
        // Only a to z change case.
        {L"/c:\u00e9t\u00e9 \u03b1\u0431\u0131 \u00df\uff41",
         {L"/C:\u00e9T\u00e9", L"\u03b1\u0431\u0131", L"\u00df\uff41"}},
        {L"a\u00a0b\u3000c", {L"A", L"B", L"C"}},  // no-break and ideographic spaces are white space
    };
}

// Texts that fill ArgStore to its last character, or drop tokens past
// MAX_ARGS, and still fit.
inline std::vector<std::wstring> FullTexts() {
    std::wstring manyTokens;
    for (int i = 0; i < 1100; ++i) manyTokens += L"w" + std::to_wstring(i) + L" ";
    // Dropped tokens take no room, however long they are; nor do quoted or
    // slash-split ones.
    std::wstring droppedLong;
    for (int i = 0; i < MAX_ARGS; ++i) droppedLong += L"x ";
    droppedLong += std::wstring(7000, L'y') + L" \"quoted words\" /a/b/c";
    return {
        std::wstring(8191, L'a'),
        std::wstring(8191, L'a') + L"   ",  // a token of 8191 followed by blanks: the blank only ends it
        manyTokens,
        droppedLong,
    };
}

struct OverflowCase {
    const char* name;
    std::wstring text;
    int storeAt;  // the write position that found no room
};

inline std::vector<OverflowCase> OverflowCases() {
    std::wstring fullFirstThenSecond = std::wstring(4095, L'a') + L" " + std::wstring(4096, L'b');
    std::wstring filledWithManyTokens;
    for (int i = 0; i < 1023; ++i) filledWithManyTokens += L"a ";
    filledWithManyTokens += std::wstring(6144, L'c') + L" d";  // d would be token 1025: dropped, yet no room
    return {
        {"8192 characters", std::wstring(8192, L'a'), 8191},
        {"second token", fullFirstThenSecond, 8191},
        {"after a full token", std::wstring(8191, L'a') + L" x", 8192},
        {"quoted", L"\"" + std::wstring(9000, L' ') + L"\"", 8191},
        {"store full before the token limit", filledWithManyTokens, 8191},
    };
}

// A random text built from the characters that steer the scan, up to a
// little past what ArgStore holds.
inline std::wstring RandomText(std::mt19937& random) {
    const wchar_t alphabet[] = L"  \t\"\"//::=aZ9%\u00e9";
    std::wstring text(random() % 9300, L' ');
    for (wchar_t& c : text) c = alphabet[random() % (sizeof alphabet / sizeof alphabet[0] - 1)];
    return text;
}

struct YesNoCase {
    const wchar_t* text;
    int value;
};

inline std::vector<YesNoCase> YesNoAccepted() {
    return {
        {L"yes", 1}, {L"YES", 1}, {L"Yes", 1}, {L"y", 1},   {L"on", 1},  {L"ON", 1}, {L"1", 1},  {L"0x1", 1},
        {L"no", 0},  {L"n", 0},   {L"N", 0},   {L"OFF", 0}, {L"off", 0}, {L"0", 0},  {L"00", 0}, {L"0x0", 0},
    };
}

inline std::vector<const wchar_t*> YesNoRejected() {
    return {L"2",    L"TRUE", L"YE", L"YESS",   L"NONE",          L"",
            L" YES", L"YES ", L"-1", L"%s%s%n", L"\u00dd\u00c9S", L"\x130"};
}

}  // namespace argument_cases
