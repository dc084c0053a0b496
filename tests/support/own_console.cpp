/*
 * Asks for a fresh console with a window up to three times. Each failed attempt is printed to
 * standard error at once and added to one running message, so the returned failure names what
 * every attempt saw.
 */
#include "own_console.h"

#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>

::testing::AssertionResult MakeOwnConsole() {
    constexpr int ATTEMPTS = 3;
    std::ostringstream seen;
    for (int attempt = 1; attempt <= ATTEMPTS; ++attempt) {
        // Any console the process already has is dropped first, because AllocConsole fails for a
        // process that still has one.
        FreeConsole();
        std::ostringstream failure;
        if (!AllocConsole()) {
            failure << "AllocConsole failed with error " << GetLastError();
        } else if (GetConsoleWindow() == nullptr) {
            failure << "AllocConsole made a console without a window";
        } else {
            return ::testing::AssertionSuccess();
        }
        const std::string text = failure.str();
        std::fprintf(stderr, "MakeOwnConsole: attempt %d of %d: %s\n", attempt, ATTEMPTS, text.c_str());
        std::fflush(stderr);
        seen << (attempt > 1 ? "; " : "") << "attempt " << attempt << ": " << text;
        // Waits longer after each failure: 250, then 500, then 750 ms. The last wait comes before
        // the final FreeConsole.
        Sleep(250 * attempt);
    }
    FreeConsole();
    return ::testing::AssertionFailure() << "no console with a window for this process: " << seen.str();
}
