// What the host reads about the plug-in: PluginInfo and the version resource.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "frame/core/plugin.h"
#include "support/capture.h"
#include "support/win32_checks.h"

namespace {

// The host reads the record by these offsets: eleven fields in order, each
// at its natural alignment for the width.
TEST(PluginInfo, LayoutOfElevenFieldsForTheWidth) {
#ifdef _WIN64
    // Six 8-byte pointers, three 32-bit numbers, 4 bytes of padding, two
    // reserved pointers.
    const size_t size = 80, functions = 40, major = 48, minor = 52, build = 56, reserved1 = 64, reserved2 = 72;
#else
    // Eleven 32-bit fields.
    const size_t size = 44, functions = 20, major = 24, minor = 28, build = 32, reserved1 = 36, reserved2 = 40;
#endif
    // On 64-bit, Build at 56 ends at 60, so 4 padding bytes bring Reserved1 to its 8-byte
    // alignment at 64. On 32-bit, eleven 4-byte fields give 44.
    EXPECT_EQ(size, sizeof(PluginInfo));
    EXPECT_EQ(0u, offsetof(PluginInfo, Name));
    // Author follows Name directly, one pointer width in.
    EXPECT_EQ(sizeof(void*), offsetof(PluginInfo, Author));
    EXPECT_EQ(functions, offsetof(PluginInfo, Functions));
    EXPECT_EQ(major, offsetof(PluginInfo, MajorVersion));
    EXPECT_EQ(minor, offsetof(PluginInfo, MinorVersion));
    EXPECT_EQ(build, offsetof(PluginInfo, Build));
    EXPECT_EQ(reserved1, offsetof(PluginInfo, Reserved1));
    EXPECT_EQ(reserved2, offsetof(PluginInfo, Reserved2));
}

TEST(PluginInfo, ContentsAndStableAcrossCalls) {
    // Two calls return the same pointer, and the memcmp against a copy made between them shows the
    // record is not rebuilt or changed by a call.
    PluginInfo* first = GetPluginInfo();
    PluginInfo copy = *first;
    PluginInfo* second = GetPluginInfo();
    EXPECT_EQ(first, second);
    EXPECT_EQ(0, memcmp(&copy, second, sizeof copy));

    EXPECT_STREQ(L"Skylatch", second->Name);
    EXPECT_STREQ(L"Ensures that TCC\u2019s popup dialog boxes are visible.", second->Description);
    EXPECT_STREQ(L"skylatch,_conemu,_console2,_tcmdtab,_terminal,_winterm", second->Functions);
    // Version 1.4.2 matches the loaded message and the version resource checked below.
    EXPECT_EQ(1, second->MajorVersion);
    EXPECT_EQ(4, second->MinorVersion);
    EXPECT_EQ(2, second->Build);
    EXPECT_EQ(nullptr, second->Reserved1);
    EXPECT_EQ(nullptr, second->Reserved2);
    const struct {
        const char* name;
        LPCWSTR text;
    } contacts[] = {{"Author", second->Author}, {"Email", second->Email}, {"WebPage", second->WebPage}};
    for (const auto& contact : contacts) {
        SCOPED_TRACE(contact.name);
        ASSERT_NE(nullptr, contact.text);
        EXPECT_STRNE(L"", contact.text);
    }

    // The list sits in writable storage.
    MEMORY_BASIC_INFORMATION memory = {};
    // VirtualQuery reports the protection of the page holding the function list. Either read-write
    // or copy-on-write passes.
    ASSERT_NE(0u, VirtualQuery(second->Functions, &memory, sizeof memory)) << "error " << GetLastError();
    EXPECT_TRUE(memory.Protect & (PAGE_READWRITE | PAGE_WRITECOPY))
        << "protection 0x" << std::hex << memory.Protect << ", wanted PAGE_READWRITE (0x" << PAGE_READWRITE
        << ") or PAGE_WRITECOPY (0x" << PAGE_WRITECOPY << ")";
}

// Builds the DLL path from the running executable's folder, up to and including its last slash or
// backslash, plus PLUGIN_DLL_NAME. With no separator, npos + 1 is 0 and only the name remains.
std::wstring DllPath() {
    wchar_t path[MAX_PATH];
    std::wstring folder(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + PLUGIN_DLL_NAME;
}

TEST(VersionResource, FixedPartAndStrings) {
    std::wstring dll = DllPath();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(dll.c_str(), &ignored);
    ASSERT_NE(0u, size) << "GetFileVersionInfoSizeW failed with error " << GetLastError();
    std::vector<BYTE> data(size);
    ASSERT_TRUE(Win32Ok(GetFileVersionInfoW(dll.c_str(), 0, size, data.data())));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length))
        << "the version resource has no fixed part";
    // MAKELONG puts its second argument in the high word: MS is 1 then 4, LS is 2 then 0, giving
    // 1.4.2.0.
    EXPECT_EQ(MAKELONG(4, 1), fixed->dwFileVersionMS);
    EXPECT_EQ(MAKELONG(0, 2), fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
    EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
    EXPECT_EQ(static_cast<DWORD>(VOS_NT_WINDOWS32), fixed->dwFileOS);
    EXPECT_EQ(static_cast<DWORD>(VFT_DLL), fixed->dwFileType);

    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } strings[] = {
        {L"FileDescription", L"Skylatch plugin for Take Command"},
        {L"FileVersion", L"1.4.2.0"},
        {L"InternalName", L"Skylatch"},
        {L"OriginalFilename", sizeof(void*) == 8 ? L"Skylatch-x64.dll" : L"Skylatch-x86.dll"},
        {L"ProductName", L"Skylatch plugin"},
        {L"ProductVersion", sizeof(void*) == 8 ? L"1.4.2.0  (x64)" : L"1.4.2.0  (x86)"},
    };
    for (const auto& s : strings) {
        // Each string is looked up in the 040904B0 block; the file name and product version differ
        // by pointer width.
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + s.name;
        wchar_t* value = nullptr;
        ASSERT_TRUE(VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
            << "no string " << Narrow(query);
        EXPECT_STREQ(s.value, value);
    }
    wchar_t* build = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\Build", reinterpret_cast<void**>(&build), &length))
        << "no Build string";
    // Only the Build string's length is checked, since its text changes with each build.
    EXPECT_GT(wcslen(build), 10u) << "build date and time: \"" << Narrow(build) << "\"";
}

}  // namespace
