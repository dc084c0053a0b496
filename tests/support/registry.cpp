#include "support/registry.h"
#include "frame/unique.h"

namespace {
constexpr const wchar_t* PARENT_KEY = L"Software\\DIZevizer";
constexpr const wchar_t* KEY = L"Software\\DIZevizer\\Skylatch";

void DeleteKeys() {
    RegDeleteKeyW(HKEY_CURRENT_USER, KEY);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, KEY);
}
}  // namespace

ScopedOptionsKeys::ScopedOptionsKeys() { DeleteKeys(); }
ScopedOptionsKeys::~ScopedOptionsKeys() { DeleteKeys(); }

bool WriteOptionValue(HKEY root, LPCWSTR name, DWORD type, const void* data, DWORD size) {
    UniqueKey key;
    if (RegCreateKeyExW(root, KEY, 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(), nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

bool WriteOptionDword(HKEY root, LPCWSTR name, DWORD value) {
    return WriteOptionValue(root, name, REG_DWORD, &value, sizeof value);
}

VolatileParentKey::VolatileParentKey() {
    RegDeleteKeyW(HKEY_CURRENT_USER, KEY);
    LONG status = RegDeleteKeyW(HKEY_CURRENT_USER, PARENT_KEY);
    ready_ = status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    UniqueKey key;
    ready_ = ready_ && RegCreateKeyExW(HKEY_CURRENT_USER, PARENT_KEY, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                       nullptr, key.Put(), nullptr) == ERROR_SUCCESS;
}

VolatileParentKey::~VolatileParentKey() { RegDeleteKeyW(HKEY_CURRENT_USER, PARENT_KEY); }
