/*
 * Compares each row's expiry with the one remembered in seen and reports the differences, updating
 * seen on the way, so the caller must pass the same map from one look to the next. A key that is
 * missing from rows stays in seen and gives no event.
 */
#include "tagEvents.h"

std::vector<TagEvent> tagEvents(const std::vector<TagRow>& rows, const TagTime& now,
                                TagSeenStates& seen) {
    std::vector<TagEvent> out;
    for (const TagRow& r : rows) {
        const bool expired = r.distanceCm == TAG_DISTANCE_EXPIRED;
        // try_emplace leaves an existing entry alone, so it->second still holds the state last
        // told.
        auto [it, added] = seen.try_emplace({r.substation, r.tagId}, expired);
        if (added) {
            out.push_back({TagEventKind::Seen, r.substation, r.tagId, r.firstSeen});
            // Already expired when first told: say both.
            if (expired) out.push_back({TagEventKind::Expired, r.substation, r.tagId, now});
        } else if (it->second != expired) {
            it->second = expired;
            out.push_back({expired ? TagEventKind::Expired : TagEventKind::Back, r.substation,
                           r.tagId, expired ? now : r.lastSeen});
        }
    }
    return out;
}

const char* tagEventName(TagEventKind kind) {
    switch (kind) {
        case TagEventKind::Seen:
            return "tagSeen";
        case TagEventKind::Expired:
            return "tagExpired";
        case TagEventKind::Back:
            return "tagBack";
    }
    return "";
}
