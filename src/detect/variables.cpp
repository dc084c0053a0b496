#include "detect/variables.h"

#include "detect/hosts.h"
#include "detect/pure/matches.h"
#include "frame/base/plugin_state.h"

namespace {
VariableResult WriteValue(LPWSTR buffer, HWND window, bool upperCase) {
    if (!buffer) return VARIABLE_NO_BUFFER;
    FormatWindowValue(buffer, window, upperCase);
    return VARIABLE_WRITTEN;
}
}  // namespace

// %_CONEMU and %_TCMDTAB search afresh at each expansion and keep nothing;
// %_CONSOLE2, %_TERMINAL and %_WINTERM show what the load and the watch
// timer found.
extern "C" int __stdcall _conemu(LPWSTR buffer) {
    return buffer ? WriteValue(buffer, FindConEmuWindow(), false) : VARIABLE_NO_BUFFER;
}
extern "C" int __stdcall _console2(LPWSTR buffer) { return WriteValue(buffer, State.Console2Window, false); }
extern "C" int __stdcall _tcmdtab(LPWSTR buffer) {
    return buffer ? WriteValue(buffer, FindTakeCommandWindow(), false) : VARIABLE_NO_BUFFER;
}
extern "C" int __stdcall _terminal(LPWSTR buffer) { return WriteValue(buffer, State.TerminalWindow, false); }
extern "C" int __stdcall _winterm(LPWSTR buffer) { return WriteValue(buffer, State.WinTermWindow, true); }
