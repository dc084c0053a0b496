// Loads a plug-in DLL and compares the version it reports through
// GetPluginInfo with the FILEVERSION of its version resource:
//   version_check.exe PLUGIN.dll
// Prints both; exits 0 when they agree, 1 when they differ, 2 when either
// cannot be read.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "frame/core/plugin.h"
#include "frame/pure/unique.h"

namespace {

// Fills parts with the four 16-bit fields of the fixed file version, high word of the most
// significant half first. Returns false, with parts unchanged, when the file has no version block
// or the root query fails.
bool ResourceVersion(const wchar_t* path, unsigned (&parts)[4]) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) return false;
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(path, 0, size, data.data())) return false;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The length check keeps the code from reading the version words out of a root value shorter
    // than VS_FIXEDFILEINFO.
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed)
        return false;
    parts[0] = HIWORD(fixed->dwFileVersionMS);
    parts[1] = LOWORD(fixed->dwFileVersionMS);
    parts[2] = HIWORD(fixed->dwFileVersionLS);
    parts[3] = LOWORD(fixed->dwFileVersionLS);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: version_check PLUGIN.dll\n");
        return 2;
    }
    unsigned resource[4] = {};
    if (!ResourceVersion(argv[1], resource)) {
        std::fprintf(stderr, "version_check: no version resource in %ls (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    // The version resource is read from the file before the DLL is loaded, so a file without one
    // exits with 2 and is never loaded.
    const UniqueModule plugin(LoadLibraryW(argv[1]));
    if (!plugin) {
        std::fprintf(stderr, "version_check: cannot load %ls (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    using GetPluginInfoFunction = PluginInfo*(__stdcall*)();
    // The cast passes through void* to turn the FARPROC into the plug-in's function type.
    auto getInfo =
        reinterpret_cast<GetPluginInfoFunction>(reinterpret_cast<void*>(GetProcAddress(plugin.Get(), "GetPluginInfo")));
    // A missing GetPluginInfo export and a null PluginInfo both end in exit code 2.
    const PluginInfo* info = getInfo ? getInfo() : nullptr;
    if (!info) {
        std::fprintf(stderr, "version_check: %ls gives no PluginInfo\n", argv[1]);
        return 2;
    }
    const int reported[3] = {info->MajorVersion, info->MinorVersion, info->Build};
    std::printf("version resource %u.%u.%u.%u, GetPluginInfo %d.%d.%d\n", resource[0], resource[1], resource[2],
                resource[3], reported[0], reported[1], reported[2]);
    const bool same = static_cast<int>(resource[0]) == reported[0] && static_cast<int>(resource[1]) == reported[1] &&
                      static_cast<int>(resource[2]) == reported[2] && resource[3] == 0;
    return same ? 0 : 1;
}
