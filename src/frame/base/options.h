// Option sources: environment variables, then the registry key under
// HKEY_CURRENT_USER, then under HKEY_LOCAL_MACHINE, then the default.
#pragma once

#include <windows.h>

#include "frame/pure/option_table.h"

constexpr const wchar_t* OPTIONS_KEY = L"Software\\DIZevizer\\Skylatch";

// What reading one option from one source gives.
enum OptionRead : int {
    OPTION_READ_STORED = 0,        // the value is in *value
    OPTION_READ_ABSENT = 1,        // the source has no usable value
    OPTION_READ_OUT_OF_RANGE = 2,  // a number outside minimum..maximum
    OPTION_READ_REFUSED = -1,      // nothing to read or no out place
};

// OPTION_READ_ABSENT when the variable is unset, empty or not a number;
// OPTION_READ_REFUSED for no name or no out place.
[[nodiscard]] OptionRead ReadEnvironmentOption(LPCWSTR variable, int* value, int minimum, int maximum);

// OPTION_READ_ABSENT when the value is absent or not a 4-byte REG_DWORD;
// OPTION_READ_REFUSED for no name, no out place, or a key that cannot be
// opened.
[[nodiscard]] OptionRead ReadRegistryOption(LPCWSTR valueName, HKEY root, int minimum, int maximum, int* value);

// The first source that gives an acceptable value wins. variable may be null.
int LoadOption(LPCWSTR variable, LPCWSTR valueName, int minimum, int maximum, int fallback);

// Loads one row of the table into State.Options: from its environment
// variable, the user key, the machine key or its default (withEnvironment
// false skips the variable, as a reload from the registry does).
void LoadTableOption(OptionRow row, bool withEnvironment);

// Sets one row of State.Options to its default.
void ResetTableOption(OptionRow row);

// One registry value of the options key: its name and its REG_DWORD data.
struct StoredOption {
    LPCWSTR ValueName;
    DWORD Data;
};
constexpr int SAVED_OPTIONS = OPTION_COUNT;

// The four values as SaveOptions writes them, in the order it writes them.
void OptionsInSaveOrder(const PluginOptions& options, StoredOption stored[SAVED_OPTIONS]);

// What SaveOptions reports (the failure after its error message).
enum OptionsSave : int { OPTIONS_SAVED = 0, OPTIONS_NOT_SAVED = 2 };

// Writes the four options under HKEY_CURRENT_USER and reports the outcome:
// OPTIONS_SAVED when all four were written.
[[nodiscard]] OptionsSave SaveOptions();

// What ParseOptionText finds.
enum OptionText : int { OPTION_TEXT_NUMBER = 0, OPTION_TEXT_NOT_NUMBER = 1 };

// The number forms of an option's environment text: optional blanks, an
// optional "0x", an optional sign, digits, optional upper-case letters.
// OPTION_TEXT_NUMBER with *value stored, else *value untouched.
[[nodiscard]] OptionText ParseOptionText(LPCWSTR text, int* value);
