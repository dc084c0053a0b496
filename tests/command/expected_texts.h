// The command's help and usage texts as the user must see them, written out
// here independently of the plug-in's own constants.
#pragma once

#include <string>

#define EXPECTED_USAGE_TEXT                                         \
    L"SKYLATCH /C: /D /F: /L: /R /S\r\n\n"                          \
    L"\t/C:\tcenter popup windows:  N A or W\n"                     \
    L"\t/D\trestore original plugin defaults\n"                     \
    L"\t/F:\treset focus when a dialog is closed:  N A or C\n"      \
    L"\t/L:\tload plugin only if Console2 is detected:  Y or N  \n" \
    L"\t/R\trestore default options from the registry\n"            \
    L"\t/S\tsave current options to the registry as default\n"      \
    L"\nAny options may be combined except /D and /R.\n"

#define EXPECTED_HELP_TEXT L"Display or change Skylatch options.\n\n" EXPECTED_USAGE_TEXT

// The option display for the given value words; a nonzero timerMS adds the
// timer line.
inline std::wstring ExpectedDisplay(const wchar_t* center, const wchar_t* focus, const wchar_t* console2Only,
                                    int timerMS = 0) {
    std::wstring text = L"\r\nSkylatch plugin v1.4.2 options:\r\n";
    text += L"\r\n   Center popup windows .................  /C : ";
    text += center;
    text += L"\r\n   Reset focus after a dialog closes ....  /F : ";
    text += focus;
    text += L"\r\n   Load only in Console2 / WinTerm ......  /L : ";
    text += console2Only;
    if (timerMS)
        text += L"\r\n   Timer rate ...........................  /T : " + std::to_wstring(timerMS) + L" ms\r\n\r\n";
    return text + L"\r\n";
}
