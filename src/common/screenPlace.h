// Where a window may stand: within the work area of its monitor, on screens of
// any scale. Pure, so the rule is tested without windows.
#pragma once

struct ScreenRect {
    int left, top, right, bottom;
};

inline bool operator==(const ScreenRect& a, const ScreenRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The window cut to the work area's size where it is larger, then moved the
// least that brings it inside: a window already inside stays where it is. An
// empty or inverted work area leaves the window as it is.
ScreenRect screenPlaceWithin(const ScreenRect& window, const ScreenRect& work);
