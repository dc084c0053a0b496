// Popups staged on the host's main thread: real top-level windows of the
// classes the command processor's own popups have, for the plug-in to find.
#include <windows.h>

#include <string>
#include <vector>

#include "skyhost/edge.h"
#include "skyhost/script.h"
#include "takecmd/system_message.h"

namespace {
struct StagedPopup {
    int number;
    HWND window;
    std::wstring className;
    RECT created;
};

std::vector<StagedPopup> Popups;
int LastNumber = 0;

const wchar_t DIALOG_CLASS[] = L"#32770";
const wchar_t LIST_CLASS[] = L"TakeCommandListBox";

bool SameText(const std::wstring& a, const wchar_t* b) { return lstrcmpiW(a.c_str(), b) == 0; }

// Registers a plain window class once; an existing class (the system's, or
// one registered before) is used as it is.
bool EnsureClass(const std::wstring& name) {
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (GetClassInfoExW(instance, name.c_str(), &existing) || GetClassInfoExW(nullptr, name.c_str(), &existing))
        return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name.c_str();
    return RegisterClassExW(&wc) != 0;
}

void AddChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int width,
              int height) {
    RECT client;
    GetClientRect(parent, &client);
    if (width <= 0) width = client.right - x + width;
    if (height <= 0) height = client.bottom - y + height;
    CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent, nullptr,
                    GetModuleHandleW(nullptr), nullptr);
}

const StagedPopup* Find(int number) {
    for (const StagedPopup& popup : Popups)
        if (popup.number == number) return &popup;
    return nullptr;
}
}  // namespace

bool CreateStagedPopup(const PopupRequest& request) {
    const bool dialog = SameText(request.kind, L"dialog") || SameText(request.kind, DIALOG_CLASS);
    const bool list = SameText(request.kind, L"list") || SameText(request.kind, LIST_CLASS);
    const std::wstring className = dialog ? DIALOG_CLASS : list ? LIST_CLASS : request.kind;
    if (!dialog && !EnsureClass(className)) {
        ScriptErr(L"popup: cannot register the window class \"" + className + L"\": " + SystemMessage(GetLastError()) +
                  L"\r\n");
        return false;
    }
    const int number = LastNumber + 1;
    const std::wstring title = request.title.empty() ? L"Popup " + std::to_wstring(number) : request.title;
    HWND window = CreateWindowExW(dialog ? WS_EX_DLGMODALFRAME : 0, className.c_str(), title.c_str(),
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, request.x, request.y, request.width,
                                  request.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        ScriptErr(L"popup: cannot create a window of class \"" + className + L"\": " + SystemMessage(GetLastError()) +
                  L"\r\n");
        return false;
    }
    LastNumber = number;
    // Something to see in a screenshot: a list of folders, as in the
    // command processor's directory history; a dialog's title and buttons.
    if (list) {
        AddChild(window, L"LISTBOX", L"", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0, 0, 0);
        HWND box = GetWindow(window, GW_CHILD);
        const wchar_t* items[] = {L"C:\\Projects", L"C:\\Projects\\web", L"D:\\Builds\\nightly"};
        for (const wchar_t* item : items) SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendMessageW(box, LB_SETCURSEL, 0, 0);
    } else {
        AddChild(window, L"STATIC", title.c_str(), SS_CENTER, 8, 16, -8, -48);  // room for a wrapped label
        RECT client;
        GetClientRect(window, &client);
        AddChild(window, L"BUTTON", L"OK", BS_DEFPUSHBUTTON, client.right - 176, client.bottom - 36, 80, 26);
        AddChild(window, L"BUTTON", L"Cancel", BS_PUSHBUTTON, client.right - 88, client.bottom - 36, 80, 26);
    }
    // Where it was made: a plug-in may have placed it before its first
    // show, which came inside CreateWindowExW (WS_VISIBLE).
    StagedPopup popup = {
        number, window, className, {request.x, request.y, request.x + request.width, request.y + request.height}};
    Popups.push_back(popup);
    const RECT& r = popup.created;
    Out(L"popup " + std::to_wstring(number) + L" " + className + L" at " +
        FormatRect(r.left, r.top, r.right, r.bottom) + L"\r\n");
    return true;
}

void ListStagedPopups() {
    if (Popups.empty()) {
        Out(L"no popups\r\n");
        return;
    }
    for (const StagedPopup& popup : Popups) {
        const RECT& c = popup.created;
        std::wstring line = L"popup " + std::to_wstring(popup.number) + L" " + popup.className + L": created at " +
                            FormatRect(c.left, c.top, c.right, c.bottom);
        RECT now;
        if (IsWindow(popup.window) && GetWindowRect(popup.window, &now))
            line += L", now at " + FormatRect(now.left, now.top, now.right, now.bottom);
        else
            line += L", closed";
        Out(line + L"\r\n");
    }
}

bool CloseStagedPopup(int number) {
    const StagedPopup* popup = Find(number);
    if (!popup) {
        ScriptErr(L"close: there is no popup " + std::to_wstring(number) + L"\r\n");
        return false;
    }
    if (IsWindow(popup->window)) DestroyWindow(popup->window);
    Out(L"popup " + std::to_wstring(number) + L" closed\r\n");
    return true;
}

namespace {
BOOL CALLBACK CollectVisible(HWND window, LPARAM list) {
    if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}
}  // namespace

bool LowerStagedPopup(int number) {
    const StagedPopup* popup = Find(number);
    if (!popup || !IsWindow(popup->window)) {
        ScriptErr(L"lower: there is no popup " + std::to_wstring(number) + L"\r\n");
        return false;
    }
    constexpr UINT KEEP = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(popup->window, HWND_BOTTOM, 0, 0, 0, 0, KEEP);
    // Wine's X11 driver never moves a window down in the X server's stacking
    // order, only up: the windows now above the popup are raised again, the
    // lowest first, one after the other, which leaves the order as it is on
    // Windows. A window of another thread that does not answer within
    // 200 ms is left where it is.
    std::vector<HWND> above;  // top first
    EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&above));
    for (auto window = above.rbegin(); window != above.rend(); ++window) {
        if (*window == popup->window) continue;
        DWORD_PTR result = 0;
        if (GetWindowThreadProcessId(*window, nullptr) != GetCurrentThreadId() &&
            !SendMessageTimeoutW(*window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200, &result))
            continue;
        SetWindowPos(*window, HWND_TOP, 0, 0, 0, 0, KEEP);
    }
    Out(L"popup " + std::to_wstring(number) + L" put behind the other windows\r\n");
    return true;
}

void DestroyStagedPopups() {
    for (const StagedPopup& popup : Popups)
        if (IsWindow(popup.window)) DestroyWindow(popup.window);
    Popups.clear();
}

bool IsStagedPopup(HWND window) {
    for (const StagedPopup& popup : Popups)
        if (popup.window == window) return true;
    return false;
}
