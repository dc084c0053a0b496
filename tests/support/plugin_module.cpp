/*
 * Drives the plug-in DLL from a test. The constructor loads it from the program folder and
 * registers each variable export with the host kit. Initialize calls GetPluginInfo and then
 * InitializePlugin. The destructor calls ShutdownPlugin, but only once Initialize has run, and
 * then takes the variables back out. Each call helper looks up an export by name, casts it to that
 * export's own signature, and passes it NUL-terminated text.
 */
#include "support/plugin_module.h"

#include <vector>

#include "support/child_process.h"
#include "takecmd/hostkit.h"
#include "frame/core/plugin.h"

namespace {
using InfoFunction = PluginInfo*(__stdcall*)();
using IntFunction = int(__stdcall*)();
using FlagFunction = int(__stdcall*)(int);
using TextFunction = int(__stdcall*)(LPWSTR);
using UsageFunction = int(__stdcall*)(LPWSTR, LPWSTR);

// The variable exports. They are registered on load, unregistered on destruction, and read through
// Variable.
const char* const VARIABLES[] = {"_conemu", "_console2", "_tcmdtab", "_terminal", "_winterm"};

// GetProcAddress gives one function type for all; each export has its own.
template <typename F>
F As(FARPROC function) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(function));
}

// Widens byte by byte, which is enough for the ASCII names in VARIABLES.
std::wstring Widen(const char* text) { return std::wstring(text, text + strlen(text)); }
}  // namespace

PluginModule::PluginModule() {
    // A full path, so the DLL built beside the test program is the one loaded.
    module_.Reset(LoadLibraryW((ProgramFolder() + PLUGIN_DLL_NAME).c_str()));
    if (!module_) {
        // Read at once, before any later call can replace the thread's last error.
        loadError_ = GetLastError();
        return;
    }
    // Runs only when the load succeeded, so the host kit never receives exports of a module that
    // is not there.
    for (const char* name : VARIABLES)
        HostRegisterVariable(Widen(name).c_str(), As<HostVariableFunction>(Export(name)));
}

PluginModule::~PluginModule() {
    if (!module_) return;
    // ShutdownPlugin is called with 0 and only after Initialize; a module that was merely loaded
    // is left without it.
    if (initialized_) As<FlagFunction>(Export("ShutdownPlugin"))(0);
    // Registering null for each name removes the plug-in's functions from the host kit before the
    // module handle is released.
    for (const char* name : VARIABLES) HostRegisterVariable(Widen(name).c_str(), nullptr);
}

FARPROC PluginModule::Export(const char* name) const { return module_ ? GetProcAddress(module_.Get(), name) : nullptr; }

PluginInfo* PluginModule::Info() { return As<InfoFunction>(Export("GetPluginInfo"))(); }

int PluginModule::Initialize() {
    // GetPluginInfo goes first, in the order the host uses; its result is not kept.
    Info();
    int result = As<IntFunction>(Export("InitializePlugin"))();
    // Set whatever InitializePlugin returned, so the destructor calls ShutdownPlugin in every
    // case.
    initialized_ = true;
    return result;
}

int PluginModule::Command(const std::wstring& arguments) {
    // A writable copy with its NUL, since the export takes a non-const LPWSTR.
    std::vector<wchar_t> text(arguments.begin(), arguments.end());
    text.push_back(L'\0');
    return As<TextFunction>(Export("skylatch"))(text.data());
}

std::wstring PluginModule::Variable(const char* name) {
    // The export writes into a zeroed buffer of 8192 wide characters. The text up to the first NUL
    // is what is returned.
    std::vector<wchar_t> buffer(8192, L'\0');
    As<TextFunction>(Export(name))(buffer.data());
    return buffer.data();
}

int PluginModule::Help(const std::wstring& name) {
    std::vector<wchar_t> text(name.begin(), name.end());
    text.push_back(L'\0');
    return As<TextFunction>(Export("Help"))(text.data());
}

int PluginModule::Usage(const std::wstring& name, wchar_t* buffer) {
    std::vector<wchar_t> text(name.begin(), name.end());
    text.push_back(L'\0');
    return As<UsageFunction>(Export("Usage"))(text.data(), buffer);
}
