// Option sources: environment variables, then the registry key under
// HKEY_CURRENT_USER, then under HKEY_LOCAL_MACHINE, then the default.
#pragma once

#include <windows.h>

#include "frame/pure/option_table.h"

constexpr const wchar_t* OPTIONS_KEY = L"Software\\DIZevizer\\Skylatch";

// 0 stored in *value; 1 unset, empty or not a number; 2 out of range;
// -1 no name or no out place.
int ReadEnvironmentOption(LPCWSTR variable, int* value, int minimum, int maximum);

// 0 stored in *value; 1 absent or not a 4-byte REG_DWORD; 2 out of range;
// -1 no name, no out place, or the key cannot be opened.
int ReadRegistryOption(LPCWSTR valueName, HKEY root, int minimum, int maximum, int* value);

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

// Writes the four options under HKEY_CURRENT_USER and reports the outcome;
// 0 when all four were written, 2 otherwise.
int SaveOptions();

// The number forms of an option's environment text: optional blanks, an
// optional "0x", an optional sign, digits, optional upper-case letters.
// 0 and *value stored; 1 when the text is not such a number.
int ParseOptionText(LPCWSTR text, int* value);
