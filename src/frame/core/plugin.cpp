#include "frame/core/plugin.h"

#include <climits>
#include <cwchar>

#include "detect/ancestry.h"
#include "detect/hosts.h"
#include "frame/base/error_report.h"
#include "frame/base/host_api.h"
#include "frame/base/host_text.h"
#include "frame/base/options.h"
#include "frame/base/plugin_state.h"
#include "frame/pure/buffers.h"
#include "watch/raise.h"
#include "watch/early.h"
#include "watch/timer.h"

namespace {

// The function list lives in writable storage, as the host expects.
wchar_t FunctionList[] = L"skylatch,_conemu,_console2,_tcmdtab,_terminal,_winterm";

PluginInfo Info;

}  // namespace

extern "C" PluginInfo* __stdcall GetPluginInfo() {
    Info.Name = PLUGIN_NAME;
    Info.Author = L"DIZevizer";
    Info.Email = L"skylatch@dizevizer.invalid";
    Info.WebPage = L"https://dizevizer.invalid/skylatch";
    Info.Description = L"Ensures that TCC\u2019s popup dialog boxes are visible.";
    Info.Functions = FunctionList;
    Info.MajorVersion = PLUGIN_MAJOR;
    Info.MinorVersion = PLUGIN_MINOR;
    Info.Build = PLUGIN_BUILD;
    return &Info;
}

unsigned GetHostVersion() {
    wchar_t buffer[EXPANSION_CHARS];
    ExpandText(buffer, EXPANSION_CHARS, L"%_4ver");
    return static_cast<unsigned>(wcstoul(buffer, nullptr, 10));
}

bool IsQuietStart() {
    wchar_t buffer[EXPANSION_CHARS];
    ExpandText(buffer, EXPANSION_CHARS, L"%[_transient]%[_pipe]");
    return wcscmp(buffer, L"00") != 0;
}

bool ProbeWindowsVersion() {
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    OSVERSIONINFOEXW& version = State.WindowsVersion;

    ZeroMemory(&version, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    if (HMODULE ntdll = GetModuleHandleW(L"NtDll.dll")) {
        auto rtlGetVersion =
            reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
        if (rtlGetVersion) {
            rtlGetVersion(&version);
            if (version.dwMajorVersion >= 6) return true;
        }
    }
    ZeroMemory(&version, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)) != 0;
}

namespace {

// The load's steps, in the order the load takes them.

// True when the host is neither a transient start, a pipe, nor asked for
// silence: only then are the loaded and refusal lines printed.
bool ShouldAnnounce() {
    wchar_t probe[EXPANSION_CHARS];
    ExpandText(probe, EXPANSION_CHARS, L"%[_transient]%[_pipe]%[noloadmsg]");
    return wcscmp(probe, L"00") == 0;
}

// False, with the refusal reported unless the start is quiet, for a host
// older than version 9.
bool HostIsRecentEnough() {
    if (GetHostVersion() >= 9) return true;
    if (!IsQuietStart()) ReportError(L"This plugin is for Take Command v9 or later!\r\nPlugin not loaded.\r\n");
    return false;
}

// The record's start for this thread: its id, the system's version, the
// ancestor list, no popups, the screen's rectangle.
void PrepareState() {
    State.MainThreadId = GetCurrentThreadId();
    ProbeWindowsVersion();
    BuildAncestorList(GetCurrentProcessId());
    for (HWND& slot : State.PopupList) slot = nullptr;
    RefreshVirtualScreen();
    State.ScreenRefreshCounter = 0;
}

// The console window and the terminal host that shows it: Console2 and
// Windows Terminal are always looked for, Take Command and ConEmu only when
// neither was found, ConEmu only when Take Command was not, and any other
// pseudo-console terminal only when all four found nothing. Windows
// Terminal and that last search share one reading of the desktop.
void FindHostWindows() {
    State.ConsoleWindow = GetConsoleWindow();
    State.ConsoleVisible = IsWindowVisible(State.ConsoleWindow);
    State.Console2Window = FindConsole2Window();
    PseudoConsoleDesktop desktop;
    ReadPseudoConsoleDesktop(GetConsoleWindow(), &desktop);
    State.WinTermWindow = WinTermWindowOn(desktop);
    if (!State.Console2Window && !State.WinTermWindow) {
        State.TakeCommandWindow = FindTakeCommandWindow();
        if (!State.TakeCommandWindow) State.ConEmuWindow = FindConEmuWindow();
        if (!State.TakeCommandWindow && !State.ConEmuWindow) State.TerminalWindow = TerminalWindowOn(desktop, nullptr);
    }
}

}  // namespace

bool ConsoleHostAccepted(bool announce) {
    if (State.Options.Console2Only == 0 || State.Console2Window || State.WinTermWindow || State.TerminalWindow)
        return true;
    if (announce) {
        Printf(L"%s: Neither Console2 nor Windows Terminal was detected.\r\n", PLUGIN_NAME);
        Printf(L"    Plugin not loaded.\r\n");
    }
    return false;
}

namespace {

// False, with the error reported, when the timer cannot be made.
bool StartWatchTimer(SetTimerFunction setTimer) {
    State.TimerId = setTimer(nullptr, 0, static_cast<UINT>(State.Options.TimerMS), WatchTimerProc);
    if (State.TimerId != 0) return true;
    ReportError(L"Error creating timer!  Plugin not loaded.\r\n");
    return false;
}

}  // namespace

void AlignWithHost() {
    if (State.Console2Window)
        AlignConsoleWindow(State.Console2Window);
    else if (State.WinTermWindow)
        AlignConsoleWindow(State.WinTermWindow);
    else if (State.TerminalWindow)
        AlignConsoleWindow(State.TerminalWindow);
}

LoadResult LoadPlugin(SetTimerFunction setTimer) {
    const bool announce = ShouldAnnounce();
    if (!HostIsRecentEnough()) return PLUGIN_REFUSED;
    PrepareState();
    LoadTableOption(OPTION_TIMER_MS, true);
    State.ScreenRefreshTicks = 3000 / State.Options.TimerMS;
    FindHostWindows();
    LoadTableOption(OPTION_CONSOLE2_ONLY, true);
    if (!ConsoleHostAccepted(announce)) return PLUGIN_REFUSED;
    LoadTableOption(OPTION_ALWAYS_CENTER, true);
    LoadTableOption(OPTION_RESTORE_FOCUS, true);
    if (!StartWatchTimer(setTimer)) return PLUGIN_REFUSED;
    // After the last refusal, so that a refused load leaves no hook behind.
    // Where it cannot run, the timer alone places the popups, silently.
    if (EarlyPlacementWanted()) StartEarlyPlacement();
    AlignWithHost();
    if (announce) Printf(L"%s v%d.%d.%d loaded.\r\n", PLUGIN_NAME, PLUGIN_MAJOR, PLUGIN_MINOR, PLUGIN_BUILD);
    return PLUGIN_LOADED;
}

extern "C" int __stdcall InitializePlugin() { return LoadPlugin(SetTimer); }

extern "C" int __stdcall ShutdownPlugin(int /*flag*/) {
    // Before the DLL goes: a subclass left on a popup would run code that is gone.
    StopEarlyPlacement();
    if (State.TimerId) {
        KillTimer(nullptr, State.TimerId);
        State.TimerId = 0;
    }
    FreeAncestorList();
    // A probe of a hung host window may still be answered into this
    // module's code: the module then stays in the process, and the record
    // starts afresh for a later load, as it would in a module loaded anew.
    if (KeepCodeForUnansweredProbes()) ResetPluginState();
    return PLUGIN_UNLOADED;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
