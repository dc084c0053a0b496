// Minimal stand-in; to be completed.
#include <windows.h>

#include <cstdarg>
#include <cwchar>

#include "takecmd/hostkit.h"

namespace {
HostOutputSink Sink = nullptr;

void Write(int stream, LPCWSTR text) {
    if (Sink) {
        Sink(stream, text);
        return;
    }
    HANDLE handle = GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    char utf8[16384];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    DWORD written = 0;
    if (n > 1) WriteFile(handle, utf8, n - 1, &written, nullptr);
}
}  // namespace

extern "C" {
int __stdcall ExpandVariables(LPWSTR, int) { return 0; }
int __cdecl Qprintf(HANDLE handle, LPCWSTR format, ...) {
    wchar_t text[8192];
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(text, 8191, format, args);
    va_end(args);
    text[8191] = 0;
    Write(handle == GetStdHandle(STD_ERROR_HANDLE) ? 2 : 0, text);
    return n;
}
int __cdecl Printf(LPCWSTR format, ...) {
    wchar_t text[8192];
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(text, 8191, format, args);
    va_end(args);
    text[8191] = 0;
    Write(1, text);
    return n;
}
void __stdcall QPuts(LPCWSTR text) { Write(1, text); }
int __stdcall Command(LPWSTR, int) { return 1; }
int __stdcall GetParentPID(int) { return 0; }
void __cdecl HostSetVariable(LPCWSTR, LPCWSTR) {}
void __cdecl HostRegisterVariable(LPCWSTR, HostVariableFunction) {}
void __cdecl HostSetOutputSink(HostOutputSink sink) { Sink = sink; }
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
