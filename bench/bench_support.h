// What every figure of the benchmark shares: printing with a copy to a file,
// the clock, medians and 99th percentiles, the paired comparison of an
// operation with its floor, the windows the figures stage, the plug-in's
// state as a bare console leaves it, and probes of the process's handles
// and committed memory.
#pragma once

#include <windows.h>

#include <cstdio>
#include <vector>

#include "frame/pure/unique.h"

// Everything printed goes to standard output and, once CopyPrintsTo has
// named a file, to that file too.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void CopyPrintsTo(const char* path);
void EndPrintCopy();

// QueryPerformanceCounter in microseconds.
double Now();

struct Summary {
    double Median;
    double P99;
};

// The median and the 99th percentile (the ceil(0.99 n)-th smallest); zeros
// for no values.
Summary Summarize(std::vector<double> values);

const char* Verdict(bool met);

// Dispatches every message the thread has waiting.
void PumpPending();

// Prints one comparison line: both distributions, their ratios and whether
// the median ratio meets the goal.
void PrintComparison(const char* name, int pairs, double goal, const std::vector<double>& op,
                     const std::vector<double>& floor);

// Calls first and then second, back to back, and adds the time of each to
// its list.
template <typename First, typename Second>
void TimeInTurn(First first, Second second, std::vector<double>* firstTimes, std::vector<double>* secondTimes) {
    const double t0 = Now();
    first();
    const double t1 = Now();
    second();
    const double t2 = Now();
    firstTimes->push_back(t1 - t0);
    secondTimes->push_back(t2 - t1);
}

// Runs a and b pairwise, alternating which goes first, so that the noise of
// a shared machine falls on both alike, and prints the comparison. Each is
// called with the pair's index.
template <typename A, typename B>
void Compare(const char* name, int pairs, double goal, A a, B b) {
    std::vector<double> as, bs;
    as.reserve(pairs);
    bs.reserve(pairs);
    for (int i = 0; i < pairs / 10 + 5; ++i) {  // warm-up, not counted
        a(i);
        b(i);
    }
    for (int i = 0; i < pairs; ++i) {
        if (i % 2 == 0)
            TimeInTurn([&] { a(i); }, [&] { b(i); }, &as, &bs);
        else
            TimeInTurn([&] { b(i); }, [&] { a(i); }, &bs, &as);
        if (i % 64 == 63) PumpPending();
    }
    PrintComparison(name, pairs, goal, as, bs);
}

// ---- windows the figures stage ----

// Registers a window class of this module with a plain window procedure.
void RegisterPlainClass(LPCWSTR name);

// A 300 x 200 captioned top-level window at x, y, shown without activation
// when visible.
HWND MakeWindow(LPCWSTR className, int x, int y, bool visible);

// Destroys every window of the list and dispatches what that sends.
void CloseAll(std::vector<UniqueWindow>* windows);

// EnumWindows / EnumThreadWindows callbacks: one reads every window's class,
// the other counts windows into the int that lParam points to.
BOOL CALLBACK ReadAnyWindow(HWND window, LPARAM);
BOOL CALLBACK CountWindow(HWND, LPARAM count);

// ---- the plug-in's state ----

// A bare console as the load leaves it, set directly: this thread, its
// console window, TimerMS 125 and a virtual-screen refresh every 24 ticks.
void SetUpBareConsoleState();

// One ordinary tick, the timer procedure called directly.
void Tick();

// ---- probes of the process ----

// Kernel handles that GetHandleInformation accepts, probed value by value
// (Wine's GetProcessHandleCount may report 0).
DWORD ProbeHandles();

// Committed private pages, walked with VirtualQuery.
SIZE_T PrivateCommitted();
