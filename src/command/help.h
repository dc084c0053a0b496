// Help and usage texts for the command and the five variables.
#pragma once

#include <windows.h>

// What Help and Usage return to the host.
enum HelpResult : int {
    HELP_NOT_GIVEN = 0,  // not one of the plug-in's names (or no buffer): nothing shown or written
    HELP_GIVEN = 1,      // the help shown, or the usage written into the buffer
};

// HelpResults, as ints for the host.
extern "C" {
int __stdcall Help(LPWSTR name);
int __stdcall Usage(LPWSTR name, LPWSTR buffer);
}

// The caption of every help box.
extern const wchar_t HelpCaption[];

// The help text for one of the six names in any letter case; null otherwise.
LPCWSTR HelpTextFor(LPCWSTR name);

// Shows text in the help box owned by owner, or by no window when owner is
// no longer a window; returns when the box is closed.
void ShowHelpBox(HWND owner, LPCWSTR text);

// The command's help text without its first line: what Usage hands the host.
LPCWSTR UsageText();
