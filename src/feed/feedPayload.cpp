/*
 * Builds the JSON texts that are published. States and events go through nlohmann::json, while the
 * list of tag reports is written by hand into a buffer the caller can reuse. Times are formatted
 * only when they differ from the report before.
 */
#include "feedPayload.h"

#include <charconv>

#include "tagClock.h"

namespace {

void appendNumber(std::string& out, int64_t v) {
    char b[24];
    // to_chars writes no terminator, so its end pointer bounds the append; the longest int64_t
    // takes 20 characters.
    out.append(b, std::to_chars(b, b + sizeof b, v).ptr);
}

const char* stateName(FeedLinkState s) {
    switch (s) {
        case FeedLinkState::In:
            return "in";
        case FeedLinkState::Out:
            return "out";
        case FeedLinkState::Never:
            break;
    }
    // Also the answer for a value outside the enum.
    return "never";
}

}  // namespace

std::string feedStatePayload(const FeedReaderState& s) {
    nlohmann::json j = {
        {"state", stateName(s.state)},
        {"since", s.since},
        {"address", s.address.empty() ? nlohmann::json(nullptr) : nlohmann::json(s.address)}};
    return feedEventPayload(j);
}

void feedTagsPayload(std::string& out, const std::vector<FeedReport>& reports) {
    static const char hex[] = "0123456789abcdef";
    // A second's reports share their time: its text is made once.
    TagTime last{};
    std::string lastText;
    // Needed because a first report whose time equals the zeroed last would otherwise get an empty
    // text.
    bool haveLast = false;
    // Replaces the old content; an empty list gives "[]".
    out.assign(1, '[');
    for (size_t i = 0; i < reports.size(); ++i) {
        const FeedReport& r = reports[i];
        if (i != 0) out += ',';
        // The keys stand in alphabetical order, as nlohmann::json would write them.
        out += "{\"extra\":\"";
        // Both bounds matter: extraLen comes with the report, and TAG_EXTRA_MAX stops the reads if
        // it is larger.
        for (int k = 0; k < r.extraLen && k < TAG_EXTRA_MAX; ++k) {
            if (k != 0) out += ' ';
            // High half first: 0x3f becomes "3f".
            out += hex[r.extra[k] >> 4];
            out += hex[r.extra[k] & 15];
        }
        out += "\",\"rssi\":";
        appendNumber(out, r.rssi);
        out += ",\"state\":";
        appendNumber(out, r.state);
        out += ",\"substation\":";
        appendNumber(out, r.substation);
        out += ",\"tagId\":";
        appendNumber(out, r.tagId);
        // Digits and punctuation of our own making: nothing JSON escapes.
        out += ",\"time\":\"";
        const TagTime& t = r.time;
        // Compared only with the previous report, so reports grouped by time gain most; mixed
        // order costs extra formatting but stays correct.
        if (!haveLast || t.year != last.year || t.month != last.month || t.day != last.day ||
            t.hour != last.hour || t.minute != last.minute || t.second != last.second ||
            t.utcOffsetMinutes != last.utcOffsetMinutes) {
            last = t;
            lastText = tagTimeText(t);
            haveLast = true;
        }
        out += lastText;
        out += "\"}";
    }
    out += ']';
}

std::string feedEventPayload(const nlohmann::json& event) {
    // Invalid UTF-8 in a string is replaced, not thrown on.
    return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
