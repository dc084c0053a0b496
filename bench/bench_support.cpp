/*
 * Implements the helpers every benchmark figure shares. Print writes each line to standard output
 * and, while CopyPrintsTo has a file open, to that file as well. Now reads the performance counter
 * in microseconds. Summarize sorts a copy of the timings to pick the median and 99th percentile,
 * and PrintComparison sets an operation's figures against its floor's. The rest stage plain
 * windows, set the plug-in's shared State as a bare console, run one tick directly, and probe the
 * process's handles and committed memory.
 */
#include "bench_support.h"

#include <algorithm>
#include <cstdarg>

#include "frame/base/plugin_state.h"
#include "watch/timer.h"

namespace {

void CloseFile(FILE* file) { std::fclose(file); }

using UniqueFile = Unique<SimplePolicy<FILE*, unique_detail::Null<FILE*>, CloseFile>>;

// Null until CopyPrintsTo runs, and null again if fopen fails, so Print then writes to standard
// output only. Reset closes the held file through CloseFile.
UniqueFile copyFile;

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

}  // namespace

void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
    if (copyFile) {
        // vprintf has used up the list, so it is started again before the second write.
        va_start(args, format);
        std::vfprintf(copyFile.Get(), format, args);
        va_end(args);
        std::fflush(copyFile.Get());
    }
}

void CopyPrintsTo(const char* path) { copyFile.Reset(std::fopen(path, "w")); }

void EndPrintCopy() { copyFile.Reset(); }

double Now() {
    // Read only once, as counts per microsecond; a frequency of 10,000,000 per second gives 10.
    static const double perMicrosecond = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1e6;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / perMicrosecond;
}

Summary Summarize(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n == 0) return {0, 0};
    // For n = 200 this gives (19800 + 99) / 100 = 198, so the 198th smallest value; n = 1 gives 1.
    // For even n the median is the upper middle value, so n = 4 takes values[2].
    size_t p99 = (n * 99 + 99) / 100;  // ceil(0.99 n), 1-based
    if (p99 < 1) p99 = 1;
    return {values[n / 2], values[p99 - 1]};
}

const char* Verdict(bool met) { return met ? "met" : "missed"; }

void PumpPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void PrintComparison(const char* name, int pairs, double goal, const std::vector<double>& op,
                     const std::vector<double>& floor) {
    const Summary sa = Summarize(op), sb = Summarize(floor);
    // Only the median ratio decides the verdict; the p99 ratio is printed alongside it.
    const double ratio = sa.Median / sb.Median;
    Print(
        "  %-34s n=%-5d op med %8.1f us p99 %8.1f us | floor med %8.1f us p99 %8.1f us | ratio med %.2f p99 %.2f"
        " | goal med <= %.1f: %s\n",
        name, pairs, sa.Median, sa.P99, sb.Median, sb.P99, ratio, sa.P99 / sb.P99, goal, Verdict(ratio <= goal));
}

// ---- windows ----

void RegisterPlainClass(LPCWSTR name) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = PlainProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass);
}

HWND MakeWindow(LPCWSTR className, int x, int y, bool visible) {
    HWND window = CreateWindowExW(0, className, L"bench", WS_OVERLAPPED | WS_CAPTION, x, y, 300, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window && visible) ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

void CloseAll(std::vector<UniqueWindow>* windows) {
    windows->clear();
    // The clear destroys the windows, and this pump then dispatches the messages that leaves
    // queued.
    PumpPending();
}

BOOL CALLBACK ReadAnyWindow(HWND window, LPARAM) {
    wchar_t name[1024];
    // The buffer is terminated even if the read fails; the class name is discarded, and TRUE keeps
    // the enumeration going.
    name[0] = 0;
    RealGetWindowClassW(window, name, 1024);
    return TRUE;
}

BOOL CALLBACK CountWindow(HWND, LPARAM count) {
    // The caller's int must start at zero, as ReadFootprint's zeroed Footprint does.
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// ---- the plug-in's state ----

void SetUpBareConsoleState() {
    // The reset comes first so that it does not clear the fields set below.
    ResetPluginState();
    State.MainThreadId = GetCurrentThreadId();
    State.ConsoleWindow = GetConsoleWindow();
    State.ConsoleVisible = IsWindowVisible(State.ConsoleWindow);
    State.ScreenRefreshTicks = 24;
    State.Options.TimerMS = 125;
    RefreshVirtualScreen();
}

void Tick() { WatchTimerProc(nullptr, WM_TIMER, 0, 0); }

// ---- probes ----

DWORD ProbeHandles() {
    DWORD count = 0;
    // Handle values are multiples of 4, so this probes 4 through 0xFFFC, which is 16,383 values.
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

SIZE_T PrivateCommitted() {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION info;
    // Walks region by region from address zero until VirtualQuery fails past the last region.
    for (char* address = nullptr; VirtualQuery(address, &info, sizeof info) == sizeof info;) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        char* next = static_cast<char*>(info.BaseAddress) + info.RegionSize;
        // Stops if the next address wraps around or fails to advance.
        if (next <= address) break;
        address = next;
    }
    return total;
}
