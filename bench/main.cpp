// Skylatch benchmarks: each figure is a ratio of the plug-in's operation to
// the Win32 calls it cannot avoid, both measured in the same loop (A B B A ...)
// so that the noise of a shared machine falls on both sides alike; or, for
// the reaction time and the footprint, a time or a growth against its goal.
// Prints medians, 99th percentiles and the sample sizes; asserts nothing.
//
//   skylatch_bench [COPY_FILE [FIGURE]]
//
// COPY_FILE gets a copy of everything printed; FIGURE (1 to 5) runs that
// figure alone. The figures are in figure_*.cpp (see figures.h), what they
// share in bench_support.cpp.
#include <windows.h>

#include "bench_support.h"
#include "crash/crash_report.h"
#include "figures.h"

namespace {

struct Figure {
    int Number;
    void (*Run)();
};

const Figure figures[] = {
    {1, FigureTick}, {2, FigureWinTermSearch}, {3, FigureReaction}, {4, FigureLoad}, {5, FigureFootprint},
};

}  // namespace

int main(int argc, char** argv) {
    InstallCrashReport();
    if (argc > 1) CopyPrintsTo(argv[1]);
    // A console of our own, as a command processor has: wine started from a
    // shell gives none. Standard output stays where it was.
    FreeConsole();
    AllocConsole();
    // The loaded message is not wanted among the figures.
    SetEnvironmentVariableW(L"noloadmsg", L"1");
    Print("Skylatch benchmarks: console window %s, QueryPerformanceCounter, op and floor interleaved\n\n",
          GetConsoleWindow() ? "present" : "ABSENT");

    const bool only = argc > 2;  // a second argument picks one figure
    const int pick = only ? argv[2][0] - '0' : 0;
    for (const Figure& figure : figures)
        if (!only || pick == figure.Number) figure.Run();
    EndPrintCopy();
    return 0;
}
