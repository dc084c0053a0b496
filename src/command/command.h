// The skylatch command: shows and changes the options.
#pragma once

#include <windows.h>

extern const wchar_t CommandHelpText[];

// What the command returns to the host.
enum CommandResult : int {
    COMMAND_DONE = 0,       // the options shown (and saved when asked), or the help shown
    COMMAND_REJECTED = 1,   // a switch refused, or /D with /R: the error message is written
    COMMAND_NOT_SAVED = 2,  // /S could not write the registry: the error message is written
    COMMAND_NO_TEXT = -1,   // a null argument text: nothing done
};

// A CommandResult, as an int for the host.
extern "C" int __stdcall skylatch(LPWSTR arguments);

// What AlwaysCenterFromLetter and RestoreFocusFromValue give for a text that
// names no value.
enum : int { NO_OPTION_VALUE = -1 };

// The value a /C letter asks for: N 0, A or Y 1, W 2; NO_OPTION_VALUE for
// any other.
[[nodiscard]] int AlwaysCenterFromLetter(wchar_t letter);

// The value a /F text asks for: a text starting with N 0, A 1, C 2, else the
// number 0, 1 or 2 in any form ParseNumber reads; NO_OPTION_VALUE for
// anything else.
[[nodiscard]] int RestoreFocusFromValue(LPCWSTR text);

// How the option display names each option's value.
LPCWSTR AlwaysCenterWord(int value);
LPCWSTR RestoreFocusWord(int value);
