/*
 * Reads each option from its environment variable, the user key, the machine key or its table
 * default, and writes the options back to the user key. ParseOptionText turns environment text
 * into a number, the two readers check the range, and LoadOption moves on whenever a reader stores
 * nothing. LoadTableOption and ResetTableOption write State.Options through each row's member
 * pointer.
 */
#include "frame/base/options.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>

#include "frame/base/host_api.h"
#include "frame/base/error_report.h"
#include "frame/base/plugin_state.h"
#include "frame/pure/buffers.h"
#include "frame/pure/unique.h"

// The table's row order is the save order, so stored[row] takes row's value through its member
// pointer: a TimerMS of 125 gives {"TimerMS", 125}.
void OptionsInSaveOrder(const PluginOptions& options, StoredOption stored[SAVED_OPTIONS]) {
    for (int row = 0; row < OPTION_COUNT; ++row) {
        const OptionEntry& entry = OPTION_TABLE[row];
        // A negative value is stored as its 32-bit two's complement.
        stored[row] = {entry.ValueName, static_cast<DWORD>(options.*entry.Field)};
    }
}

OptionText ParseOptionText(LPCWSTR text, int* value) {
    const wchar_t* p = text;
    while (iswspace(*p)) ++p;
    int base = 10;
    // A leading "0x" or "0X" is skipped and switches to base 16, so "0x7D" parses as 125.
    if (p[0] == L'0' && towupper(p[1]) == L'X') {
        p += 2;
        base = 16;
    }
    // errno is cleared so that only this call's overflow (ERANGE) makes the text count as no
    // number.
    errno = 0;
    wchar_t* end = nullptr;
    long number = wcstol(p, &end, base);
    if (errno != 0) return OPTION_TEXT_NOT_NUMBER;
    while (iswupper(*end)) ++end;
    // Upper-case letters after the digits were skipped, so "250MS" gives 250 but "250ms" is
    // refused here.
    if (*end != L'\0') return OPTION_TEXT_NOT_NUMBER;
    *value = static_cast<int>(number);
    return OPTION_TEXT_NUMBER;
}

OptionRead ReadEnvironmentOption(LPCWSTR variable, int* value, int minimum, int maximum) {
    if (!variable || !value) return OPTION_READ_REFUSED;
    wchar_t text[ENVIRONMENT_CHARS] = {};
    DWORD length = GetEnvironmentVariableW(variable, text, ENVIRONMENT_CHARS);
    if (length == 0) return OPTION_READ_ABSENT;
    // A text that does not fit leaves the buffer unspecified: unparsable.
    if (length >= ENVIRONMENT_CHARS) return OPTION_READ_ABSENT;
    int number = 0;
    if (ParseOptionText(text, &number) != OPTION_TEXT_NUMBER) return OPTION_READ_ABSENT;
    if (number < minimum || number > maximum) return OPTION_READ_OUT_OF_RANGE;
    *value = number;
    return OPTION_READ_STORED;
}

OptionRead ReadRegistryOption(LPCWSTR valueName, HKEY root, int minimum, int maximum, int* value) {
    if (!valueName || !value) return OPTION_READ_REFUSED;
    UniqueKey key;
    // A key that cannot be opened counts as refused rather than absent; LoadOption treats both
    // alike and tries the next source.
    if (RegOpenKeyExW(root, OPTIONS_KEY, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return OPTION_READ_REFUSED;
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    LONG status = RegQueryValueExW(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    key.Reset();
    // Only an exact 4-byte REG_DWORD counts; a REG_SZ or REG_QWORD of the same name is treated as
    // absent.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return OPTION_READ_ABSENT;
    // Read as signed, so 0xFFFFFFFF gives -1, which is how SaveOptions stores negatives.
    int number = static_cast<int>(data);
    if (number < minimum || number > maximum) return OPTION_READ_OUT_OF_RANGE;
    *value = number;
    return OPTION_READ_STORED;
}

int LoadOption(LPCWSTR variable, LPCWSTR valueName, int minimum, int maximum, int fallback) {
    int value = 0;
    // Any result other than stored moves on: Skylatch_Timer=5 fails 10..1000, so the HKCU value,
    // then HKLM, then fallback decide.
    if (ReadEnvironmentOption(variable, &value, minimum, maximum) == OPTION_READ_STORED) return value;
    if (ReadRegistryOption(valueName, HKEY_CURRENT_USER, minimum, maximum, &value) == OPTION_READ_STORED) return value;
    if (ReadRegistryOption(valueName, HKEY_LOCAL_MACHINE, minimum, maximum, &value) == OPTION_READ_STORED) return value;
    return fallback;
}

void LoadTableOption(OptionRow row, bool withEnvironment) {
    const OptionEntry& entry = OPTION_TABLE[row];
    // A null variable name makes the environment read refuse, which leaves the two registry keys
    // and the default.
    State.Options.*entry.Field = LoadOption(withEnvironment ? entry.EnvironmentName : nullptr, entry.ValueName,
                                            entry.Minimum, entry.Maximum, entry.Default);
}

void ResetTableOption(OptionRow row) {
    const OptionEntry& entry = OPTION_TABLE[row];
    State.Options.*entry.Field = entry.Default;
}

OptionsSave SaveOptions() {
    bool written = true;
    UniqueKey key;
    // The key is created when it is missing, so a first save works when the key does not exist
    // yet.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, OPTIONS_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, key.Put(), nullptr) != ERROR_SUCCESS) {
        written = false;
    } else {
        StoredOption stored[SAVED_OPTIONS];
        OptionsInSaveOrder(State.Options, stored);
        // Every value is attempted even after a failure, and a single failed write is enough to
        // report the options as not saved.
        for (const StoredOption& option : stored) {
            if (RegSetValueExW(key.Get(), option.ValueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&option.Data),
                               sizeof option.Data) != ERROR_SUCCESS)
                written = false;
        }
        key.Reset();
    }
    if (written) {
        QPuts(L"\r\nOptions saved to the registry.\r\n");
        return OPTIONS_SAVED;
    }
    ReportError(L"Error saving options to the registry\r\n");
    return OPTIONS_NOT_SAVED;
}
