#include "skyhost/guard.h"

#include <cstdio>
#include <cstring>

#include "crash/crash_report.h"

namespace {
HMODULE Plugin = nullptr;
int FaultExitCode = 4;
// The call in progress and the thread that makes it: an exception on
// another thread (skyhost's input reader) is not blamed on that call.
const wchar_t* volatile CurrentCall = nullptr;
volatile DWORD CallThread = 0;

HMODULE ModuleOf(const void* address) {
    MEMORY_BASIC_INFORMATION info = {};
    if (!VirtualQuery(address, &info, sizeof info) || info.Type != MEM_IMAGE) return nullptr;
    return static_cast<HMODULE>(info.AllocationBase);
}

void OnCrash(const EXCEPTION_RECORD& record, bool unhandled) {
    if (!Plugin) return;
    const bool inPlugin = IsPluginAddress(record.ExceptionAddress);
    const wchar_t* call = CallThread == GetCurrentThreadId() ? CurrentCall : nullptr;
    // A first-chance exception elsewhere is left to its handlers; an
    // unhandled one outside any plug-in call is skyhost's own and ends the
    // process with its code.
    if (!inPlugin && (!unhandled || !call)) return;

    char what[320];
    if (call) {
        char narrow[240] = "?";
        WideCharToMultiByte(CP_UTF8, 0, call, -1, narrow, sizeof narrow, nullptr, nullptr);
        narrow[sizeof narrow - 1] = '\0';
        _snprintf(what, sizeof what, "in %s", narrow);
    } else {
        _snprintf(what, sizeof what, "outside any call from skyhost (a thread or window procedure of its own)");
    }
    what[sizeof what - 1] = '\0';
    const char* name = ExceptionName(record.ExceptionCode);
    char line[600];
    _snprintf(line, sizeof line, "skyhost: the plug-in raised exception 0x%08lX %s %s; skyhost ends (exit code %d)\r\n",
              static_cast<unsigned long>(record.ExceptionCode), name ? name : "(no name)", what, FaultExitCode);
    line[sizeof line - 1] = '\0';
    WriteCrashText(line);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(FaultExitCode));
}
}  // namespace

void GuardPlugin(HMODULE module, int exitCode) {
    Plugin = module;
    FaultExitCode = exitCode;
    WatchModuleForFaults(module);
    SetCrashHook(OnCrash);
}

void UnguardPlugin() {
    if (!Plugin) return;
    UnwatchModuleForFaults(Plugin);
    Plugin = nullptr;
}

bool IsPluginAddress(const void* address) { return Plugin && ModuleOf(address) == Plugin; }

bool IsOwnAddress(const void* address) { return ModuleOf(address) == GetModuleHandleW(nullptr); }

PluginCall::PluginCall(const wchar_t* what) : previous_(CurrentCall) {
    CallThread = GetCurrentThreadId();
    CurrentCall = what;
}

PluginCall::~PluginCall() { CurrentCall = previous_; }
