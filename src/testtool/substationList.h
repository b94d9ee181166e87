// The substation details list: the substations the reader reports, numbered,
// and where the dialog sits over its owner.
#pragma once

#include <cstdint>
#include <vector>

struct DetailRow {
    int number;  // 1..n from the top
    int substation;
    const char* state;
};
// Rows for one reading of the 34 state bytes, in list order (ascending
// substation), without the absent ones (state 2).
std::vector<DetailRow> detailRows(const uint8_t (&states)[34]);

struct Point {
    int x, y;
};
// Top left of a w x h window centred on the owner rectangle, halves truncated
// toward zero.
Point centredOn(int left, int top, int ownerWidth, int ownerHeight, int w, int h);
