// Keeps tests that read or write the options key from seeing each other's values.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Deletes the options key under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE when
// made and again when it goes out of scope.
class ScopedOptionsKeys {
public:
    ScopedOptionsKeys();
    ~ScopedOptionsKeys();
    ScopedOptionsKeys(const ScopedOptionsKeys&) = delete;
    ScopedOptionsKeys& operator=(const ScopedOptionsKeys&) = delete;
};

// Writes a raw value under root's options key (creating the key); a failure
// names the call that failed and its error.
::testing::AssertionResult WriteOptionValue(HKEY root, LPCWSTR name, DWORD type, const void* data, DWORD size);
::testing::AssertionResult WriteOptionDword(HKEY root, LPCWSTR name, DWORD value);

// What is stored under root's options key, read back for a test's checks.
struct OptionsKeyContent {
    bool keyExists = false;
    std::map<std::wstring, DWORD> dwords;  // each REG_DWORD value of four bytes, by name
    std::vector<std::wstring> wrongTyped;  // the names of the other values, in the registry's order
    DWORD subkeys = 0;
};
OptionsKeyContent ReadOptionsKey(HKEY root);

// While it exists, the options key's parent under HKEY_CURRENT_USER is a
// volatile key, which refuses a non-volatile child: a save of the options
// then fails for real. The parent is deleted again at the end.
class VolatileParentKey {
public:
    VolatileParentKey();
    ~VolatileParentKey();
    VolatileParentKey(const VolatileParentKey&) = delete;
    VolatileParentKey& operator=(const VolatileParentKey&) = delete;
    // Whether the parent was made volatile; a failure says which call failed.
    ::testing::AssertionResult Ready() const;

private:
    const char* failedCall_ = nullptr;
    LONG status_ = ERROR_SUCCESS;
};
