// The names by which the terminal hosts are recognised: window classes and
// executable names, and the comparisons that apply to them. Pure functions
// over text.
#pragma once

#include <windows.h>

// Window classes of the terminal hosts' windows.
constexpr const wchar_t* CONSOLE2_CLASS = L"Console_2_Main";
constexpr const wchar_t* TAKE_COMMAND_AFX_PREFIX = L"Afx:00400000:8:";
constexpr const wchar_t* TAKE_COMMAND_XTP_CLASS = L"XTPMainFrame";
constexpr const wchar_t* PSEUDO_CONSOLE_CLASS = L"PseudoConsoleWindow";
constexpr const wchar_t* WINTERM_CLASS = L"CASCADIA_HOSTING_WINDOW_CLASS";
constexpr const wchar_t* CONEMU_CLASS = L"VirtualConsoleClass";

// ConEmu's console programs.
constexpr const wchar_t* CONEMUC64_NAME = L"ConEmuC64.exe";
constexpr const wchar_t* CONEMUC_NAME = L"ConEmuC.exe";

// Whole texts equal when only the letters A to Z are folded to a to z.
// Null texts equal nothing.
bool AsciiEqualNoCase(LPCWSTR text, LPCWSTR other);

// text begins with prefix, folding only A to Z. A null text or prefix never matches.
bool AsciiStartsWithNoCase(LPCWSTR text, LPCWSTR prefix);

// Exact, case-sensitive whole-name comparison; null equals nothing.
bool IsClass(LPCWSTR className, LPCWSTR wanted);

// A Take Command main window: the class begins with "Afx:00400000:8:" or is
// "XTPMainFrame", case ignored.
bool IsTakeCommandClass(LPCWSTR className);

// Windows Terminal's hidden console window, "PseudoConsoleWindow", case ignored.
bool IsPseudoConsoleClass(LPCWSTR className);

// "ConEmuC64.exe" or "ConEmuC.exe", case ignored: a file name, no folder.
bool IsConEmuCName(LPCWSTR fileName);
