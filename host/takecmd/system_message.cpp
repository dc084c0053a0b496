/*
 * Turns a system error code into text with FormatMessageW, fills its %N inserts with one given
 * word, and removes trailing line ends and spaces.
 */
#include "takecmd/system_message.h"

#include "frame/pure/unique.h"

std::wstring FillInserts(const std::wstring& message, const std::wstring& insert) {
    std::wstring result;
    for (size_t i = 0; i < message.size(); ++i) {
        // A '%' at the very end of the message is copied as it is.
        if (message[i] != L'%' || i + 1 >= message.size()) {
            result += message[i];
            continue;
        }
        const wchar_t next = message[i + 1];
        // In "%1!s! not found", the digits after '%' and the "!s!" part are skipped, which gives
        // insert + " not found". i is set to end - 1 because the loop adds one.
        if (next >= L'1' && next <= L'9') {
            size_t end = i + 2;
            while (end < message.size() && message[end] >= L'0' && message[end] <= L'9') ++end;
            if (end < message.size() && message[end] == L'!') {
                size_t close = message.find(L'!', end + 1);
                // When the second '!' is missing, only "%N" is replaced and the rest stays in the
                // text.
                if (close != std::wstring::npos) end = close + 1;
            }
            result += insert;
            i = end - 1;
        } else {
            // "%%", "%n" and the like stand for themselves in plain output.
            result += next == L'n' ? L'\n' : next;
            ++i;
        }
    }
    return result;
}

std::wstring SystemMessage(DWORD error, const std::wstring& insert) {
    UniqueLocal<wchar_t> text;
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<LPWSTR>(text.Put()), 0, nullptr);
    // An empty insert is replaced with "the file".
    std::wstring message = length ? FillInserts(std::wstring(text.Get(), length), insert.empty() ? L"the file" : insert)
                                  : L"system error " + std::to_wstring(error) + L" (the system has no text for it)";
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message;
}
