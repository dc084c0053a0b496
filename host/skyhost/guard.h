// What skyhost does when the plug-in raises an exception: it names the
// export it was calling (or the plug-in's timer procedure), the exception's
// code and name, and ends with its own exit code.
#pragma once

#include <windows.h>

// Faults inside module are the plug-in's from now on; exitCode is what
// skyhost ends with after reporting one. InstallCrashReport must have run.
void GuardPlugin(HMODULE module, int exitCode);
void UnguardPlugin();

// Whether address lies inside the guarded plug-in, or inside skyhost.
bool IsPluginAddress(const void* address);
bool IsOwnAddress(const void* address);

// While one lives, an exception is reported as raised in the named call
// ("InitializePlugin", a command's name, ...). Nested calls restore the
// outer name.
class PluginCall {
public:
    explicit PluginCall(const wchar_t* what);
    ~PluginCall();
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;

private:
    const wchar_t* previous_;
};
