/*
 * Formats addresses and builds the slowed-down event with its detail as JSON text.
 */
#include "siteEvents.h"

#include <nlohmann/json.hpp>

// The first octet is taken from bits 24..31, so a.ip must be in host byte order.
std::string siteAddressText(NetAddr a) {
    return std::to_string(a.ip >> 24) + "." + std::to_string((a.ip >> 16) & 0xFF) + "." +
           std::to_string((a.ip >> 8) & 0xFF) + "." + std::to_string(a.ip & 0xFF) + ":" +
           std::to_string(a.port);
}

SiteRecordEvent siteSlowedDownEvent(int64_t timeMs, const std::string& reader, NetAddr from,
                                    int failures, int seconds) {
    const nlohmann::json detail = {
        {"address", siteAddressText(from)}, {"failures", failures}, {"seconds", seconds}};
    return {timeMs, reader, "slowedDown", detail.dump()};
}
