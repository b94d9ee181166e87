/*
 * Builds a fixed set of tags and reports them in rotation, changing each tag's state as its turn
 * comes. One generator drives all variation, so equal arguments and an equal sequence of calls
 * give equal reports.
 */
#include "simTags.h"

SimTagPopulation::SimTagPopulation(int tags, int substations, uint32_t firstTagId,
                                   unsigned randomStart)
    : gen_(randomStart) {
    if (substations < 1) substations = 1;
    if (substations > 34) substations = 34;
    for (int i = 0; i < tags; ++i) {
        SimTag t{};
        t.tagId = firstTagId + uint32_t(i);
        t.substation = uint8_t(i % substations);
        t.rssi = -20 - int(gen_() % 50);
        t.lowBattery = i % 7 == 3;
        t.extraLen = i % 5 == 2 ? 1 + int(gen_() % 7) : 0;
        tags_.push_back(t);
    }
}

bool SimTagPopulation::next(SimTagReport* out) {
    // At most one full round, so the loop ends when all tags are silent, and an empty population
    // never reaches the modulo.
    for (size_t tries = 0; tries < tags_.size(); ++tries) {
        SimTag& t = tags_[turn_];
        turn_ = (turn_ + 1) % tags_.size();
        if (t.silentFor > 0) {
            --t.silentFor;
            continue;
        }
        // Wander within -10..-85 dB.
        t.rssi += int(gen_() % 7) - 3;
        if (t.rssi > -10) t.rssi = -10;
        if (t.rssi < -85) t.rssi = -85;
        // Now and then a tag walks out of range for a while.
        if (gen_() % 400 == 0) t.silentFor = 40 + int(gen_() % 40);  // rounds of all tags

        out->tagId = t.tagId;
        out->substation = t.substation;
        // Extra length in the top three bits, low battery in bit 0: length 3 with a low battery
        // gives 0x61.
        out->state = uint8_t((t.extraLen << 5) | (t.lowBattery ? 1 : 0));
        for (int i = 0; i < 7; ++i) out->extra[i] = i < t.extraLen ? uint8_t(gen_()) : 0;
        out->rssi = int8_t(t.rssi);
        return true;
    }
    return false;
}
