#include "watch/early.h"

#include "frame/base/plugin_state.h"
#include "frame/pure/buffers.h"
#include "watch/pure/decisions.h"
#include "watch/pure/geometry.h"
#include "watch/popups.h"
#include "watch/timer.h"

// The module this code is linked into: the plug-in's DLL (or a test
// program), for the message-only window's class.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// The subclass's id beside its procedure; any fixed value does.
constexpr UINT_PTR SUBCLASS_ID = 0x534B;
// The message-only window's class and the message that asks it for the
// tick's new-popup part.
const wchar_t PASS_CLASS[] = L"Skylatch Early Placement";
constexpr UINT PASS_MESSAGE = WM_APP + 0x17;

// What the placement before the first show holds while it runs. The slots
// themselves are State.EarlySlots, which the tick reads.
struct EarlyRecord {
    HHOOK Hook;
    HMODULE Comctl32;  // a reference of our own (LoadLibraryW)
    bool SubclassSet;  // a subclass was set once: comctl32 then stays loaded
    SubclassFunctions Functions;
    HWND PassWindow;     // the message-only window of the raise
    HWND MessageParent;  // the parent of message-only windows, as the system hands it to the hook
    bool PassClassRegistered;
    bool PassPosted;  // a PASS_MESSAGE waits in the queue
};

EarlyRecord Early = {};

HINSTANCE ThisModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

template <typename Function>
Function Find(HMODULE module, const char* nameOrOrdinal) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, nameOrOrdinal)));
}

const char* Ordinal(WORD ordinal) { return reinterpret_cast<const char*>(static_cast<ULONG_PTR>(ordinal)); }

// comctl32's version from its DllGetVersion (DLLVERSIONINFO's first three
// fields); false when it has none.
bool ComctlVersion(HMODULE comctl32, DWORD* major, DWORD* minor) {
    struct VersionInfo {
        DWORD Size, Major, Minor, Build, Platform;
    };
    using DllGetVersionFunction = HRESULT(CALLBACK*)(VersionInfo*);
    const auto getVersion = Find<DllGetVersionFunction>(comctl32, "DllGetVersion");
    if (!getVersion) return false;
    VersionInfo info = {sizeof info, 0, 0, 0, 0};
    if (FAILED(getVersion(&info))) return false;
    *major = info.Major;
    *minor = info.Minor;
    return true;
}

bool Complete(const SubclassFunctions& f) { return f.Set && f.Remove && f.Def; }

// ---- the subclass ----

LRESULT CALLBACK EarlySubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);

// Takes the subclass off window and frees its slot: the popup is the tick's
// from now on, or gone.
void LetGo(HWND window) {
    Early.Functions.Remove(window, EarlySubclassProc, SUBCLASS_ID);
    ReleaseEarlySlot(State.EarlySlots, window);
}

// Asks for the tick's new-popup part once the thread is back in a message
// loop (any loop: a posted message is dispatched by modal loops as by the
// host's own). One request at a time; without the window the tick does it.
void RequestPass() {
    if (Early.PassPosted || !Early.PassWindow) return;
    Early.PassPosted = PostMessageW(Early.PassWindow, PASS_MESSAGE, 0, 0) != 0;
}

// The first WM_WINDOWPOSCHANGING that shows a followed popup: the window's
// own procedure first (it may still change the size), then the placement
// for the rectangle the popup is about to have goes into the WINDOWPOS. No
// window is moved, shown or activated here.
LRESULT OnPositionChanging(HWND window, WPARAM wParam, LPARAM lParam) {
    const int slot = FindEarlySlot(State.EarlySlots, window);
    if (slot == NO_POPUP_SLOT) {
        // Its slot is gone (a state reset): let the popup go.
        Early.Functions.Remove(window, EarlySubclassProc, SUBCLASS_ID);
        return Early.Functions.Def(window, WM_WINDOWPOSCHANGING, wParam, lParam);
    }
    // A call nested in its own first show passes through.
    if (State.EarlySlots[slot].Phase != EARLY_WAITING)
        return Early.Functions.Def(window, WM_WINDOWPOSCHANGING, wParam, lParam);
    // Visible already, shown some other way: the tick's, as a popup the hook
    // missed. So is one shown minimized or maximized.
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    if (IsWindowVisible(window) || (pos && (pos->flags & SWP_SHOWWINDOW) && (IsIconic(window) || IsZoomed(window)))) {
        LetGo(window);
        return Early.Functions.Def(window, WM_WINDOWPOSCHANGING, wParam, lParam);
    }
    if (!pos || !(pos->flags & SWP_SHOWWINDOW))
        return Early.Functions.Def(window, WM_WINDOWPOSCHANGING, wParam, lParam);

    State.EarlySlots[slot].Phase = EARLY_PLACING;
    const LRESULT result = Early.Functions.Def(window, WM_WINDOWPOSCHANGING, wParam, lParam);
    // The window's own procedure may have made or destroyed windows, this
    // one too: its slot is looked up again.
    const int placing = FindEarlySlot(State.EarlySlots, window);
    if (placing == NO_POPUP_SLOT || State.EarlySlots[placing].Phase != EARLY_PLACING) return result;
    RECT now = {};
    GetWindowRect(window, &now);
    POINT at;
    if (PlacementFor(window, RectAfter(*pos, now), &at)) MoveWindowPos(pos, at);
    State.EarlySlots[placing].Phase = EARLY_PLACED;
    Early.Functions.Remove(window, EarlySubclassProc, SUBCLASS_ID);
    RequestPass();
    return result;
}

LRESULT CALLBACK EarlySubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_WINDOWPOSCHANGING) return OnPositionChanging(window, wParam, lParam);
    // Destroyed before its first show.
    if (message == WM_NCDESTROY) LetGo(window);
    return Early.Functions.Def(window, message, wParam, lParam);
}

// ---- the hook ----

// Frees the slots of placed popups that are gone before the tick saw them.
void ReclaimGoneSlots() {
    for (EarlySlot& slot : State.EarlySlots)
        if (slot.Phase == EARLY_PLACED && !IsWindow(slot.Window)) slot = EarlySlot{nullptr, EARLY_FREE};
}

// A new top-level window of the host thread: followed until its first show
// when it is of a watched class and a slot is free.
void FollowNewWindow(HWND window) {
    wchar_t className[CLASS_CHARS];
    className[0] = L'\0';
    RealGetWindowClassW(window, className, CLASS_CHARS);
    if (!IsWatchedPopupClass(className)) return;
    int slot = TakeEarlySlot(State.EarlySlots, window);
    if (slot == NO_POPUP_SLOT) {
        ReclaimGoneSlots();
        slot = TakeEarlySlot(State.EarlySlots, window);
    }
    if (slot == NO_POPUP_SLOT) return;  // every slot is taken: the tick places it
    if (!Early.Functions.Set(window, EarlySubclassProc, SUBCLASS_ID, 0)) {
        State.EarlySlots[slot] = EarlySlot{nullptr, EARLY_FREE};
        return;
    }
    Early.SubclassSet = true;
}

// Passes every call on and returns what the next hook returns; lpcs is only
// read. A window whose creation the next hook refuses is not followed.
LRESULT CALLBACK EarlyHookProc(int code, WPARAM wParam, LPARAM lParam) {
    const LRESULT next = CallNextHookEx(nullptr, code, wParam, lParam);
    if (code == HCBT_CREATEWND && next == 0) {
        // Top-level: neither a child nor a message-only window (which is
        // never shown).
        const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        if (create && create->lpcs && !(create->lpcs->style & WS_CHILD)) {
            const HWND parent = create->lpcs->hwndParent;
            if (parent != HWND_MESSAGE && !(parent && parent == Early.MessageParent))
                FollowNewWindow(reinterpret_cast<HWND>(wParam));
        }
    }
    return next;
}

// ---- the raise right after the first show ----

// The tick's new-popup part, once (InspectNewPopups): closed popups are
// purged, which may schedule a restoration; the enumeration records, raises
// and places new popups; and a popup recorded here cancels a pending
// restoration. With the purge here too, a popup closed and another opened
// between two ticks still count as within one tick, and a popup recorded
// here and closed before the next tick still gives the focus back. The
// restoration itself, the console, the searches and the counters stay the
// tick's.
void RunPass() { InspectNewPopups(); }

LRESULT CALLBACK PassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == PASS_MESSAGE) {
        Early.PassPosted = false;
        RunPass();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void MakePassWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = PassWindowProc;
    windowClass.hInstance = ThisModule();
    windowClass.lpszClassName = PASS_CLASS;
    Early.PassClassRegistered = RegisterClassW(&windowClass) != 0;
    if (!Early.PassClassRegistered) return;
    Early.PassWindow = CreateWindowExW(0, PASS_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(), nullptr);
    // Wine hands the hook this window rather than HWND_MESSAGE.
    Early.MessageParent = Early.PassWindow ? GetAncestor(Early.PassWindow, GA_PARENT) : nullptr;
}

void DestroyPassWindow() {
    if (Early.PassWindow) DestroyWindow(Early.PassWindow);
    Early.PassWindow = nullptr;
    Early.MessageParent = nullptr;
    Early.PassPosted = false;
    if (Early.PassClassRegistered) UnregisterClassW(PASS_CLASS, ThisModule());
    Early.PassClassRegistered = false;
}

}  // namespace

bool LookUpSubclassFunctions(HMODULE comctl32, SubclassLookup how, SubclassFunctions* functions) {
    *functions = SubclassFunctions{};
    if (!comctl32) return false;
    SubclassFunctions found = {};
    if (how != SUBCLASS_BY_ORDINAL) {
        found.Set = Find<decltype(found.Set)>(comctl32, "SetWindowSubclass");
        found.Remove = Find<decltype(found.Remove)>(comctl32, "RemoveWindowSubclass");
        found.Def = Find<decltype(found.Def)>(comctl32, "DefSubclassProc");
    }
    if (!Complete(found) && how != SUBCLASS_BY_NAME) {
        // Before 5.80 these ordinals may be other functions or none.
        DWORD major = 0, minor = 0;
        if (!ComctlVersion(comctl32, &major, &minor) || !ExportsSubclassOrdinals(major, minor)) return false;
        found.Set = Find<decltype(found.Set)>(comctl32, Ordinal(410));
        found.Remove = Find<decltype(found.Remove)>(comctl32, Ordinal(412));
        found.Def = Find<decltype(found.Def)>(comctl32, Ordinal(413));
    }
    if (!Complete(found)) return false;
    *functions = found;
    return true;
}

bool EarlyPlacementWanted() {
    wchar_t value[ENVIRONMENT_CHARS];
    const DWORD length = GetEnvironmentVariableW(L"Skylatch_Early_Placement", value, ENVIRONMENT_CHARS);
    // Unset or empty; or too long to be "0".
    if (length == 0 || length >= ENVIRONMENT_CHARS) return true;
    return EarlyPlacementWanted(value);
}

bool StartEarlyPlacement() {
    if (Early.Hook) return true;
    // The comctl32 of the host's own activation context: version 6 when the
    // host's manifest asks for it, else 5.8x. No context of our own: a second
    // comctl32 beside the host's would keep a second list of subclasses on
    // the same windows.
    HMODULE comctl32 = LoadLibraryW(L"comctl32.dll");
    SubclassFunctions functions;
    if (!LookUpSubclassFunctions(comctl32, SUBCLASS_BY_NAME_OR_ORDINAL, &functions)) {
        if (comctl32) FreeLibrary(comctl32);
        return false;
    }
    for (EarlySlot& slot : State.EarlySlots) slot = EarlySlot{nullptr, EARLY_FREE};
    Early.Comctl32 = comctl32;
    Early.Functions = functions;
    Early.SubclassSet = false;
    // Made before the hook, which would otherwise see it made. Without it
    // the popups are still placed, and the tick raises them.
    MakePassWindow();
    Early.Hook = SetWindowsHookExW(WH_CBT, EarlyHookProc, nullptr, State.MainThreadId);
    if (!Early.Hook) {
        StopEarlyPlacement();
        return false;
    }
    return true;
}

void StopEarlyPlacement() {
    if (Early.Hook) UnhookWindowsHookEx(Early.Hook);
    Early.Hook = nullptr;
    // A popup open now keeps working and is never touched again.
    for (EarlySlot& slot : State.EarlySlots) {
        if ((slot.Phase == EARLY_WAITING || slot.Phase == EARLY_PLACING) && Early.Functions.Remove)
            Early.Functions.Remove(slot.Window, EarlySubclassProc, SUBCLASS_ID);
        slot = EarlySlot{nullptr, EARLY_FREE};
    }
    DestroyPassWindow();
    // A window that had the subclass may still run through comctl32's
    // subclass code (when it was subclassed again after us, comctl32 cannot
    // take its own procedure off): comctl32 then must stay.
    if (Early.Comctl32 && !Early.SubclassSet) FreeLibrary(Early.Comctl32);
    Early.Comctl32 = nullptr;
    Early.Functions = SubclassFunctions{};
}

bool EarlyPlacementRunning() { return Early.Hook != nullptr; }
