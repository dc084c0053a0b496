#include "command/help.h"

#include <cwchar>

#include "command/command.h"

namespace {

constexpr int USAGE_CHARS = 1024;  // the host's usage buffer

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

int ShowHelpBox(HWND owner, LPCWSTR text) {
    int answer = MessageBoxW(owner, text, HelpCaption, MB_OK);
    // The owner can go away between finding it and opening the box (the
    // foreground window of another program closing); the box then fails.
    // Show the help without an owner rather than not at all.
    if (answer <= 0 && owner) answer = MessageBoxW(nullptr, text, HelpCaption, MB_OK);
    return answer > 0 ? 1 : 0;
}

extern "C" int __stdcall Help(LPWSTR name) {
    LPCWSTR text = HelpTextFor(name);
    if (!text) return 0;
    return ShowHelpBox(GetForegroundWindow(), text);
}

extern "C" int __stdcall Usage(LPWSTR name, LPWSTR buffer) {
    if (!name || !buffer || _wcsicmp(name, L"skylatch") != 0) return 0;
    wcsncpy(buffer, UsageText(), USAGE_CHARS - 1);
    buffer[USAGE_CHARS - 1] = L'\0';
    return 1;
}
