#include "detect/variables.h"

#include "detect/hosts.h"
#include "detect/pure/matches.h"
#include "frame/base/plugin_state.h"

namespace {
int WriteValue(LPWSTR buffer, HWND window, bool upperCase) {
    if (!buffer) return 1;
    FormatWindowValue(buffer, window, upperCase);
    return 0;
}
}  // namespace

// %_CONEMU and %_TCMDTAB search afresh at each expansion and keep nothing;
// %_CONSOLE2, %_TERMINAL and %_WINTERM show what the load and the watch
// timer found.
extern "C" int __stdcall _conemu(LPWSTR buffer) { return buffer ? WriteValue(buffer, FindConEmuWindow(), false) : 1; }
extern "C" int __stdcall _console2(LPWSTR buffer) { return WriteValue(buffer, State.Console2Window, false); }
extern "C" int __stdcall _tcmdtab(LPWSTR buffer) {
    return buffer ? WriteValue(buffer, FindTakeCommandWindow(), false) : 1;
}
extern "C" int __stdcall _terminal(LPWSTR buffer) { return WriteValue(buffer, State.TerminalWindow, false); }
extern "C" int __stdcall _winterm(LPWSTR buffer) { return WriteValue(buffer, State.WinTermWindow, true); }
