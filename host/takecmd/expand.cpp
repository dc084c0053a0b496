/*
 * Expands %name, %[name] and %% references through a lookup function, within a character limit,
 * and compares variable names without regard to case.
 */
#include "takecmd/expand.h"

#include <windows.h>

#include <cwctype>

bool IsNameCharacter(wchar_t c) { return iswalnum(c) || c == L'_' || c == L'$' || c == L'?'; }

bool SameName(const std::wstring& a, const std::wstring& b) {
    // TRUE asks for an ordinal comparison that ignores case, with no locale rules involved.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring ExpandText(const wchar_t* text, size_t capacity, const VariableLookup& lookup, bool* cut) {
    std::wstring result;
    *cut = false;
    // With no room even for a terminator, any non-empty text counts as cut.
    if (capacity == 0) {
        *cut = text && *text;
        return result;
    }
    const size_t limit = capacity - 1;
    // The loop may run past the limit, since one value can add many characters, and the excess is
    // cut below. With capacity 4 (limit 3), "abcdef" stops once "abcd" is built and becomes "abc"
    // with *cut set.
    for (size_t i = 0; text && text[i] && result.size() <= limit;) {
        if (text[i] != L'%') {
            result += text[i++];
            continue;
        }
        const wchar_t next = text[i + 1];
        if (next == L'%') {
            result += L'%';
            i += 2;
            continue;
        }
        std::wstring name;
        size_t end = i + 1;
        if (next == L'[') {
            size_t close = i + 2;
            while (text[close] && text[close] != L']') ++close;
            if (!text[close]) {  // no closing bracket: the text stays as it is
                result += text[i++];
                continue;
            }
            name.assign(text + i + 2, close - (i + 2));
            end = close + 1;
        } else {
            while (IsNameCharacter(text[end])) ++end;
            if (end == i + 1) {  // a lone '%' starts no name
                result += text[i++];
                continue;
            }
            name.assign(text + i + 1, end - (i + 1));
        }
        std::wstring value;
        // An empty %[] name or an unknown name adds nothing, and the whole reference is dropped.
        if (!name.empty() && lookup(name, &value)) result += value;
        i = end;
    }
    if (result.size() > limit) {
        result.resize(limit);
        *cut = true;
    }
    return result;
}
