// The host's variables: its own facts, the plug-in's variables and the
// environment, and the expansion that reads them.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "frame/base/host_api.h"
#include "takecmd/expand.h"
#include "takecmd/hostkit.h"

namespace {
struct HostVariable {
    std::wstring name;
    std::wstring value;
};

struct PluginVariable {
    std::wstring name;
    HostVariableFunction function;
};

// What a fresh host reports about itself.
std::vector<HostVariable> HostVariables = {
    {L"_4ver", L"30.00"}, {L"_transient", L"0"},  {L"_pipe", L"0"}, {L"_batch", L"0"},
    {L"_batchname", L""}, {L"_batchline", L"-1"}, {L"?", L"0"},     {L"_?", L"0"},
};
std::vector<PluginVariable> PluginVariables;

bool FromPlugin(const std::wstring& name, std::wstring* value) {
    HostVariableFunction function = nullptr;
    for (const PluginVariable& variable : PluginVariables)
        if (SameName(variable.name, name)) function = variable.function;
    if (!function) return false;
    // Called outside the loop: the plug-in may run host functions that
    // change the variable lists (Command sets %?).
    std::vector<wchar_t> buffer(PLUGIN_VARIABLE_CHARS, L'\0');
    function(buffer.data());
    buffer.back() = L'\0';  // a value that filled the buffer ends here
    *value = buffer.data();
    return true;
}

bool FromHost(const std::wstring& name, std::wstring* value) {
    for (const HostVariable& variable : HostVariables) {
        if (!SameName(variable.name, name)) continue;
        *value = variable.value;
        return true;
    }
    return false;
}

bool FromEnvironment(const std::wstring& name, std::wstring* value) {
    if (name.find(L'=') != std::wstring::npos) return false;
    DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) return false;
    std::vector<wchar_t> buffer(size + 1, L'\0');
    DWORD length = GetEnvironmentVariableW(name.c_str(), buffer.data(), size + 1);
    if (length == 0 || length > size) return false;
    value->assign(buffer.data(), length);
    return true;
}

bool Lookup(const std::wstring& name, std::wstring* value) {
    return FromPlugin(name, value) || FromHost(name, value) || FromEnvironment(name, value);
}
}  // namespace

extern "C" {
void __cdecl HostSetVariable(LPCWSTR name, LPCWSTR value) {
    if (!name || !*name) return;
    for (auto it = HostVariables.begin(); it != HostVariables.end(); ++it) {
        if (!SameName(it->name, name)) continue;
        if (value)
            it->value = value;
        else
            HostVariables.erase(it);
        return;
    }
    if (value) HostVariables.push_back({name, value});
}

void __cdecl HostRegisterVariable(LPCWSTR name, HostVariableFunction function) {
    if (!name || !*name) return;
    for (auto it = PluginVariables.begin(); it != PluginVariables.end(); ++it) {
        if (!SameName(it->name, name)) continue;
        if (function)
            it->function = function;
        else
            PluginVariables.erase(it);
        return;
    }
    if (function) PluginVariables.push_back({name, function});
}

int __cdecl HostExpandVariables(LPWSTR buffer, int capacity) {
    if (!buffer || capacity < 1) return -1;
    bool cut = false;
    // Expanded into a copy first: the text is read from the same buffer.
    std::wstring result = ExpandText(buffer, static_cast<size_t>(capacity), Lookup, &cut);
    wmemcpy(buffer, result.c_str(), result.size() + 1);
    return cut ? 1 : 0;
}

int __stdcall ExpandVariables(LPWSTR buffer, int) { return HostExpandVariables(buffer, EXPAND_VARIABLES_CHARS); }
}
