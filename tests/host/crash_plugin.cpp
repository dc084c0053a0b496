// A TCC plug-in that raises an access violation wherever it is asked to,
// for skyhost's report of a plug-in's exception:
//   the command "crash"          faults at once
//   the command "timercrash"     starts a thread timer whose procedure faults
//   the variable "_crash"        faults when it is expanded
//   CRASH_PLUGIN_IN=NAME         faults in GetPluginInfo, InitializePlugin or
//                                ShutdownPlugin (an environment variable)
#include <windows.h>

namespace {
struct PluginInfo {
    LPCWSTR Name, Author, Email, WebPage, Description;
    LPWSTR Functions;
    int MajorVersion, MinorVersion, Build;
    void *Reserved1, *Reserved2;
};

wchar_t FunctionList[] = L"crash,timercrash,_crash";
PluginInfo Info = {
    L"CrashPlugin", L"Skylatch tests", L"", L"", L"Raises exceptions on request", FunctionList, 1, 0, 0, nullptr,
    nullptr};

int* volatile Nowhere = nullptr;

__attribute__((noinline)) int Fault() {
    *Nowhere = 1;
    return 0;
}

void FaultIfAskedIn(const wchar_t* name) {
    wchar_t wanted[64] = L"";
    if (GetEnvironmentVariableW(L"CRASH_PLUGIN_IN", wanted, 64) && !lstrcmpiW(wanted, name)) Fault();
}

void CALLBACK FaultingTimer(HWND, UINT, UINT_PTR, DWORD) { Fault(); }
}  // namespace

extern "C" {
__declspec(dllexport) PluginInfo* __stdcall GetPluginInfo() {
    FaultIfAskedIn(L"GetPluginInfo");
    return &Info;
}
__declspec(dllexport) int __stdcall InitializePlugin() {
    FaultIfAskedIn(L"InitializePlugin");
    return 0;
}
__declspec(dllexport) int __stdcall ShutdownPlugin(int) {
    FaultIfAskedIn(L"ShutdownPlugin");
    return 0;
}
__declspec(dllexport) int __stdcall crash(LPWSTR) { return Fault(); }
__declspec(dllexport) int __stdcall timercrash(LPWSTR) {
    SetTimer(nullptr, 0, 10, FaultingTimer);
    return 0;
}
__declspec(dllexport) int __stdcall _crash(LPWSTR) { return Fault(); }
}
