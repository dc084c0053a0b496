// The plug-in's name, version and width, as the host, the version line and
// the error messages show them.
#pragma once

constexpr const wchar_t* PLUGIN_NAME = L"Skylatch";
constexpr int PLUGIN_MAJOR = 1;
constexpr int PLUGIN_MINOR = 4;
constexpr int PLUGIN_BUILD = 2;

// The width this build is for, as the version line and the file name show it.
#ifdef _WIN64
constexpr const wchar_t* PLUGIN_ARCH = L"x64";
constexpr const wchar_t* PLUGIN_DLL_NAME = L"Skylatch-x64.dll";
#else
constexpr const wchar_t* PLUGIN_ARCH = L"x86";
constexpr const wchar_t* PLUGIN_DLL_NAME = L"Skylatch-x86.dll";
#endif
