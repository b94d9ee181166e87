/*
 * Checks screenPlaceWithin, which moves a window into a work area and cuts it down where it is
 * larger. A table fixes exact results, a second test takes coordinates to the ends of int, and a
 * property repeats the rules over random rectangles. The two axes are independent: each keeps its
 * size if it fits and takes the work area's if it does not.
 */
#include "screenPlace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>

#ifdef HARLOWEN_PROPERTIES
#include <rapidcheck/gtest.h>
#endif

// Lets gtest print the edges when a comparison fails; it stands outside the unnamed namespace,
// beside ScreenRect, where gtest's lookup by argument type finds it.
std::ostream& operator<<(std::ostream& o, const ScreenRect& r) {
    return o << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

// A window that fits keeps its size: 900..1858 is 958 wide, so it ends at 1280 and starts at 322.
// One 1096 high takes the whole 0..1024. An all-zero work area leaves the window where it was.
TEST(ScreenPlace, MovedInAndCutToTheWorkArea) {
    const ScreenRect work = {0, 0, 1280, 1024};
    const struct {
        const char* what;
        ScreenRect window, work, placed;
    } cases[] = {
        {"inside stays", {100, 80, 1058, 729}, work, {100, 80, 1058, 729}},
        {"exactly the work area", {0, 0, 1280, 1024}, work, {0, 0, 1280, 1024}},
        {"off to the right", {900, 80, 1858, 729}, work, {322, 80, 1280, 729}},
        {"off to the left", {-900, 80, 58, 729}, work, {0, 80, 958, 729}},
        {"caption above the screen", {349, -7, 931, 1031}, work, {349, 0, 931, 1024}},
        {"below the screen", {100, 900, 682, 1490}, work, {100, 434, 682, 1024}},
        {"wider at a remembered place", {300, 50, 1737, 1024}, work, {0, 50, 1280, 1024}},
        {"taller than the screen", {100, 100, 682, 1196}, work, {100, 0, 682, 1024}},
        {"larger both ways", {-50, -50, 1866, 1248}, work, {0, 0, 1280, 1024}},
        {"far away", {20000, 20000, 20958, 20649}, work, {322, 375, 1280, 1024}},
        {"taskbar at the bottom", {100, 500, 1058, 1149}, {0, 0, 1280, 984}, {100, 335, 1058, 984}},
        {"taskbar at the left", {0, 0, 958, 649}, {62, 0, 1280, 1024}, {62, 0, 1020, 649}},
        {"second monitor left of the first",
         {-100, 100, 858, 749},
         {-1280, -200, 0, 824},
         {-958, 100, 0, 749}},
        {"empty window", {5000, 10, 5000, 10}, work, {1280, 10, 1280, 10}},
        {"no work area", {5000, 10, 6000, 20}, {0, 0, 0, 0}, {5000, 10, 6000, 20}},
    };
    for (const auto& c : cases) EXPECT_EQ(screenPlaceWithin(c.window, c.work), c.placed) << c.what;
}

TEST(ScreenPlace, ExtremeCoordinatesDoNotOverflow) {
    const ScreenRect work = {0, 0, 1280, 1024};
    // This width is 2^32 - 1, more than an int holds, so right - left in plain int would overflow.
    EXPECT_EQ(screenPlaceWithin({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, work), work);
    EXPECT_EQ(screenPlaceWithin({INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX}, work),
              (ScreenRect{1270, 1014, 1280, 1024}));
    const ScreenRect everywhere = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    // Here the work area's own size is past int, and a window inside it must still stay put.
    EXPECT_EQ(screenPlaceWithin({100, 100, 200, 200}, everywhere),
              (ScreenRect{100, 100, 200, 200}));
    EXPECT_EQ(screenPlaceWithin(everywhere, everywhere), everywhere);
}

#ifdef HARLOWEN_PROPERTIES

// Sizes run from 0 to 3999, so right >= left and bottom >= top hold, and an empty rectangle can
// occur.
ScreenRect genRect(int lo, int hi) {
    const int left = *rc::gen::inRange(lo, hi);
    const int top = *rc::gen::inRange(lo, hi);
    return {left, top, left + *rc::gen::inRange(0, 4000), top + *rc::gen::inRange(0, 4000)};
}

RC_GTEST_PROP(ScreenPlace, LiesInsideNeverGrowsKeepsWhatFitsAndIsStable, ()) {
    const ScreenRect window = genRect(-30000, 30000);
    ScreenRect work = genRect(-5000, 5000);
    // An empty work area has no inside to test against, so an empty side is widened to one.
    if (work.right == work.left) ++work.right;
    if (work.bottom == work.top) ++work.bottom;
    const ScreenRect p = screenPlaceWithin(window, work);
    RC_ASSERT(p.left >= work.left && p.right <= work.right);
    RC_ASSERT(p.top >= work.top && p.bottom <= work.bottom);
    const int w = window.right - window.left, h = window.bottom - window.top;
    const int workW = work.right - work.left, workH = work.bottom - work.top;
    RC_ASSERT(p.right - p.left == std::min(w, workW));
    RC_ASSERT(p.bottom - p.top == std::min(h, workH));
    // Placing the result a second time must not move it, or a window would drift with each pass.
    RC_ASSERT(screenPlaceWithin(p, work) == p);
    const bool inside = window.left >= work.left && window.right <= work.right &&
                        window.top >= work.top && window.bottom <= work.bottom;
    if (inside) RC_ASSERT(p == window);
    // An edge already inside stays where it was.
    if (w <= workW && window.left >= work.left && window.right <= work.right)
        RC_ASSERT(p.left == window.left);
    // Height is judged apart from width: a window too wide for the work area still keeps its top.
    if (h <= workH && window.top >= work.top && window.bottom <= work.bottom)
        RC_ASSERT(p.top == window.top);
}

#endif

}  // namespace
