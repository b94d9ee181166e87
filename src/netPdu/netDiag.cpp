/*
 * Gives the diagnostics events their printable names and their time stamps. Type and verdict codes
 * index fixed tables whose order must match the enumerations, and a code outside them still yields
 * a usable string.
 */
#include "netDiag.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "netMessages.h"

namespace {

std::atomic<NetDiagClock> clockSource{nullptr};

const char* const kListenNames[] = {
    "CP_LOGIN_REQ",       "CP_LOGIN_ACK",   "CP_AUTH_REQ",
    "CP_AUTH_ACK",        "CP_TAG_REPORT",  "CP_HEART_BEAT_REQ",
    "CP_HEART_BEAT_ACK",  "CP_LABEL_ALARM", "CP_LABEL_ALARM_ACK",
    "CP_LABEL_ALARM_REJ", "CP_SMS",         "CP_SMS_ACK",
    "CP_SMS_REJ",
};
// Indexed by type - LOGIN_REQ. The null entries hold the places of unused codes, so that LINK_REQ
// (0x0F) lands on index 14; netDiagTypeName prints those codes in hex.
const char* const kDialNames[] = {
    "LOGIN_REQ",       "LOGIN_ACK",       "TAG_REPORT",
    "HEART_BEAT_REQ",  "HEART_BEAT_ACK",  "LABEL_ALARM",
    "LABEL_ALARM_ACK", "LABEL_ALARM_REJ", "SMS",
    "SMS_ACK",         "SMS_REJ",         nullptr,
    nullptr,           nullptr,           "LINK_REQ",
    "LINK_ACK",
};

const char* const kVerdictNames[NET_VERDICT_COUNT] = {
    "sent",
    "accepted",
    "too short",
    "magic",
    "length",
    "crc",
    "type",
    "not from reader",
    "not logged in",
    "report too short",
    "substation > 33",
    "state 0x0E",
    "name refused",
    "no random",
    "answer length",
    "no challenge",
    "answer expired",
    "wrong digest",
    "login accepted",
    "login refused",
    "longer than a frame",
    "unknown device name",
};

}  // namespace

const char* netDiagTypeName(bool listening, uint8_t type) {
    const char* name = nullptr;
    if (listening && type >= CP_LOGIN_REQ && type <= CP_SMS_REJ)
        name = kListenNames[type - CP_LOGIN_REQ];
    if (!listening && type >= LOGIN_REQ && type <= LINK_ACK) name = kDialNames[type - LOGIN_REQ];
    if (name) return name;
    // One buffer per thread: the text lasts until the same thread's next unnamed type, so a caller
    // that keeps it must copy it.
    static thread_local char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", type);
    return hex;
}

const char* netVerdictName(NetVerdict v) {
    const int i = int(v);
    return i >= 0 && i < NET_VERDICT_COUNT ? kVerdictNames[i] : "?";
}

void netDiagSetClock(NetDiagClock clock) { clockSource = clock; }

int64_t netDiagNow() {
    // Loaded once, so a concurrent reset to null cannot slip between the test and the call.
    if (NetDiagClock c = clockSource.load()) return c();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
