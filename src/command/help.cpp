#include "command/help.h"

#include <cwchar>

#include "command/command.h"
#include "frame/pure/buffers.h"

namespace {

struct HelpEntry {
    const wchar_t* name;
    const wchar_t* text;
};

// The percent signs are plain text: the box formats nothing.
const HelpEntry HelpTexts[] = {
    {L"skylatch", CommandHelpText},
    {L"_conemu",
     L"%_CONEMU\n\nReturns a nonzero value if TCC is running in a ConEmu tab,  \nor 0 if ConEmu is not detected.\n"},
    {L"_console2",
     L"%_CONSOLE2\n\nReturns a nonzero value if TCC is running in a Console2 tab,  \nor 0 if Console2 was not "
     L"detected.\n"},
    {L"_tcmdtab",
     L"%_TCMDTAB\n\nReturns a nonzero value if TCC is running in a Take Command tab,  \nor 0 if Take Command is not "
     L"detected.\n"},
    {L"_terminal",
     L"%_TERMINAL\n\nReturns a nonzero value if TCC is running in another pseudo-console terminal,  \nor 0 if none is "
     L"detected.\n"},
    {L"_winterm",
     L"%_WINTERM\n\nReturns a nonzero value if TCC is running in Windows Terminal,  \nor 0 if Windows Terminal is not "
     L"detected.\n"},
};

}  // namespace

const wchar_t HelpCaption[] = L"Skylatch Plugin Help";

LPCWSTR HelpTextFor(LPCWSTR name) {
    if (!name) return nullptr;
    for (const HelpEntry& entry : HelpTexts)
        if (_wcsicmp(name, entry.name) == 0) return entry.text;
    return nullptr;
}

LPCWSTR UsageText() {
    LPCWSTR text = wcschr(CommandHelpText, L'\n');
    while (*text == L'\n') ++text;
    return text;
}

void ShowHelpBox(HWND owner, LPCWSTR text) {
    // The owner can go away between finding it and opening the box (the
    // foreground window of another program closing), and a box given a dead
    // owner is not shown: such an owner is dropped. There is no second
    // attempt after the box: its result cannot tell a box that never opened
    // from one that closed with its owner, and a retry after the latter
    // would show the help twice.
    if (owner && !IsWindow(owner)) owner = nullptr;
    MessageBoxW(owner, text, HelpCaption, MB_OK);
}

extern "C" int __stdcall Help(LPWSTR name) {
    LPCWSTR text = HelpTextFor(name);
    if (!text) return HELP_NOT_GIVEN;
    ShowHelpBox(GetForegroundWindow(), text);
    return HELP_GIVEN;
}

extern "C" int __stdcall Usage(LPWSTR name, LPWSTR buffer) {
    if (!name || !buffer || _wcsicmp(name, L"skylatch") != 0) return HELP_NOT_GIVEN;
    // The text and its terminator, and not a character more: the rest of the
    // host's buffer stays as the host left it.
    LPCWSTR text = UsageText();
    int i = 0;
    for (; i < USAGE_CHARS - 1 && text[i]; ++i) buffer[i] = text[i];
    buffer[i] = L'\0';
    return HELP_GIVEN;
}
