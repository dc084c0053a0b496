// Printf, Qprintf and QPuts: formatted and plain output to the standard
// handles, or to the sink a test or host program installs.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "frame/base/host_api.h"
#include "takecmd/hostkit.h"

namespace {
// Set by HostSetOutputSink and used by all three writers; when null, text goes to the process's
// handles.
HostOutputSink Sink = nullptr;

// The error handle is checked first, so when standard output and standard error are the same
// handle, the text counts as stream 2.
int StreamOf(HANDLE handle) {
    if (handle == GetStdHandle(STD_ERROR_HANDLE)) return 2;
    if (handle == GetStdHandle(STD_OUTPUT_HANDLE)) return 1;
    return 0;
}

void WriteToHandle(HANDLE handle, const wchar_t* text, size_t length) {
    if (!handle || handle == INVALID_HANDLE_VALUE || length == 0) return;
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console. There, UTF-16 is written directly in pieces of
    // at most 16384 characters, and writing stops on a failure or a write that makes no progress.
    if (GetConsoleMode(handle, &mode)) {
        while (length > 0) {
            DWORD chunk = length > 16384 ? 16384 : static_cast<DWORD>(length), written = 0;
            if (!WriteConsoleW(handle, text, chunk, &written, nullptr) || written == 0) return;
            text += written;
            length -= written;
        }
        return;
    }
    // Elsewhere the text goes out as UTF-8: the first call measures the size and the second fills
    // the buffer.
    int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return;
    std::vector<char> utf8(size);
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr, nullptr);
    const char* data = utf8.data();
    DWORD left = static_cast<DWORD>(size);
    while (left > 0) {
        DWORD written = 0;
        // A partial write carries on from where it stopped; a failure or a zero-byte write ends
        // the output without a report.
        if (!WriteFile(handle, data, left, &written, nullptr) || written == 0) return;
        data += written;
        left -= written;
    }
}

void Emit(int stream, HANDLE handle, const wchar_t* text, size_t length) {
    if (Sink) {
        // The sink gets no length, so it relies on the text ending in a terminator, which the
        // formatted buffers and QPuts's input provide.
        Sink(stream, text);
        return;
    }
    WriteToHandle(handle, text, length);
}

// Formats with the Microsoft wide conventions into a buffer of the size the
// text needs. Returns the length, or -1 when the format cannot be used.
int Format(std::vector<wchar_t>* text, LPCWSTR format, va_list args) {
    if (!format) return -1;
    va_list counting;
    va_copy(counting, args);
    // A va_list may be read only once, so the count is taken from a copy and the original is kept
    // for the formatting pass.
    int length = _vscwprintf(format, counting);
    va_end(counting);
    if (length < 0) return -1;
    // The extra character is room for the terminator, so _vsnwprintf fits the text exactly.
    text->assign(static_cast<size_t>(length) + 1, L'\0');
    return _vsnwprintf(text->data(), text->size(), format, args);
}
}  // namespace

extern "C" {
void __cdecl HostSetOutputSink(HostOutputSink sink) { Sink = sink; }

int __cdecl Qprintf(HANDLE handle, LPCWSTR format, ...) {
    std::vector<wchar_t> text;
    va_list args;
    va_start(args, format);
    int length = Format(&text, format, args);
    va_end(args);
    // A length of 0 writes nothing and a negative one means the format failed; either way the
    // length is returned to the caller.
    if (length > 0) Emit(StreamOf(handle), handle, text.data(), static_cast<size_t>(length));
    return length;
}

int __cdecl Printf(LPCWSTR format, ...) {
    std::vector<wchar_t> text;
    va_list args;
    va_start(args, format);
    int length = Format(&text, format, args);
    va_end(args);
    if (length > 0) Emit(1, GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<size_t>(length));
    return length;
}

void __stdcall QPuts(LPCWSTR text) {
    // A null or empty text writes nothing.
    if (text && *text) Emit(1, GetStdHandle(STD_OUTPUT_HANDLE), text, wcslen(text));
}
}
