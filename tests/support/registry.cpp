/*
 * Keeps tests of the options key apart through the registry. ScopedOptionsKeys deletes the key
 * under both roots when it is made and when it goes. The Write helpers create the key and set raw
 * values. ReadOptionsKey sorts the stored values into DWORDs and everything else.
 * VolatileParentKey replaces the key's parent with a volatile one so that saving the options
 * fails. Failures come back as AssertionResults that name the call and its error code.
 */
#include "support/registry.h"

#include <cstring>

#include "frame/pure/unique.h"

namespace {
constexpr const wchar_t* PARENT_KEY = L"Software\\DIZevizer";
constexpr const wchar_t* KEY = L"Software\\DIZevizer\\Skylatch";

// Errors are ignored: a key that is absent is already the wanted state. RegDeleteKeyW removes only
// a key that has no subkeys.
void DeleteKeys() {
    RegDeleteKeyW(HKEY_CURRENT_USER, KEY);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, KEY);
}
}  // namespace

ScopedOptionsKeys::ScopedOptionsKeys() { DeleteKeys(); }
ScopedOptionsKeys::~ScopedOptionsKeys() { DeleteKeys(); }

::testing::AssertionResult WriteOptionValue(HKEY root, LPCWSTR name, DWORD type, const void* data, DWORD size) {
    // Any root other than HKEY_CURRENT_USER is reported as HKEY_LOCAL_MACHINE.
    const char* rootName = root == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
    UniqueKey key;
    // Opens the key if it already exists, otherwise creates it.
    LONG status = RegCreateKeyExW(root, KEY, 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(), nullptr);
    if (status != ERROR_SUCCESS)
        return ::testing::AssertionFailure()
               << "RegCreateKeyExW of the options key under " << rootName << " failed with error " << status;
    status = RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size);
    if (status != ERROR_SUCCESS)
        return ::testing::AssertionFailure()
               << "RegSetValueExW of " << name << " under " << rootName << " failed with error " << status;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WriteOptionDword(HKEY root, LPCWSTR name, DWORD value) {
    return WriteOptionValue(root, name, REG_DWORD, &value, sizeof value);
}

OptionsKeyContent ReadOptionsKey(HKEY root) {
    OptionsKeyContent stored;
    UniqueKey key;
    // A key that is missing or cannot be opened leaves keyExists false and every list empty.
    if (RegOpenKeyExW(root, KEY, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return stored;
    stored.keyExists = true;
    // Room for the longest name and data, so that no value, whatever its
    // type and size, ends the listing early.
    DWORD nameChars = 0, dataBytes = 0;
    RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &stored.subkeys, nullptr, nullptr, nullptr, &nameChars,
                     &dataBytes, nullptr, nullptr);
    std::vector<wchar_t> name(nameChars + 1);
    // Never smaller than a DWORD, even when the key holds no data at all.
    std::vector<BYTE> data(dataBytes > sizeof(DWORD) ? dataBytes : sizeof(DWORD));
    for (DWORD index = 0;; ++index) {
        // Both lengths are reset on every pass, because RegEnumValueW overwrites them with the
        // sizes it used.
        DWORD nameLength = static_cast<DWORD>(name.size()), type = 0, size = static_cast<DWORD>(data.size());
        // Stops at ERROR_NO_MORE_ITEMS or at any other error.
        if (RegEnumValueW(key.Get(), index, name.data(), &nameLength, nullptr, &type, data.data(), &size) !=
            ERROR_SUCCESS)
            break;
        const std::wstring valueName(name.data(), nameLength);
        // A REG_DWORD of any other size counts as wrong-typed. An example is one written with size
        // 2 through WriteOptionValue.
        if (type == REG_DWORD && size == sizeof(DWORD)) {
            DWORD value = 0;
            std::memcpy(&value, data.data(), sizeof value);
            stored.dwords[valueName] = value;
        } else {
            stored.wrongTyped.push_back(valueName);
        }
    }
    return stored;
}

VolatileParentKey::VolatileParentKey() {
    // The child goes first, because RegDeleteKeyW fails on a parent that still has it.
    RegDeleteKeyW(HKEY_CURRENT_USER, KEY);
    status_ = RegDeleteKeyW(HKEY_CURRENT_USER, PARENT_KEY);
    // A parent that was not there is fine. Any other failure is kept for Ready, and nothing is
    // created.
    if (status_ != ERROR_SUCCESS && status_ != ERROR_FILE_NOT_FOUND) {
        failedCall_ = "RegDeleteKeyW of the old parent key";
        return;
    }
    UniqueKey key;
    // REG_OPTION_VOLATILE keeps the parent in memory only. The key outlasts the handle, which
    // closes at the end of this scope.
    status_ = RegCreateKeyExW(HKEY_CURRENT_USER, PARENT_KEY, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              key.Put(), nullptr);
    if (status_ != ERROR_SUCCESS) failedCall_ = "RegCreateKeyExW of the volatile parent key";
}

::testing::AssertionResult VolatileParentKey::Ready() const {
    // failedCall_ stays null only when every step succeeded.
    if (!failedCall_) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failedCall_ << " failed with error " << status_;
}

// Runs even when the constructor failed. RegDeleteKeyW leaves the parent in place if a subkey
// still exists under it.
VolatileParentKey::~VolatileParentKey() { RegDeleteKeyW(HKEY_CURRENT_USER, PARENT_KEY); }
