/*
 * Loads a plug-in DLL by its full path and turns a failed load into a message that names the
 * cause: missing file, folder, wrong bit width, not a program file or a missing dependency. Once
 * the module is loaded it is guarded, and each call into its exports (GetPluginInfo,
 * InitializePlugin, ShutdownPlugin) runs under a PluginCall, so a fault names that export. After a
 * successful InitializePlugin, the record's function list is split into commands and '_'
 * variables, and the variables are registered with the host. All of this state lives in the global
 * Plugin, which UnloadPlugin takes apart in reverse order and resets to empty.
 */
#include "skyhost/loader.h"

#include "skyhost/edge.h"
#include "skyhost/guard.h"
#include "skyhost/script.h"
#include "takecmd/hostkit.h"
#include "takecmd/system_message.h"
#include "takecmd/utf8.h"

LoadedPlugin Plugin;

namespace {

// Looks the name up in the module now held by Plugin and casts the address through void* to F. A
// name the DLL does not export gives null, which callers test before calling.
template <typename F>
F Export(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Plugin.module.Get(), name)));
}

// The names of Functions: the command names and the variables ('_' first).
void ReadFunctionList(LPCWSTR list) {
    // A null list is read as an empty one, so a record without Functions gives no commands and no
    // variables.
    for (const std::wstring& name : FunctionNames(list ? list : L"")) {
        FARPROC function = GetProcAddress(Plugin.module.Get(), Narrow(name).c_str());
        // A listed name the DLL does not export is reported and skipped; the names after it are
        // still read.
        if (!function) {
            Err(L"the plug-in lists \"" + name + L"\" but does not export it\r\n");
            continue;
        }
        // Names beginning with '_' are only collected here; LoadPlugin registers them once the
        // whole list is read.
        if (name[0] == L'_') {
            Plugin.variables.push_back(name);
        } else {
            Plugin.commands.push_back({name, reinterpret_cast<CommandFunction>(reinterpret_cast<void*>(function))});
        }
    }
}

// ImageWidth of a file's first bytes; 0 when it cannot be read.
int FileImageWidth(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    unsigned char head[4096];
    DWORD read = 0;
    // A failed read gives 0, which LoadPlugin treats as an unknown width and passes over.
    return ReadFile(file.Get(), head, sizeof head, &read, nullptr) ? ImageWidth(head, read) : 0;
}

// Whether the file begins as every Windows program file does ("MZ").
bool StartsWithProgramHeader(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    char header[2] = {};
    DWORD read = 0;
    // A file shorter than two bytes gives false, as does any failed read.
    return ReadFile(file.Get(), header, 2, &read, nullptr) && read == 2 && header[0] == 'M' && header[1] == 'Z';
}

}  // namespace

int LoadPlugin(const std::wstring& path) {
    wchar_t full[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    // GetFullPathNameW returns 0 on failure, or the needed size when the buffer of MAX_PATH * 4
    // (1040) characters is too small; in either case the path is used as given.
    std::wstring target = length > 0 && length < MAX_PATH * 4 ? std::wstring(full, length) : path;
    Plugin.module.Reset(LoadLibraryW(target.c_str()));
    if (!Plugin.module) {
        // Taken at once: the file checks below make API calls that can overwrite the last error.
        const DWORD error = GetLastError();
        // A DLL of the other width gets plain words instead of "Bad EXE format",
        // a missing file instead of "Module not found".
        const int width = FileImageWidth(target);
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            Err(L"cannot load " + target + L": the file does not exist\r\n");
        else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            Err(L"cannot load " + target + L": it is a folder, not a DLL\r\n");
        else if (width != 0 && width != static_cast<int>(sizeof(void*) * 8))
            Err(OtherWidthMessage(target, width));
        else if (error == ERROR_BAD_EXE_FORMAT)
            Err(L"cannot load " + target +
                (StartsWithProgramHeader(target) ? L": it is a Windows program file that cannot be loaded as a DLL "
                                                   L"here (damaged, or for another machine)\r\n"
                                                 : L": it is not a DLL (the file is not a Windows program file)\r\n"));
        else if (error == ERROR_MOD_NOT_FOUND)
            Err(L"cannot load " + target + L": a DLL that it needs was not found (" + SystemMessage(error, target) +
                L")\r\n");
        else
            Err(L"cannot load " + target + L": " + SystemMessage(error, target) + L"\r\n");
        return EXIT_NOT_LOADED;
    }
    // From here on an exception raised in the plug-in ends skyhost with a report.
    GuardPlugin(Plugin.module.Get(), EXIT_PLUGIN_FAULT);
    auto getInfo = Export<InfoFunction>("GetPluginInfo");
    auto initialize = Export<InitializeFunction>("InitializePlugin");
    Plugin.shutdown = Export<ShutdownFunction>("ShutdownPlugin");
    PluginInfoRecord* info = nullptr;
    if (getInfo) {
        PluginCall call(L"GetPluginInfo");
        info = getInfo();
    }
    // The checks run in call order: a missing GetPluginInfo is named first, then an empty record,
    // then a missing InitializePlugin.
    if (!info || !initialize) {
        Err(target + L" is not a TCC plug-in: " +
            (!getInfo ? L"it has no GetPluginInfo"
             : !info  ? L"GetPluginInfo gave nothing"
                      : L"it has no InitializePlugin") +
            L"\r\n");
        // The guard is dropped before the module is freed, the same order UnloadPlugin keeps.
        UnguardPlugin();
        Plugin.module.Reset();
        return EXIT_NOT_LOADED;
    }
    // This name is the one later messages use, such as the refusal below.
    Plugin.name = info->Name ? info->Name : L"the plug-in";
    Plugin.help = Export<HelpFunction>("Help");
    Plugin.usage = Export<UsageFunction>("Usage");

    int result = 0;
    {
        PluginCall call(L"InitializePlugin");
        result = initialize();
    }
    // Any nonzero result is a refusal. ShutdownPlugin is still called, with 0, when the DLL
    // exports it.
    if (result != 0) {
        Err(Plugin.name + L" refused to load (InitializePlugin returned " + std::to_wstring(result) +
            L"); it is unloaded\r\n");
        // Whatever the refused load took is the plug-in's to give back.
        if (Plugin.shutdown) {
            PluginCall call(L"ShutdownPlugin");
            Plugin.shutdown(0);
        }
        UnguardPlugin();
        Plugin.module.Reset();
        return EXIT_REFUSED;
    }
    ReadFunctionList(info->Functions);
    // Each variable's address is looked up again by name. ReadFunctionList kept only names that
    // resolved, so none is null here.
    for (const std::wstring& name : Plugin.variables)
        HostRegisterVariable(name.c_str(), reinterpret_cast<HostVariableFunction>(reinterpret_cast<void*>(
                                               GetProcAddress(Plugin.module.Get(), Narrow(name).c_str()))));
    return EXIT_DONE;
}

void UnloadPlugin() {
    if (!Plugin.module) return;
    for (const std::wstring& name : Plugin.variables) HostRegisterVariable(name.c_str(), nullptr);
    if (Plugin.shutdown) {
        PluginCall call(L"ShutdownPlugin");
        Plugin.shutdown(0);
    }
    DestroyStagedPopups();
    UnguardPlugin();
    // Replacing the whole record frees the module and clears the name, the exports, the commands
    // and the variables, so a later UnloadPlugin finds nothing to do.
    Plugin = LoadedPlugin();  // unloads the module
}
