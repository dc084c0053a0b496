// The real plug-in loaded the way the host loads it, with the placement
// before the first show: every kind of popup the host's thread opens is
// first shown where the tick would put it, stays there, and is the
// foreground window right after; unloading with popups open, a refused load
// and Skylatch_Early_Placement=0 leave no hook behind.
//
// Where a popup is first shown is recorded by this test's own hooks on its
// thread: the rectangle its show asks for (WM_WINDOWPOSCHANGING as the
// window's procedures are about to get it) and the one it has at its first
// WM_WINDOWPOSCHANGED with SWP_SHOWWINDOW. Where the tick would put it is
// worked out here from the first, with the placement arithmetic of
// watch/pure/geometry.h over the host window (this process's console window).
//
// Where Wine hands windows to a window manager (the test prefixes exempt
// this program: scripts/wine-env.sh), a dialog closed with IDCANCEL is
// hidden at once but destroyed about 2 s later: the checks that wait for a
// closed popup allow for that.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/own_console.h"
#include "support/plugin_module.h"
#include "support/pump.h"
#include "support/work_area.h"
#include "test_windows.h"
#include "watch/pure/geometry.h"

namespace {

constexpr int AWAY = 3000;  // far off the one 1920x1080 monitor of the test display
constexpr DWORD WAIT_MS = 3000;
constexpr int FAST_TIMER_MS = 20;    // a few ticks pass quickly
constexpr int SLOW_TIMER_MS = 1000;  // a raise within 100 ms is not the tick's
constexpr double RAISE_GOAL_MS = 100;

double NowMs() {
    static const double perMs = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / perMs;
}

// ---- first shows, as this thread's own hooks see them ----

struct FirstShow {
    HWND Window;
    RECT Asked;           // what the first show asked for, before any window procedure
    RECT Shown;           // the window's rectangle once shown
    double ShownMs;       // when it was shown (NowMs)
    bool Done;            // WM_WINDOWPOSCHANGED has come
    double ForegroundMs;  // when it was first seen as the foreground window (0: not yet)
};

std::vector<FirstShow> Shows;
HHOOK BeforeHook = nullptr;
HHOOK AfterHook = nullptr;

bool IsWatchedTopLevel(HWND window) {
    if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) return false;
    wchar_t name[64] = {};
    RealGetWindowClassW(window, name, 64);
    return wcscmp(name, L"#32770") == 0 || wcscmp(name, L"TakeCommandListBox") == 0;
}

FirstShow* ShowOf(HWND window) {
    for (FirstShow& show : Shows)
        if (show.Window == window) return &show;
    return nullptr;
}

// Notes when a shown popup has become the foreground window: looked at on
// every message the thread's procedures get, so that it is seen within the
// messages of the call that made it so, whichever loop the thread is in.
void NoteForeground() {
    HWND foreground = nullptr;
    for (FirstShow& show : Shows) {
        if (show.ForegroundMs != 0) continue;
        if (!foreground) foreground = GetForegroundWindow();
        if (show.Window == foreground) show.ForegroundMs = NowMs();
    }
}

LRESULT CALLBACK BeforeProcedures(int code, WPARAM wParam, LPARAM lParam) {
    NoteForeground();
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_WINDOWPOSCHANGING) {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(call->lParam);
        if ((pos->flags & SWP_SHOWWINDOW) && !IsWindowVisible(call->hwnd) && !ShowOf(call->hwnd) &&
            IsWatchedTopLevel(call->hwnd))
            Shows.push_back(FirstShow{call->hwnd, RectAfter(*pos, WindowRectOf(call->hwnd)), {}, 0, false, 0});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK AfterProcedures(int code, WPARAM wParam, LPARAM lParam) {
    NoteForeground();
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_WINDOWPOSCHANGED) {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(call->lParam);
        FirstShow* show = ShowOf(call->hwnd);
        if ((pos->flags & SWP_SHOWWINDOW) && show && !show->Done) {
            show->Shown = WindowRectOf(call->hwnd);
            show->ShownMs = NowMs();
            show->Done = true;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

POINT Corner(const RECT& rect) { return POINT{rect.left, rect.top}; }

// ---- the kinds of popup ----

enum class Kind {
    DialogBox,         // DialogBoxIndirectParamW, placed by its template
    DialogBoxCentred,  // the same with DS_CENTER
    MessageBox,        // MessageBoxW
    OpenFile,          // GetOpenFileNameW
    ListNoActivate,    // a "TakeCommandListBox" window shown with SW_SHOWNOACTIVATE
    ListShow,          // ... with SW_SHOW
    ListVisible,       // ... made with WS_VISIBLE
    ListSetWindowPos,  // ... shown by SetWindowPos(SWP_SHOWWINDOW | SWP_NOACTIVATE), no move, no size
};

std::string KindName(Kind kind) {
    switch (kind) {
        case Kind::DialogBox:
            return "DialogBox";
        case Kind::DialogBoxCentred:
            return "DialogBoxWithDsCenter";
        case Kind::MessageBox:
            return "MessageBoxW";
        case Kind::OpenFile:
            return "GetOpenFileNameW";
        case Kind::ListNoActivate:
            return "ListShownNoActivate";
        case Kind::ListShow:
            return "ListShown";
        case Kind::ListVisible:
            return "ListMadeVisible";
        case Kind::ListSetWindowPos:
            return "ListShownBySetWindowPos";
    }
    return "?";
}

bool IsModal(Kind kind) {
    return kind == Kind::DialogBox || kind == Kind::DialogBoxCentred || kind == Kind::MessageBox ||
           kind == Kind::OpenFile;
}

// A dialog template with no controls, at x, y (dialog units: 3000 is far
// off every screen), optionally DS_CENTER.
struct Template {
    DLGTEMPLATE Header;
    WORD Menu, Class, Title;
};

INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// What runs while a modal popup is open: the test's thread timer, which its
// modal loop dispatches like the plug-in's messages, waits for the popup's
// first show, hands it to the check and closes it.
struct ModalRun {
    Kind What;
    size_t ShowsBefore;
    std::function<void(HWND)> WhileOpen;
    bool Ran;
};
ModalRun* Running = nullptr;

void CALLBACK DriveModal(HWND, UINT, UINT_PTR id, DWORD) {
    if (!Running || Running->Ran) return;
    HWND popup = nullptr;
    for (size_t i = Running->ShowsBefore; i < Shows.size() && !popup; ++i) {
        wchar_t name[16] = {};
        RealGetWindowClassW(Shows[i].Window, name, 16);
        if (Shows[i].Done && wcscmp(name, L"#32770") == 0) popup = Shows[i].Window;
    }
    if (!popup) return;
    KillTimer(nullptr, id);
    Running->Ran = true;
    Running->WhileOpen(popup);
    if (Running->What == Kind::OpenFile || Running->What == Kind::MessageBox)
        PostMessageW(popup, WM_COMMAND, Running->What == Kind::OpenFile ? IDCANCEL : IDOK, 0);
    else
        EndDialog(popup, IDCANCEL);
}

// Opens a popup of kind (off-screen where its creator picks the place),
// hands it to whileOpen once it has been shown, and closes it.
void WithPopupOpen(Kind kind, const std::function<void(HWND)>& whileOpen) {
    if (IsModal(kind)) {
        ModalRun run = {kind, Shows.size(), whileOpen, false};
        Running = &run;
        const UINT_PTR timer = SetTimer(nullptr, 0, 10, DriveModal);
        switch (kind) {
            case Kind::DialogBox:
            case Kind::DialogBoxCentred: {
                Template dialog = {};
                dialog.Header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                                      (kind == Kind::DialogBoxCentred ? DS_CENTER : 0);
                dialog.Header.x = AWAY;
                dialog.Header.y = AWAY;
                dialog.Header.cx = 200;
                dialog.Header.cy = 100;
                DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialog.Header, nullptr, PlainDialog, 0);
                break;
            }
            case Kind::MessageBox:
                MessageBoxW(nullptr, L"A message box of the host's thread.", L"early placement", MB_OK);
                break;
            case Kind::OpenFile: {
                wchar_t file[MAX_PATH] = {};
                OPENFILENAMEW open = {};
                open.lStructSize = sizeof open;
                open.lpstrFile = file;
                open.nMaxFile = MAX_PATH;
                open.lpstrInitialDir = L"C:\\";
                open.Flags = OFN_EXPLORER;
                GetOpenFileNameW(&open);
                break;
            }
            default:
                break;
        }
        KillTimer(nullptr, timer);
        Running = nullptr;
        EXPECT_TRUE(run.Ran) << KindName(kind) << " closed before it was shown";
        return;
    }
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | (kind == Kind::ListVisible ? WS_VISIBLE : 0);
    HWND popup = CreateWindowExW(0, L"TakeCommandListBox", L"list", style, AWAY, AWAY, 300, 200, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, popup);
    if (kind == Kind::ListNoActivate) ShowWindow(popup, SW_SHOWNOACTIVATE);
    if (kind == Kind::ListShow) ShowWindow(popup, SW_SHOW);
    if (kind == Kind::ListSetWindowPos)
        SetWindowPos(popup, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    whileOpen(popup);
    DestroyWindow(popup);
}

// ---- the fixture ----

class EarlyFixture {
protected:
    EarlyFixture() {
        BeforeHook = SetWindowsHookExW(WH_CALLWNDPROC, BeforeProcedures, nullptr, GetCurrentThreadId());
        AfterHook = SetWindowsHookExW(WH_CALLWNDPROCRET, AfterProcedures, nullptr, GetCurrentThreadId());
    }
    ~EarlyFixture() {
        plugin_.reset();
        UnhookWindowsHookEx(BeforeHook);
        UnhookWindowsHookEx(AfterHook);
        Shows.clear();
        for (const wchar_t* name : {L"Skylatch_Early_Placement", L"Skylatch_Console2_Only"})
            SetEnvironmentVariableW(name, nullptr);
    }

    // Loads the plug-in afresh.
    void Load(const wchar_t* alwaysCenter, int timerMs, const wchar_t* early = nullptr) {
        plugin_.reset();
        wchar_t timer[16];
        wsprintfW(timer, L"%d", timerMs);
        SetEnvironmentVariableW(L"Skylatch_Early_Placement", early);
        SetEnvironmentVariableW(L"Skylatch_Timer", timer);
        SetEnvironmentVariableW(L"Skylatch_Console2_Only", L"0");
        SetEnvironmentVariableW(L"Skylatch_Always_Center", alwaysCenter);
        SetEnvironmentVariableW(L"Skylatch_Restore_Focus", L"1");
        SetEnvironmentVariableW(L"noloadmsg", L"1");
        plugin_.reset(new PluginModule);
        ASSERT_TRUE(plugin_->Loaded()) << "LoadLibrary failed with error " << plugin_->LoadError();
        ASSERT_EQ(0, plugin_->Initialize());
    }

    // This process's console window at (100,100): the host window.
    void MakeConsole() {
        ASSERT_TRUE(MakeOwnConsole());
        console_ = GetConsoleWindow();
        SetWindowPos(console_, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(PumpUntil(
            [&] {
                return IsWindowVisible(console_) && IsAt(console_, POINT{100, 100});
            },
            WAIT_MS))
            << "wanted the console window visible at (100,100), it is " << DescribeWindow(console_);
    }

    // Where the tick puts a popup that stands at rect, by AlwaysCenter
    // mode, over the console window: beside it (2); centred over it (1, or
    // when the client area reaches outside the virtual screen).
    POINT TickPlacement(const wchar_t* mode, HWND popup, const RECT& rect) const {
        const RECT host = WindowRectOf(console_);
        const RECT work = WorkAreaOf(MonitorFromWindow(console_, MONITOR_DEFAULTTOPRIMARY));
        RECT placed = rect;
        POINT beside;
        if (wcscmp(mode, L"2") == 0 && BesidePosition(host, work, RectWidth(placed), RectHeight(placed), &beside))
            placed = MovedTo(placed, beside);
        WINDOWINFO info = {};
        info.cbSize = sizeof info;
        GetWindowInfo(popup, &info);
        const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        const ScreenRect screen = {left, top, width, height, left + width, top + height};
        if (wcscmp(mode, L"1") == 0 || ReachesOutside(ClientRectAt(info.rcWindow, info.rcClient, placed), screen))
            placed = MovedTo(placed, CenteredPosition(host, RectWidth(placed), RectHeight(placed)));
        return Corner(placed);
    }

    // The first show of popup, or a failure naming what was recorded.
    ::testing::AssertionResult Shown(HWND popup, FirstShow* out) const {
        const FirstShow* show = ShowOf(popup);
        if (show && show->Done) {
            *out = *show;
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "no first show recorded for " << DescribeWindow(popup) << " (" << Shows.size() << " recorded)";
    }

    std::unique_ptr<PluginModule> plugin_;
    HWND bystander_ = MakeWindow(L"Static", 1500, 50, 300, 200);
    HWND console_ = nullptr;
};

class EarlyKinds : public EarlyFixture, public testing::TestWithParam<Kind> {};

// For each AlwaysCenter value: the first shown corner is the one the tick's
// geometry gives for the rectangle the show asked for, and a few ticks later
// it is still the popup's corner.
TEST_P(EarlyKinds, FirstShownWhereTheTickWouldPutItAndLeftThere) {
    ScopedWindowClass listBox(L"TakeCommandListBox");
    ASSERT_TRUE(listBox.Registered());
    ASSERT_NO_FATAL_FAILURE(MakeConsole());
    for (const wchar_t* mode : {L"1", L"2", L"-1", L"0"}) {
        SCOPED_TRACE(testing::Message() << "AlwaysCenter " << testing::PrintToString(std::wstring(mode)));
        ASSERT_NO_FATAL_FAILURE(Load(mode, FAST_TIMER_MS));
        WithPopupOpen(GetParam(), [&](HWND popup) {
            FirstShow show;
            ASSERT_TRUE(Shown(popup, &show));
            const POINT wanted = TickPlacement(mode, popup, show.Asked);
            EXPECT_EQ(wanted, Corner(show.Shown)) << "asked for " << show.Asked << ", first shown at " << show.Shown;
            // Centred always: every kind here asks for another place first.
            if (wcscmp(mode, L"1") == 0) {
                EXPECT_NE(Corner(show.Asked), wanted) << "nothing to place";
            }
            PumpFor(6 * FAST_TIMER_MS);
            EXPECT_TRUE(StaysAt(popup, Corner(show.Shown)));
            // The bystander takes the foreground back before the popup
            // closes, so each AlwaysCenter value starts from the same state.
            MakeForeground(bystander_);
        });
    }
}

// With TimerMS 1000 the popup is the foreground window within 100 ms of its
// first show; the focus comes back to the host window after it closes.
TEST_P(EarlyKinds, RaisedRightAfterItsFirstShowAndTheFocusComesBack) {
    ScopedWindowClass listBox(L"TakeCommandListBox");
    ASSERT_TRUE(listBox.Registered());
    ASSERT_NO_FATAL_FAILURE(MakeConsole());
    ASSERT_NO_FATAL_FAILURE(Load(L"1", SLOW_TIMER_MS));
    ASSERT_TRUE(MakeForeground(bystander_));
    WithPopupOpen(GetParam(), [&](HWND popup) {
        FirstShow show;
        ASSERT_TRUE(Shown(popup, &show));
        // A popup shown with activation is in front from its show on (it
        // is activated inside the show, before its WM_WINDOWPOSCHANGED).
        const bool activatedAtShow = show.ForegroundMs != 0 && show.ForegroundMs <= show.ShownMs;
        PumpUntil([&] { return GetForegroundWindow() == popup; }, static_cast<DWORD>(RAISE_GOAL_MS + 50));
        EXPECT_EQ(popup, GetForegroundWindow()) << ForegroundText();
        ASSERT_TRUE(Shown(popup, &show));
        ASSERT_NE(0, show.ForegroundMs) << "never seen as the foreground window";
        const double after = show.ForegroundMs - show.ShownMs;
        EXPECT_LE(after, RAISE_GOAL_MS) << "the foreground came " << after << " ms after the first show"
                                        << (activatedAtShow ? " (activated by its own show)" : "");
        ASSERT_TRUE(MakeForeground(bystander_));
    });
    // Closed (and, for those closed with IDCANCEL, destroyed about 2 s
    // later under Wine): the tick after the one that sees it gone raises
    // the host window.
    EXPECT_TRUE(BecomesForeground(console_, 5000 + 3 * SLOW_TIMER_MS));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EarlyKinds,
                         testing::Values(Kind::DialogBox, Kind::DialogBoxCentred, Kind::MessageBox, Kind::OpenFile,
                                         Kind::ListNoActivate, Kind::ListShow, Kind::ListVisible,
                                         Kind::ListSetWindowPos),
                         [](const testing::TestParamInfo<Kind>& info) { return KindName(info.param); });

class Early : public EarlyFixture, public testing::Test {};

// A list popup that, the first time it is shown, opens a second one from
// its WM_SHOWWINDOW. Only the first one opens another.
HWND Inner = nullptr;
bool Opened = false;
LRESULT CALLBACK OpensAnotherWhenShown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SHOWWINDOW && wParam && !Opened) {
        Opened = true;
        Inner = CreateWindowExW(0, L"TakeCommandListBox", L"inner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, AWAY + 500,
                                AWAY, 200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Both popups placed; then every one of the 32 slots can be had (none was
// lost), and a popup made while all are taken is left to the tick, which
// places it as before.
TEST_F(Early, APopupOpenedWhileAnotherIsFirstShownIsPlacedTooAndNoSlotIsLost) {
    ScopedWindowClass listBox(L"TakeCommandListBox", OpensAnotherWhenShown);
    ASSERT_TRUE(listBox.Registered());
    ASSERT_NO_FATAL_FAILURE(MakeConsole());
    ASSERT_NO_FATAL_FAILURE(Load(L"1", SLOW_TIMER_MS));
    const RECT host = WindowRectOf(console_);
    HWND outer = MakeWindow(L"TakeCommandListBox", AWAY, AWAY, 300, 200, false);
    ShowWindow(outer, SW_SHOWNOACTIVATE);
    ASSERT_NE(nullptr, Inner);
    for (HWND popup : {outer, Inner}) {
        FirstShow show;
        ASSERT_TRUE(Shown(popup, &show));
        EXPECT_EQ(CenteredPosition(host, RectWidth(show.Asked), RectHeight(show.Asked)), Corner(show.Shown))
            << DescribeWindow(popup);
    }
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == outer || GetForegroundWindow() == Inner; }, 500))
        << ForegroundText();
    PumpFor(50);

    std::vector<HWND> popups;
    for (int i = 0; i < 33; ++i) popups.push_back(MakeDialog(AWAY, AWAY, 200, 100, false));
    for (HWND popup : popups) ShowWindow(popup, SW_SHOWNOACTIVATE);
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CenteredPosition(host, 200, 100), TopLeftOf(popups[i]));
    }
    EXPECT_EQ((POINT{AWAY, AWAY}), TopLeftOf(popups[32])) << "the 33rd is the tick's";
    EXPECT_TRUE(BecomesAt(popups[32], CenteredPosition(host, 200, 100), 3 * SLOW_TIMER_MS));
}

// Unloaded with a popup shown and one not yet shown (still subclassed): the
// one shown afterwards is not placed, both keep working and close, and a
// popup opened after them is not placed either. Then the same with a modal
// dialog open, unloaded from inside its modal loop.
TEST_F(Early, UnloadedWithPopupsOpenTheyKeepWorkingAndNewOnesAreNotPlaced) {
    ASSERT_NO_FATAL_FAILURE(Load(L"1", FAST_TIMER_MS));
    HWND shown = MakeDialog(AWAY, AWAY);
    HWND waiting = MakeDialog(AWAY, AWAY, 300, 200, false);
    ASSERT_TRUE(BecomesForeground(shown, WAIT_MS));
    EXPECT_FALSE(IsAt(shown, POINT{AWAY, AWAY}));
    EXPECT_FALSE(HasItsClassProcedure(waiting));

    plugin_.reset();
    EXPECT_TRUE(HasItsClassProcedure(waiting));
    ShowWindow(waiting, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(IsShown(waiting));
    EXPECT_EQ((POINT{AWAY, AWAY}), TopLeftOf(waiting));
    MoveWindow(waiting, 60, 60, 300, 200, TRUE);
    SendMessageW(waiting, WM_NULL, 0, 0);
    SendMessageW(shown, WM_NULL, 0, 0);
    PumpFor(100);
    EXPECT_EQ((POINT{60, 60}), TopLeftOf(waiting));
    ASSERT_TRUE(MakeForeground(bystander_));
    DestroyWindow(waiting);
    DestroyWindow(shown);
    HWND later = MakeDialog(AWAY, AWAY);
    PumpFor(100);
    EXPECT_EQ((POINT{AWAY, AWAY}), TopLeftOf(later));
    EXPECT_TRUE(HasItsClassProcedure(later));

    // A modal dialog open, and a popup of its own not yet shown: unloaded by
    // a timer its modal loop dispatches.
    ASSERT_NO_FATAL_FAILURE(Load(L"1", FAST_TIMER_MS));
    WithPopupOpen(Kind::DialogBox, [&](HWND dialog) {
        EXPECT_FALSE(IsAt(dialog, POINT{AWAY, AWAY})) << DescribeWindow(dialog);
        HWND own = CreateWindowExW(0, L"#32770", L"own", WS_POPUP | WS_CAPTION, AWAY, AWAY, 200, 100, dialog, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        EXPECT_FALSE(HasItsClassProcedure(own));
        plugin_.reset();
        EXPECT_TRUE(HasItsClassProcedure(own));
        ShowWindow(own, SW_SHOWNOACTIVATE);
        EXPECT_EQ((POINT{AWAY, AWAY}), TopLeftOf(own));
        PumpFor(100);
        DestroyWindow(own);
    });
    const size_t before = Shows.size();
    WithPopupOpen(Kind::DialogBox, [&](HWND dialog) {
        FirstShow show;
        ASSERT_TRUE(Shown(dialog, &show));
        EXPECT_EQ(Corner(show.Asked), Corner(show.Shown)) << "not placed";
        PumpFor(100);
        EXPECT_TRUE(StaysAt(dialog, Corner(show.Asked)));
    });
    EXPECT_GT(Shows.size(), before);
}

// A load refused by Console2Only leaves no hook (and no timer): a popup
// made and shown afterwards is neither subclassed nor placed.
TEST_F(Early, ARefusedLoadLeavesNoHook) {
    SetEnvironmentVariableW(L"Skylatch_Console2_Only", L"1");
    SetEnvironmentVariableW(L"noloadmsg", L"1");
    plugin_.reset(new PluginModule);
    ASSERT_TRUE(plugin_->Loaded()) << "LoadLibrary failed with error " << plugin_->LoadError();
    ASSERT_EQ(-1, plugin_->Initialize());
    HWND popup = MakeDialog(AWAY, AWAY, 300, 200, false);
    EXPECT_TRUE(HasItsClassProcedure(popup));
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    FirstShow show;
    ASSERT_TRUE(Shown(popup, &show));
    EXPECT_EQ((POINT{AWAY, AWAY}), Corner(show.Shown));
    PumpFor(300);
    EXPECT_TRUE(StaysAt(popup, POINT{AWAY, AWAY}));

    plugin_.reset();  // ShutdownPlugin after the refusal, and the unload
    HWND after = MakeDialog(AWAY, AWAY);
    SendMessageW(after, WM_NULL, 0, 0);
    EXPECT_TRUE(HasItsClassProcedure(after));
}

// Skylatch_Early_Placement=0: no subclass, the popup first shown where its
// creator put it and placed by the tick, as before. Any other value, words
// included, leaves the placement before the first show on.
TEST_F(Early, OnlyEarlyPlacementZeroTurnsItOff) {
    ASSERT_NO_FATAL_FAILURE(Load(L"1", FAST_TIMER_MS, L"0"));
    HWND popup = MakeDialog(AWAY, AWAY, 300, 200, false);
    EXPECT_TRUE(HasItsClassProcedure(popup));
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    FirstShow show;
    ASSERT_TRUE(Shown(popup, &show));
    EXPECT_EQ((POINT{AWAY, AWAY}), Corner(show.Shown));
    const RECT work = PrimaryWorkArea();
    EXPECT_TRUE(BecomesAt(popup, CenteredPosition(work, 300, 200)));

    for (const wchar_t* value : {L"1", L"00", L" 0", L"no", L"NO", L""}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(value)));
        ASSERT_NO_FATAL_FAILURE(Load(L"1", FAST_TIMER_MS, value));
        HWND placed = MakeDialog(AWAY, AWAY, 300, 200, false);
        EXPECT_FALSE(HasItsClassProcedure(placed));
        ShowWindow(placed, SW_SHOWNOACTIVATE);
        ASSERT_TRUE(Shown(placed, &show));
        EXPECT_EQ(CenteredPosition(work, 300, 200), Corner(show.Shown));
        ASSERT_TRUE(MakeForeground(bystander_));
        DestroyWindow(placed);
    }
}

}  // namespace
