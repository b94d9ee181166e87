// What the broker's topics carry: a reader's state (retained), one second's
// tag reports as a JSON array, and the event objects of the event lines.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tagRecord.h"

enum class FeedLinkState { Never, In, Out };

struct FeedReaderState {
    FeedLinkState state = FeedLinkState::Never;
    std::string since;    // the change, as event times are written; for Never, the tool's start
    std::string address;  // "ip:port"; empty: not known (null)
};

// {"address":...,"since":...,"state":"in"|"out"|"never"}
std::string feedStatePayload(const FeedReaderState& s);

struct FeedReport {
    uint32_t tagId;
    int32_t substation;
    uint8_t state;  // bit 0 low battery, bits 5..7 extra length
    int8_t rssi;    // dB
    uint8_t extraLen;
    uint8_t extra[TAG_EXTRA_MAX];
    TagTime time;
};

// Replaces out with the reports as one array of
// {"extra","rssi","state","substation","tagId","time"}: what nlohmann::json
// dumps for the same objects, written straight away (a busy reader sends
// thousands a second).
void feedTagsPayload(std::string& out, const std::vector<FeedReport>& reports);

// An event object as the event lines write it; a text that is not UTF-8 never
// stops it.
std::string feedEventPayload(const nlohmann::json& event);
