/*
 * Compares the rows of one tick with the expiry last told for each record and returns an event for
 * each change. The map passed in is the only memory between calls, so the caller must keep the
 * same one from tick to tick. A record missing from the rows keeps its entry and gives no event.
 */
#include "cliEvents.h"

std::vector<CliTagEvent> cliTagEvents(const std::vector<TagRow>& rows, const TagTime& now,
                                      CliSeenStates& seen) {
    std::vector<CliTagEvent> out;
    for (const TagRow& r : rows) {
        const bool expired = r.distanceCm == TAG_DISTANCE_EXPIRED;
        // try_emplace leaves an existing entry untouched, so a known record still holds its old
        // state for the comparison below.
        auto [it, added] = seen.try_emplace({r.substation, r.tagId}, expired);
        if (added) {
            out.push_back({CliTagEventKind::Seen, r.substation, r.tagId, r.firstSeen});
            // Already expired when first told: say both.
            if (expired) out.push_back({CliTagEventKind::Expired, r.substation, r.tagId, now});
        } else if (it->second != expired) {
            it->second = expired;
            // An expiry is stamped with the tick's time, a return with the row's own last
            // sighting.
            out.push_back({expired ? CliTagEventKind::Expired : CliTagEventKind::Back, r.substation,
                           r.tagId, expired ? now : r.lastSeen});
        }
    }
    return out;
}

const char* cliTagEventName(CliTagEventKind kind) {
    switch (kind) {
        case CliTagEventKind::Seen:
            return "tagSeen";
        case CliTagEventKind::Expired:
            return "tagExpired";
        case CliTagEventKind::Back:
            return "tagBack";
    }
    return "";
}
