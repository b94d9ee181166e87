/*
 * Turns the state bytes into numbered rows and works out the corner of a centred window.
 */
#include "substationList.h"

#include "pageRules.h"

std::vector<DetailRow> detailRows(const uint8_t (&states)[34]) {
    std::vector<DetailRow> rows;
    for (int s = 0; s < 34; ++s) {
        const char* text = substationStateText(states[s]);
        // Numbered by the rows kept so far, so a skipped substation leaves no gap.
        if (text) rows.push_back(DetailRow{int(rows.size()) + 1, s, text});
    }
    return rows;
}

Point centredOn(int left, int top, int ownerWidth, int ownerHeight, int w, int h) {
    return Point{left + (ownerWidth - w) / 2, top + (ownerHeight - h) / 2};
}
