// What a failed check prints for the Win32 values the tests compare, and
// checks of Win32 calls that say the call's error. Header only and free of
// user32, so that the pure logic test programs can use it too; the printing
// of window handles is in window_checks.h.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>

// Rectangles and points compare member by member and print as
// "(left,top)-(right,bottom) 300x200" and "(x,y)".
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const RECT& a, const RECT& b) { return !(a == b); }
inline std::ostream& operator<<(std::ostream& stream, const RECT& rect) {
    return stream << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom << ") "
                  << rect.right - rect.left << "x" << rect.bottom - rect.top;
}

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const POINT& a, const POINT& b) { return !(a == b); }
inline std::ostream& operator<<(std::ostream& stream, const POINT& point) {
    return stream << "(" << point.x << "," << point.y << ")";
}

// The result of a Win32 call that returns nonzero on success, with the
// thread's last error beside a failure, read at once:
//   ASSERT_TRUE(Win32Ok(GetWindowInfo(window, &info)));
inline ::testing::AssertionResult Win32Ok(BOOL result) {
    if (result) return ::testing::AssertionSuccess();
    const DWORD error = GetLastError();
    return ::testing::AssertionFailure() << "the call failed with error " << error;
}
