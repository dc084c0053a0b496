/*
 * Checks the pure geometry helpers with table-driven cases, each under a SCOPED_TRACE naming it.
 * The helpers cover centring a size over a frame, moving or resizing a rectangle, reading the
 * rectangle a WINDOWPOS asks for, writing a corner into one, testing a client area against the
 * virtual screen, and finding a spot beside a host inside a work area. Rectangles use exclusive
 * right and bottom edges throughout. The two assertion helpers check every position BesidePosition
 * reports against its own rules, apart from the table's expected corner.
 */
#include <gtest/gtest.h>

#include "support/win32_checks.h"
#include "watch/pure/geometry.h"

namespace {

RECT Rect(int left, int top, int right, int bottom) { return RECT{left, top, right, bottom}; }

ScreenRect Screen(int left, int top, int right, int bottom) {
    // ScreenRect takes left, top, width, height, right, bottom in that order, so the width and
    // height are derived here. For example, Screen(-1024, 0, 1280, 1024) gives a width of 2304 and
    // a height of 1024.
    return ScreenRect{left, top, right - left, bottom - top, right, bottom};
}

// The primary monitor of the tests' desktop and a second one to its left,
// as Windows reports such a pair: the primary at the origin, the other at
// negative coordinates.
const RECT PRIMARY_WORK = Rect(0, 0, 1920, 1040);
const RECT LEFT_WORK = Rect(-1024, 0, 0, 768);

// C++ integer division truncates, so -5 halves to -2 where flooring would give -3. Centring relies
// on this for popups larger than their frame.
TEST(HalfTowardZero, TruncatesBothWays) {
    EXPECT_EQ(2, HalfTowardZero(5));
    EXPECT_EQ(-2, HalfTowardZero(-5));
    EXPECT_EQ(0, HalfTowardZero(-1));
    EXPECT_EQ(-3, HalfTowardZero(-6));
}

struct CenterCase {
    const char* name;
    RECT frame;
    int width, height;
    POINT expected;
};

TEST(CenteredPosition, CentresWithoutClamping) {
    // Each expected corner is frame start plus (frame size - popup size) halved toward zero. For
    // the one-pixel-larger case on LEFT_WORK, (1024 - 1025) / 2 is 0, so x stays at -1024 instead
    // of -1025.
    const CenterCase cases[] = {
        {"popup inside host", Rect(100, 100, 900, 700), 300, 200, {350, 300}},
        {"odd leftover rounds toward the frame's start", Rect(0, 0, 101, 101), 100, 100, {0, 0}},
        {"wider than host: negative offset halved toward zero", Rect(0, 0, 300, 200), 305, 100, {-2, 50}},
        {"work area of a monitor left of the primary", LEFT_WORK, 200, 100, {-612, 334}},
        {"one pixel larger on a negative monitor: no floor", LEFT_WORK, 1025, 769, {-1024, 0}},
        {"far larger than the frame sticks out on both sides", Rect(0, 0, 1920, 1040), 2920, 1240, {-500, -100}},
    };
    for (const CenterCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, CenteredPosition(c.frame, c.width, c.height));
    }
}

struct OutsideCase {
    const char* name;
    RECT client;
    ScreenRect screen;
    bool outside;
};

// The 300x200 size of the source rectangle is kept at the new corner: -5 + 300 = 295 and 7 + 200 =
// 207.
TEST(MovedTo, KeepsTheSize) { EXPECT_EQ(Rect(-5, 7, 295, 207), MovedTo(Rect(3000, 3000, 3300, 3200), POINT{-5, 7})); }

TEST(ClientRectAt, KeepsTheFrameWidthsOnEverySide) {
    // A captioned window: 3 px sides, a 22 px caption and border on top.
    const RECT window = Rect(100, 100, 400, 300), client = Rect(103, 125, 397, 297);
    // The frame widths are 3 left, 25 top, 3 right and 3 bottom. Applied to (-50, 10, 250, 210),
    // they give the client area (-47, 35, 247, 207).
    EXPECT_EQ(Rect(-47, 35, 247, 207), ClientRectAt(window, client, Rect(-50, 10, 250, 210)));
    // Another size: the frame stays, the client area takes the difference.
    EXPECT_EQ(Rect(3, 25, 497, 397), ClientRectAt(window, client, Rect(0, 0, 500, 400)));
}

TEST(RectAfter, PositionAndSizeFromTheWindowPosUnlessItsFlagsSayNo) {
    const RECT now = Rect(10, 20, 310, 220);
    const struct {
        const char* name;
        UINT flags;
        RECT expected;
    } cases[] = {
        {"both", SWP_SHOWWINDOW, Rect(-3000, 50, -2600, 150)},
        {"no move", SWP_SHOWWINDOW | SWP_NOMOVE, Rect(10, 20, 410, 120)},
        {"no size", SWP_SHOWWINDOW | SWP_NOSIZE, Rect(-3000, 50, -2700, 250)},
        {"neither", SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, now},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields are hwnd, insertAfter, x, y, cx, cy, flags. SWP_NOMOVE keeps (10, 20) from
        // now, and SWP_NOSIZE keeps now's 300x200.
        WINDOWPOS pos = {nullptr, nullptr, -3000, 50, 400, 100, c.flags};
        EXPECT_EQ(c.expected, RectAfter(pos, now));
    }
}

TEST(MoveWindowPos, WritesTheCornerAndClearsOnlyNoMove) {
    const UINT others = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    WINDOWPOS pos = {nullptr, nullptr, 0, 0, 7, 9, others | SWP_NOMOVE};
    MoveWindowPos(&pos, POINT{-12, 345});
    EXPECT_EQ(-12, pos.x);
    EXPECT_EQ(345, pos.y);
    EXPECT_EQ(7, pos.cx);
    EXPECT_EQ(9, pos.cy);
    // Only SWP_NOMOVE is removed, so the size and all other flags of the show pass through
    // unchanged.
    EXPECT_EQ(others, pos.flags);
}

// Only the bounding box of all monitors counts. That is why the gap below the smaller left monitor
// is inside, and why a right edge equal to the screen's exclusive right is not out.
TEST(ReachesOutside, TestsEachEdgeOfTheVirtualScreen) {
    const ScreenRect one = Screen(0, 0, 1920, 1080);
    const ScreenRect two = Screen(-1024, 0, 1280, 1024);  // a monitor left of the primary
    const OutsideCase cases[] = {
        {"fills the screen exactly", Rect(0, 0, 1920, 1080), one, false},
        {"left edge one pixel out", Rect(-1, 10, 100, 100), one, true},
        {"top edge one pixel out", Rect(10, -1, 100, 100), one, true},
        {"right edge on the exclusive edge", Rect(1800, 10, 1920, 100), one, false},
        {"right edge one pixel out", Rect(1800, 10, 1921, 100), one, true},
        {"bottom edge one pixel out", Rect(10, 1000, 100, 1081), one, true},
        {"wholly beyond the right edge", Rect(3000, 3000, 3300, 3200), one, true},
        {"on the left monitor", Rect(-1024, 100, -800, 300), two, false},
        {"past the left monitor", Rect(-1025, 100, -800, 300), two, true},
        {"in the gap below the smaller left monitor", Rect(-900, 900, -700, 1000), two, false},
    };
    for (const OutsideCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outside, ReachesOutside(c.client, c.screen)) << "client area " << c.client;
    }
}

// Whether popup lies inside work with its right and bottom ends strictly
// before the work area's ends; a failure names the edge it crosses.
::testing::AssertionResult InsideWorkArea(const RECT& popup, const RECT& work) {
    // The first crossed edge is reported in the order left, top, right, bottom. Right and bottom
    // fail on equality, matching BesidePosition's strict ends.
    const char* crossed = popup.left < work.left        ? "left"
                          : popup.top < work.top        ? "top"
                          : popup.right >= work.right   ? "right"
                          : popup.bottom >= work.bottom ? "bottom"
                                                        : nullptr;
    if (!crossed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "popup " << popup << " reaches past the " << crossed
                                         << " end of the work area " << work;
}

// Whether popup lies against one side of host: above, below, left or right.
::testing::AssertionResult AgainstAnEdge(const RECT& popup, const RECT& host) {
    // Success needs one shared edge line only; overlap along that edge is not checked.
    if (popup.bottom == host.top || popup.top == host.bottom || popup.right == host.left || popup.left == host.right)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "popup " << popup << " touches no side of the host " << host;
}

struct BesideCase {
    const char* name;
    RECT host;
    RECT work;
    int width, height;
    bool fits;
    POINT expected;
};

TEST(BesidePosition, TriesAboveBelowLeftRightWithStrictEnds) {
    // Sides are tried in the order above, below, left, right. Above and below try left then right
    // alignment, and left and right try top then bottom. Once a side fits, the search stops there.
    // For example, host (1000, 500, 1920, 700) with 950x200: above fits at y 300, but left-aligned
    // x 1000 ends at 1950 and right-aligned x 970 ends exactly on 1920, so the result is false
    // even though the left side had room.
    const BesideCase cases[] = {
        {"above does not fit, below left-aligned", Rect(100, 100, 900, 700), PRIMARY_WORK, 300, 200, true, {100, 700}},
        {"above, left-aligned", Rect(100, 300, 900, 700), PRIMARY_WORK, 300, 200, true, {100, 100}},
        {"above, touching the work area's top", Rect(100, 200, 900, 700), PRIMARY_WORK, 300, 200, true, {100, 0}},
        {"above, right-aligned near the right edge",
         Rect(1700, 300, 1900, 700),
         PRIMARY_WORK,
         300,
         200,
         true,
         {1600, 100}},
        // Ends are strict: an edge exactly on the work area's end does not fit.
        {"left-aligned would end on the right edge", Rect(100, 300, 900, 700), PRIMARY_WORK, 1820, 200, false, {}},
        {"left-aligned one pixel short of the right edge",
         Rect(100, 300, 900, 700),
         PRIMARY_WORK,
         1819,
         200,
         true,
         {100, 100}},
        {"below would end on the bottom edge: right side",
         Rect(100, 0, 900, 700),
         PRIMARY_WORK,
         300,
         340,
         true,
         {900, 0}},
        {"below one pixel short of the bottom edge", Rect(100, 0, 900, 700), PRIMARY_WORK, 300, 339, true, {100, 700}},
        // Once a side fits, only its alignments count; left would have fitted.
        {"above fits but neither alignment: nothing", Rect(1000, 500, 1920, 700), PRIMARY_WORK, 950, 200, false, {}},
        {"left side, top-aligned", Rect(400, 0, 1920, 1040), PRIMARY_WORK, 300, 200, true, {100, 0}},
        {"left side, bottom-aligned", Rect(400, 500, 1920, 1000), PRIMARY_WORK, 300, 600, true, {100, 400}},
        {"right side would end on the right edge", Rect(0, 0, 1620, 1040), PRIMARY_WORK, 300, 200, false, {}},
        {"right side one pixel short", Rect(0, 0, 1619, 1040), PRIMARY_WORK, 300, 200, true, {1619, 0}},
        {"host fills the work area", PRIMARY_WORK, PRIMARY_WORK, 300, 200, false, {}},
        {"host on the left monitor, its own work area",
         Rect(-900, 300, -300, 600),
         LEFT_WORK,
         200,
         100,
         true,
         {-900, 200}},
        {"host at the left monitor's right edge: right-aligned",
         Rect(-500, 300, -1, 600),
         LEFT_WORK,
         600,
         100,
         true,
         {-601, 200}},
        {"no room around a host on a small monitor", Rect(-1024, 0, 0, 768), LEFT_WORK, 200, 100, false, {}},
    };
    for (const BesideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The sentinel makes a fitting case that never wrote its point fail the comparison below.
        POINT at = {-99999, -99999};
        ASSERT_EQ(c.fits, BesidePosition(c.host, c.work, c.width, c.height, &at));
        // For cases that do not fit, the point is not examined at all.
        if (!c.fits) continue;
        EXPECT_EQ(c.expected, at);
        // Wherever it goes, the popup lies inside the work area and against the host.
        const RECT popup = {at.x, at.y, at.x + c.width, at.y + c.height};
        // These invariants hold for every fitting case, so a wrong expected corner in the table
        // cannot hide a position outside the work area or detached from the host.
        EXPECT_TRUE(InsideWorkArea(popup, c.work));
        EXPECT_TRUE(AgainstAnEdge(popup, c.host));
    }
}

}  // namespace
