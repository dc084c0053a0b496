// The watch tick driven 20,000+ times over real windows of this thread that
// are created, shown, hidden, moved off-screen and destroyed at random
// (seeded), with the options changed between ticks through the command.
// After every tick the popup list and the two flags are checked against a
// model of the tick; the system settings that the raise changes for a moment
// are checked too. At the end the process's handle count and private memory
// are compared with a measurement taken after a warm-up.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "command/command.h"
#include "frame/base/plugin_state.h"
#include "support/capture.h"
#include "support/child_process.h"
#include "support/pump.h"
#include "support/system_settings.h"
#include "support/window_checks.h"
#include "takecmd/hostkit.h"
#include "watch/timer.h"
#include "frame/pure/unique.h"

namespace {

constexpr int TICKS = 20000;
constexpr int WARM_UP_TICKS = 1000;
constexpr int MAX_WINDOWS = 44;

// Wine's own noise, measured over this run on this machine: the kernel
// handle count (about 35) comes back to where it was exactly; committed
// private memory (about 9 MB) grows by a few pages with Wine's heap and X11
// caches (192 KB seen after the warm-up). A leak of one handle, one window or
// even 100 bytes per tick would show as 20,000 handles or 2 MB and more, so
// the allowances stay well apart from both.
constexpr long HANDLE_NOISE = 8;
constexpr long long MEMORY_NOISE = 2 * 1024 * 1024;

const wchar_t* const CLASSES[] = {L"#32770", L"TakeCommandListBox", L"#32770", L"TakeCommandListBox", L"#32770",
                                  L"Static", L"SoakOther"};

bool Watched(HWND window) {
    wchar_t name[64] = {};
    RealGetWindowClassW(window, name, 64);
    return lstrcmpW(name, L"#32770") == 0 || lstrcmpW(name, L"TakeCommandListBox") == 0;
}

void Tick() { WatchTimerProc(nullptr, WM_TIMER, 0, 0); }

int MinAnimate() {
    ANIMATIONINFO animation = {sizeof animation, 0};
    SystemParametersInfoW(SPI_GETANIMATION, sizeof animation, &animation, 0);
    return animation.iMinAnimate;
}

// Committed private memory, summed over the address space. (Wine reports 0
// for PrivateUsage, so the regions are added up here.)
long long PrivateBytes() {
    long long total = 0;
    const unsigned char* address = nullptr;
    MEMORY_BASIC_INFORMATION region;
    while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += static_cast<long long>(region.RegionSize);
        const unsigned char* next = static_cast<const unsigned char*>(region.BaseAddress) + region.RegionSize;
        if (next <= address) break;
        address = next;
    }
    return total;
}

// Open kernel handles, found by probing the handle values. (Wine answers 0
// to GetProcessHandleCount.)
long HandleCount() {
    long count = 0;
    for (UINT_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

BOOL CALLBACK CountWindow(HWND, LPARAM counter) {
    ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

int ThreadWindows() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

class Soak {
public:
    explicit Soak(unsigned seed) : random_(seed) {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        for (const wchar_t* name : {L"TakeCommandListBox", L"SoakOther"}) {
            windowClass.lpszClassName = name;
            RegisterClassExW(&windowClass);
        }
        host_ = CreateWindowExW(0, L"Static", L"soak host", WS_OVERLAPPEDWINDOW, 100, 100, 800, 600, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        ShowWindow(host_, SW_SHOWNOACTIVATE);
        ResetPluginState();
        State.MainThreadId = GetCurrentThreadId();
        RefreshVirtualScreen();
        State.ScreenRefreshTicks = 24;
        State.ConsoleWindow = host_;
        State.ConsoleVisible = IsWindowVisible(host_);
        HostSetVariable(L"_batch", L"0");
    }

    ~Soak() {
        for (HWND window : windows_) DestroyWindow(window);
        DestroyWindow(host_);
        DispatchPending();
        ResetPluginState();
    }

    // Runs ticks; stops at the first broken invariant.
    void Run(int ticks) {
        for (int i = 0; i < ticks && !testing::Test::HasFailure(); ++i) {
            Churn();
            DispatchPending();
            if (random_() % 10 == 0) ChangeOptions();
            if (random_() % 1500 == 0) State.Console2Window = State.Console2Window ? nullptr : host_;
            CheckedTick(i);
        }
    }

    void DestroyAll() {
        for (HWND window : windows_) DestroyWindow(window);
        windows_.clear();
        watched_.clear();
        DispatchPending();
        Tick();
        Tick();
        DispatchPending();
    }

    int maxPopupsAlive = 0;
    int fullListTicks = 0;
    int restorations = 0;
    int cancelled = 0;
    int reusedHandles = 0;
    int reusedSlots = 0;

private:
    unsigned Pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

    void Churn() {
        // Most ticks see one change, some none, some two.
        const unsigned roll0 = Pick(8);
        for (unsigned actions = roll0 < 3 ? 0 : roll0 < 7 ? 1 : 2; actions > 0; --actions) {
            // Phases of growth and shrinking, so that the list fills beyond
            // its 32 slots at times and empties at others.
            const bool growing = (phase_++ / 600) % 2 == 0;
            const unsigned roll = Pick(100);
            if (windows_.empty() || (roll < (growing ? 45u : 15u) && windows_.size() < MAX_WINDOWS)) {
                Create();
            } else if (roll < 65) {
                Destroy(Pick(static_cast<unsigned>(windows_.size())));
            } else {
                HWND window = windows_[Pick(static_cast<unsigned>(windows_.size()))];
                switch (Pick(4)) {
                    case 0:
                        ShowWindow(window, SW_SHOWNOACTIVATE);
                        break;
                    case 1:
                        ShowWindow(window, SW_HIDE);
                        break;
                    case 2:
                        SetWindowPos(window, nullptr, -4000 + static_cast<int>(Pick(8000)), -3000, 0, 0,
                                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                        break;
                    default:
                        SetWindowPos(window, nullptr, static_cast<int>(Pick(1500)), static_cast<int>(Pick(800)), 0, 0,
                                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                        break;
                }
            }
        }
    }

    void Create() {
        const wchar_t* className = CLASSES[Pick(7)];
        HWND window =
            CreateWindowExW(0, className, L"soak", WS_OVERLAPPED | WS_CAPTION, static_cast<int>(Pick(1500)),
                            static_cast<int>(Pick(800)), 120 + static_cast<int>(Pick(300)),
                            80 + static_cast<int>(Pick(200)), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, window) << "CreateWindowExW failed with error " << GetLastError();
        if (seenHandles_.count(window)) ++reusedHandles;
        if (seenSlots_.count(LOWORD(reinterpret_cast<UINT_PTR>(window)))) ++reusedSlots;
        seenHandles_.insert(window);
        seenSlots_.insert(LOWORD(reinterpret_cast<UINT_PTR>(window)));
        if (Pick(4) != 0) ShowWindow(window, SW_SHOWNOACTIVATE);
        windows_.push_back(window);
        if (Watched(window)) watched_.insert(window);
    }

    void Destroy(unsigned index) {
        DestroyWindow(windows_[index]);
        watched_.erase(windows_[index]);
        windows_[index] = windows_.back();
        windows_.pop_back();
    }

    void ChangeOptions() {
        static const wchar_t* const center[] = {L"/C:N", L"/C:A", L"/C:W", L"/c=y", L""};
        static const wchar_t* const focus[] = {L"/F:N", L"/F:A", L"/F:C", L"/f=0x1", L""};
        std::wstring line = std::wstring(center[Pick(5)]) + L" " + focus[Pick(5)];
        std::vector<wchar_t> text(line.begin(), line.end());
        text.push_back(L'\0');
        const HWND console2 = State.Console2Window;
        output_.Clear();
        ASSERT_EQ(0, skylatch(text.data())) << Narrow(line);
        ASSERT_EQ(console2, State.Console2Window);
    }

    // One tick with the model of its flags and list checked around it.
    void CheckedTick(int index) {
        SCOPED_TRACE(testing::Message() << "tick " << index);
        const PluginState before = State;
        int closed = 0, live = 0;
        std::set<HWND> recorded;
        for (HWND slot : before.PopupList) {
            if (!slot) continue;
            recorded.insert(slot);
            if (IsWindow(slot))
                ++live;
            else
                ++closed;
        }
        bool candidate = false;
        int popupsAlive = 0;
        for (HWND window : watched_) {
            ++popupsAlive;
            if (IsWindowVisible(window) && !recorded.count(window)) candidate = true;
        }
        maxPopupsAlive = std::max(maxPopupsAlive, popupsAlive);
        if (live == POPUP_SLOTS) ++fullListTicks;

        Tick();

        // The list: no duplicates, no destroyed window, live entries kept in
        // their slots, new entries only of visible watched windows.
        std::set<HWND> after;
        for (int slot = 0; slot < POPUP_SLOTS; ++slot) {
            HWND window = State.PopupList[slot];
            HWND old = before.PopupList[slot];
            if (before.FocusPending) {
                ASSERT_EQ(old, window) << "a restoring tick leaves the list alone";
                continue;
            }
            if (old && IsWindow(old)) {
                ASSERT_EQ(old, window) << "slot " << slot;
            }
            if (!window) continue;
            ASSERT_TRUE(IsWindow(window)) << "slot " << slot << " holds " << DescribeWindow(window);
            ASSERT_TRUE(after.insert(window).second) << "duplicate in slot " << slot << ": " << DescribeWindow(window);
            if (window != old) {
                ASSERT_EQ(1u, watched_.count(window))
                    << "slot " << slot << " took a window of a class not watched: " << DescribeWindow(window);
                ASSERT_TRUE(IsShown(window)) << "slot " << slot;
            }
        }

        // The flags.
        if (before.FocusPending) {
            ++restorations;
            ASSERT_EQ(0, State.FocusPending);
            ASSERT_EQ(before.NewPopupSeen, State.NewPopupSeen);
            ASSERT_EQ(before.ScreenRefreshCounter, State.ScreenRefreshCounter);
        } else {
            const bool newSeen = candidate && live < POPUP_SLOTS;
            ASSERT_EQ(newSeen ? 1 : 0, State.NewPopupSeen);
            const int restoreFocus = before.Options.RestoreFocus;
            bool scheduled = false;
            if (closed > 0 && restoreFocus != 0)
                scheduled = restoreFocus != 2 || before.WinTermWindow || before.Console2Window || before.TerminalWindow;
            if (scheduled && newSeen) ++cancelled;
            ASSERT_EQ(scheduled && !newSeen ? 1 : 0, State.FocusPending);
            ASSERT_EQ((before.ScreenRefreshCounter + 1) % before.ScreenRefreshTicks, State.ScreenRefreshCounter);
        }
        ASSERT_EQ(before.Options.AlwaysCenter, State.Options.AlwaysCenter);
        ASSERT_EQ(before.Options.RestoreFocus, State.Options.RestoreFocus);

        // The settings the raise changes for a moment are back.
        ASSERT_EQ(timeout_, ForegroundLockTimeout());
        ASSERT_EQ(animation_, MinAnimate());
    }

    std::mt19937 random_;
    HWND host_ = nullptr;
    std::vector<HWND> windows_;
    std::set<HWND> watched_;  // the windows of the two popup classes
    std::set<HWND> seenHandles_;
    std::set<WORD> seenSlots_;
    unsigned phase_ = 0;
    OutputCapture output_;
    DWORD timeout_ = ForegroundLockTimeout();
    int animation_ = MinAnimate();
};

void RunSoak() {
    const DWORD savedTimeout = ForegroundLockTimeout();
    SetForegroundLockTimeout(54321);
    {
        Soak soak(20261213);
        // Wine fills its caches (window classes, X11 resources, heap) in the
        // first ticks; the measurement starts after them.
        soak.Run(WARM_UP_TICKS);
        soak.DestroyAll();
        const long handles = HandleCount();
        const long long memory = PrivateBytes();
        const int windows = ThreadWindows();
        const ULONGLONG started = GetTickCount64();

        soak.Run(TICKS);
        soak.DestroyAll();

        const long handleDelta = HandleCount() - handles;
        EXPECT_EQ(windows, ThreadWindows());
        const long long memoryDelta = PrivateBytes() - memory;
        std::printf(
            "soak: %d ticks in %llu ms; popups alive at most %d, ticks with a full list %d, "
            "restorations %d, cancelled %d; handle values reused %d, handle slots reused %d; "
            "handles %ld %+ld, private bytes %lld %+lld\n",
            TICKS, GetTickCount64() - started, soak.maxPopupsAlive, soak.fullListTicks, soak.restorations,
            soak.cancelled, soak.reusedHandles, soak.reusedSlots, handles, handleDelta, memory, memoryDelta);
        EXPECT_GT(soak.maxPopupsAlive, POPUP_SLOTS);
        EXPECT_GT(soak.fullListTicks, 0);
        EXPECT_GT(soak.restorations, 0);
        EXPECT_GT(soak.reusedSlots, 0);
        EXPECT_LE(std::labs(handleDelta), HANDLE_NOISE);
        EXPECT_LE(memoryDelta, MEMORY_NOISE);
        EXPECT_EQ(54321u, ForegroundLockTimeout());
    }
    SetForegroundLockTimeout(savedTimeout);
}

// The display runs no window manager. A window that Wine hands to one (every
// window that was once active, as each raised popup is) makes hiding or
// destroying it wait two seconds for the manager's answer, which would turn
// 20,000 ticks into hours. So the soak runs in a child process of this
// program for which Wine's per-program settings turn that hand-off off.
TEST(SoakTest, TwentyThousandTicksUnderChurn) {
    wchar_t marker[8] = {};
    if (GetEnvironmentVariableW(L"SKYLATCH_SOAK_CHILD", marker, 8)) {
        RunSoak();
        return;
    }
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const wchar_t* name = wcsrchr(path, L'\\') ? wcsrchr(path, L'\\') + 1 : path;
    const std::wstring keyPath = std::wstring(L"Software\\Wine\\AppDefaults\\") + name + L"\\X11 Driver";
    {
        UniqueKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                                 key.Put(), nullptr));
        RegSetValueExW(key.Get(), L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"), 2 * sizeof(wchar_t));
    }

    SetEnvironmentVariableW(L"SKYLATCH_SOAK_CHILD", L"1");
    std::wstring command = std::wstring(L"\"") + path + L"\" --gtest_filter=SoakTest.TwentyThousandTicksUnderChurn";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(
        Win32Ok(CreateProcessW(path, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)));
    SetEnvironmentVariableW(L"SKYLATCH_SOAK_CHILD", nullptr);
    const ULONGLONG started = GetTickCount64();
    const UniqueHandle childProcess(process.hProcess), childThread(process.hThread);
    const ChildEnd end = WaitForChild(childProcess.Get(), 270000);
    // The child's end is told in words even when the child printed nothing.
    std::printf("soak child: %s after %llu ms\n", Describe(end).c_str(), GetTickCount64() - started);
    std::fflush(stdout);
    EXPECT_EQ(0u, end) << "the soak child (its output is above) did not end within 270 s or its checks failed";
}

}  // namespace
