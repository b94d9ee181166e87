#include "screenPlace.h"

namespace {

// The start of an extent of size within [lo, hi) nearest to at; size <= hi - lo.
long long within(long long at, long long size, long long lo, long long hi) {
    if (at + size > hi) at = hi - size;
    return at < lo ? lo : at;
}

}  // namespace

ScreenRect screenPlaceWithin(const ScreenRect& window, const ScreenRect& work) {
    // Wide arithmetic: the sizes of extreme rectangles do not fit an int.
    using Wide = long long;
    const Wide workW = Wide(work.right) - work.left;
    const Wide workH = Wide(work.bottom) - work.top;
    if (workW <= 0 || workH <= 0) return window;
    Wide w = Wide(window.right) - window.left;
    Wide h = Wide(window.bottom) - window.top;
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    if (w > workW) w = workW;
    if (h > workH) h = workH;
    const Wide left = within(window.left, w, work.left, work.right);
    const Wide top = within(window.top, h, work.top, work.bottom);
    return {int(left), int(top), int(left + w), int(top + h)};
}
