// The tag events of harlowen-cli's --json and --log (first seen, expired, back
// after expiry), told from one tick's rows to the next.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "tagRecord.h"

enum class CliTagEventKind { Seen, Expired, Back };

struct CliTagEvent {
    CliTagEventKind kind;
    int32_t substation;
    uint32_t tagId;
    TagTime time;  // first seen, the tick's time, last seen
};

// Each record's expiry as last told, keyed by substation and tag id.
using CliSeenStates = std::map<std::pair<int32_t, uint32_t>, bool>;

// The events between the states in seen and rows (taken at now); updates seen.
std::vector<CliTagEvent> cliTagEvents(const std::vector<TagRow>& rows, const TagTime& now,
                                      CliSeenStates& seen);
const char* cliTagEventName(CliTagEventKind kind);  // "tagSeen", "tagExpired", "tagBack"
