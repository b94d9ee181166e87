// The tag events of the event lines (first seen, expired, back after expiry),
// told from one look at the registry's rows to the next.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "tagRecord.h"

enum class TagEventKind { Seen, Expired, Back };

struct TagEvent {
    TagEventKind kind;
    int32_t substation;
    uint32_t tagId;
    TagTime time;  // first seen, the tick's time, last seen
};

// Each record's expiry as last told, keyed by substation and tag id.
using TagSeenStates = std::map<std::pair<int32_t, uint32_t>, bool>;

// The events between the states in seen and rows (taken at now); updates seen.
std::vector<TagEvent> tagEvents(const std::vector<TagRow>& rows, const TagTime& now,
                                TagSeenStates& seen);
const char* tagEventName(TagEventKind kind);  // "tagSeen", "tagExpired", "tagBack"
