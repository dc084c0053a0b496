// skyhost's plug-in loader: the plug-in is loaded, asked for its record,
// initialized and shut down as the command processor does it, and its
// commands and variables are kept for the script.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "frame/pure/unique.h"

// skyhost's exit codes; the loader gives three of them.
enum ExitCode {
    EXIT_DONE = 0,
    EXIT_REFUSED = 1,
    EXIT_USAGE = 2,
    EXIT_NOT_LOADED = 3,
    EXIT_PLUGIN_FAULT = 4,
    EXIT_SCRIPT_ERROR = 5
};

// The record GetPluginInfo returns: eleven 32-bit fields.
struct PluginInfoRecord {
    LPCWSTR Name;
    LPCWSTR Author;
    LPCWSTR Email;
    LPCWSTR WebPage;
    LPCWSTR Description;
    LPWSTR Functions;
    int MajorVersion;
    int MinorVersion;
    int Build;
    void* Reserved1;
    void* Reserved2;
};

using InfoFunction = PluginInfoRecord*(__stdcall*)();
using InitializeFunction = int(__stdcall*)();
using ShutdownFunction = int(__stdcall*)(int);
using CommandFunction = int(__stdcall*)(LPWSTR);
using HelpFunction = int(__stdcall*)(LPWSTR);
using UsageFunction = int(__stdcall*)(LPWSTR, LPWSTR);

struct PluginCommand {
    std::wstring name;
    CommandFunction function;
};

// The plug-in while it is loaded; empty before and after.
struct LoadedPlugin {
    UniqueModule module;
    std::wstring name;
    ShutdownFunction shutdown = nullptr;
    HelpFunction help = nullptr;
    UsageFunction usage = nullptr;
    std::vector<PluginCommand> commands;
    std::vector<std::wstring> variables;
};

extern LoadedPlugin Plugin;

// LoadLibrary, GetPluginInfo, InitializePlugin; then the variables are
// registered. Returns an exit code when the plug-in is not kept.
int LoadPlugin(const std::wstring& path);

// Unregisters the variables, calls ShutdownPlugin and unloads the module;
// nothing when no plug-in is loaded.
void UnloadPlugin();
