// What a failed check prints for a window handle, and checks of a window's
// state that say what the window is when they fail. Uses user32: not for
// the pure logic test programs.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/win32_checks.h"

// "0x000100A2 #32770 visible (400,300)-(700,500) 300x200", "null", or
// "0x000100A2 (no window)". Reads nothing that sends a message, so it is
// safe for a window whose thread hangs.
std::string DescribeWindow(HWND window);

// GoogleTest prints window handles in failed checks with DescribeWindow.
void PrintTo(HWND window, std::ostream* stream);

// The foreground window, described; for the message of a failed check that
// waited for the foreground to change.
std::string ForegroundText();

// Checks of a window's state that describe the window when they fail:
//   EXPECT_TRUE(IsShown(popup));
::testing::AssertionResult IsShown(HWND window);
::testing::AssertionResult IsHidden(HWND window);
