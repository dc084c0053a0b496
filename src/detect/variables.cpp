#include "detect/variables.h"

#include "detect/hosts.h"
#include "frame/plugin_state.h"

namespace {
int WriteValue(LPWSTR buffer, HWND window, bool upperCase) {
    if (!buffer) return 1;
    FormatWindowValue(buffer, window, upperCase);
    return 0;
}
}  // namespace

void FormatWindowValue(LPWSTR buffer, HWND window, bool upperCase) {
    if (!window) {
        buffer[0] = L'0';
        buffer[1] = L'\0';
        return;
    }
    // A window handle carries 32 significant bits between processes of both
    // widths (the upper half of a 64-bit one is the sign of the lower), so
    // the low 32 bits name the window, and the text stays ten characters.
    wsprintfW(buffer, upperCase ? L"0x%08X" : L"0x%08x", static_cast<UINT>(reinterpret_cast<UINT_PTR>(window)));
}

// %_CONEMU and %_TCMDTAB search afresh at each expansion and keep nothing;
// %_CONSOLE2 and %_WINTERM show what the load and the watch timer found.
extern "C" int __stdcall _conemu(LPWSTR buffer) { return buffer ? WriteValue(buffer, FindConEmuWindow(), false) : 1; }
extern "C" int __stdcall _console2(LPWSTR buffer) { return WriteValue(buffer, State.Console2Window, false); }
extern "C" int __stdcall _tcmdtab(LPWSTR buffer) {
    return buffer ? WriteValue(buffer, FindTakeCommandWindow(), false) : 1;
}
extern "C" int __stdcall _winterm(LPWSTR buffer) { return WriteValue(buffer, State.WinTermWindow, true); }
