/*
 * Holds the single shared record, builds its start values, resets it, and picks the host window to
 * use.
 */
#include "frame/base/plugin_state.h"

#include <cstdlib>

PluginState InitialPluginState() {
    PluginState state = {};
    state.ConsoleVisible = -1;
    state.Options.AlwaysCenter = OPTION_TABLE[OPTION_ALWAYS_CENTER].Default;
    state.Options.RestoreFocus = OPTION_TABLE[OPTION_RESTORE_FOCUS].Default;
    return state;
}

PluginState State = InitialPluginState();

void FreeAncestorList() {
    // free of a null pointer does nothing, so calling this twice is harmless.
    std::free(State.AncestorList);
    State.AncestorList = nullptr;
    State.AncestorCount = 0;
}

void ResetPluginState() {
    // This runs first because assigning the start values would drop the pointer without freeing
    // it.
    FreeAncestorList();
    State = InitialPluginState();
}

HWND GetHostWindow() {
    if (State.Console2Window) return State.Console2Window;
    if (State.TakeCommandWindow) return State.TakeCommandWindow;
    if (State.ConEmuWindow) return State.ConEmuWindow;
    if (State.WinTermWindow) return State.WinTermWindow;
    if (State.TerminalWindow) return State.TerminalWindow;
    return State.ConsoleWindow;
}
