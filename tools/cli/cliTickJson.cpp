/*
 * Writes table rows as JSON in two ways: cliRowJson builds an object for callers that go on
 * working with it, and cliTickLine appends text straight to a string, without a JSON tree for the
 * whole table. Both derive the expired flag, the extra bytes and the null signal by the same
 * rules, so a changed field must be changed in both. The handwritten keys are in alphabetical
 * order, which is how nlohmann::json sorts its own by default.
 */
#include "cliTickJson.h"

#include <charconv>
#include <cstdio>

#include "pageRules.h"
#include "tagClock.h"

namespace {

std::string hexOf(const uint8_t* p, int n) {
    std::string s;
    // Room for a space, two digits and the terminator. Bytes 0a and ff give "0a ff"; a count of 0
    // gives an empty string.
    char b[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", p[i]);
        s += b;
    }
    return s;
}

void appendNumber(std::string& out, int64_t v) {
    char b[24];
    // to_chars writes no terminator, so the end pointer it returns bounds the append. The longest
    // int64_t takes 20 characters, within the 24.
    out.append(b, std::to_chars(b, b + sizeof b, v).ptr);
}

// The texts of a row are digits, letters and punctuation of our own making:
// nothing that JSON escapes.
void appendText(std::string& out, const std::string& text) {
    out += '"';
    out += text;
    out += '"';
}

void appendRow(std::string& out, const TagRow& r) {
    const bool expired = tagRowExpired(r);
    out += "{\"activeCount\":";
    appendNumber(out, r.activeCount);
    out += ",\"distanceCm\":";
    appendNumber(out, r.distanceCm);
    out += expired ? ",\"expired\":true,\"extra\":" : ",\"expired\":false,\"extra\":";
    // The bits of state above the low five tell how many extra bytes to show: 0x45 >> 5 is 2.
    appendText(out, hexOf(r.extra, r.state >> 5));
    out += ",\"firstSeen\":";
    appendText(out, tagTimeText(r.firstSeen));
    out += ",\"index\":";
    appendNumber(out, r.index);
    out += ",\"lastSeen\":";
    appendText(out, tagTimeText(r.lastSeen));
    out += ",\"maxRssi\":";
    if (expired)
        out += "null";
    else
        appendNumber(out, r.maxRssi);
    out += ",\"state\":";
    appendNumber(out, r.state);
    out += ",\"substation\":";
    appendNumber(out, r.substation);
    out += ",\"tagId\":";
    appendNumber(out, r.tagId);
    out += '}';
}

}  // namespace

nlohmann::json cliRowJson(const TagRow& r) {
    bool expired = tagRowExpired(r);
    return {{"index", r.index},
            {"substation", r.substation},
            {"tagId", r.tagId},
            {"state", r.state},
            {"extra", hexOf(r.extra, r.state >> 5)},
            {"maxRssi", expired ? nlohmann::json(nullptr) : nlohmann::json(r.maxRssi)},
            {"distanceCm", r.distanceCm},
            {"activeCount", r.activeCount},
            {"expired", expired},
            {"firstSeen", tagTimeText(r.firstSeen)},
            {"lastSeen", tagTimeText(r.lastSeen)}};
}

void cliTickLine(std::string& out, const CliTick& tick, const std::vector<TagRow>& rows) {
    // assign drops the previous tick's text, so one string can serve for tick after tick. No
    // newline is added at the end.
    out.assign("{\"event\":\"tick\",\"kernelDrops\":");
    // A negative count means the figure is unknown and becomes null, which keeps it apart from a
    // true 0.
    if (tick.kernelDrops < 0)
        out += "null";
    else
        appendNumber(out, tick.kernelDrops);
    out += tick.loggedIn ? ",\"loggedIn\":true,\"offline\":" : ",\"loggedIn\":false,\"offline\":";
    appendNumber(out, tick.offline);
    out += ",\"rows\":[";
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i != 0) out += ',';
        appendRow(out, rows[i]);
    }
    out += "],\"time\":";
    appendText(out, tagTimeText(tick.time));
    out += ",\"total\":";
    appendNumber(out, tick.total);
    out += '}';
}
