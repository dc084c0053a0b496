// Loads the real plug-in DLL of this width (Skylatch-x86.dll or Skylatch-x64.dll) into a test program the way the host
// does: GetPluginInfo, then InitializePlugin; its variables are registered with the stand-in host so that
// ExpandVariables reaches them; ShutdownPlugin and FreeLibrary when it goes out of scope.
#pragma once

#include <windows.h>

#include <string>

#include "frame/core/plugin.h"
#include "frame/pure/unique.h"

class PluginModule {
public:
    // Loads the DLL from the test program's folder; Loaded() tells whether it
    // worked, LoadError() LoadLibrary's error when it did not.
    PluginModule();
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    bool Loaded() const { return static_cast<bool>(module_); }
    DWORD LoadError() const { return loadError_; }
    PluginInfo* Info();
    // InitializePlugin's result; afterwards the destructor calls ShutdownPlugin.
    int Initialize();

    // The plug-in's exports, looked up by their undecorated names.
    int Command(const std::wstring& arguments);  // skylatch
    std::wstring Variable(const char* name);     // _conemu, _console2, _tcmdtab, _terminal, _winterm
    int Help(const std::wstring& name);
    int Usage(const std::wstring& name, wchar_t* buffer);

    FARPROC Export(const char* name) const;

private:
    UniqueModule module_;
    DWORD loadError_ = 0;
    bool initialized_ = false;
};
