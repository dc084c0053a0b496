// A console of the test process's own, with its window, as TCC has.
#pragma once

#include <gtest/gtest.h>

// Gives this process a console with a window in place of any it has. Wine 8
// now and then fails to make one for a process while others start and end
// around it: AllocConsole fails (seen with error 1, within milliseconds), or
// the console comes without a window. That is the test's staging failing,
// not the code under test, so each failed attempt is printed on standard
// error ("MakeOwnConsole: ...", kept in CTest's log) and the console asked
// for again, three attempts in all. The result names what every attempt saw.
::testing::AssertionResult MakeOwnConsole();
