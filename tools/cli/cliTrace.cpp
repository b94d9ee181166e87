#include "cliTrace.h"

#include <atomic>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "tagClock.h"
#include "textCode.h"

namespace {

std::atomic<bool> asJson{false};

struct LocalTime {
    int64_t year;
    int month, day, hour, minute, second, milli;
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
LocalTime localOf(int64_t timeUs, int utcOffsetMinutes) {
    const int64_t ms = timeUs / 1000 + int64_t(utcOffsetMinutes) * 60000;
    int64_t days = ms / 86400000;
    int64_t inDay = ms % 86400000;
    if (inDay < 0) {
        inDay += 86400000;
        --days;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    LocalTime t;
    t.day = int(doy - (153 * mp + 2) / 5 + 1);
    t.month = int(mp < 10 ? mp + 3 : mp - 9);
    t.year = yoe + era * 400 + (t.month <= 2 ? 1 : 0);
    t.hour = int(inDay / 3600000);
    t.minute = int(inDay / 60000 % 60);
    t.second = int(inDay / 1000 % 60);
    t.milli = int(inDay % 1000);
    return t;
}

std::string timeOfDay(int64_t timeUs, int utcOffsetMinutes) {
    const LocalTime t = localOf(timeUs, utcOffsetMinutes);
    char b[16];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.milli);
    return b;
}

std::string isoTime(int64_t timeUs, int utcOffsetMinutes) {
    const LocalTime t = localOf(timeUs, utcOffsetMinutes);
    const int off = utcOffsetMinutes < 0 ? -utcOffsetMinutes : utcOffsetMinutes;
    char b[48];
    std::snprintf(b, sizeof b, "%04lld-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d",
                  static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second,
                  t.milli, utcOffsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    return b;
}

std::string peerText(NetAddr a) {
    char b[24];
    std::snprintf(b, sizeof b, "%u.%u.%u.%u:%u", a.ip >> 24, a.ip >> 16 & 0xFF, a.ip >> 8 & 0xFF,
                  a.ip & 0xFF, unsigned(a.port));
    return b;
}

std::string hexOf(const uint8_t* p, size_t n, const char* format) {
    std::string s;
    s.reserve(n * 3);
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, format, p[i]);
        s += i ? " " : "";
        s += b;
    }
    return s;
}

// A trace text without its line end.
std::string traceBody(const char* text) {
    std::string s(text ? text : "");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

int utcOffsetNow() { return tagClockSystem().utcOffsetMinutes; }

void writeLine(std::string line) {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void frameSink(const NetDiagFrame& f) {
    const int offset = utcOffsetNow();
    writeLine(asJson ? cliTraceFrameJson(f, offset) : cliTraceFrameText(f, offset));
}

void traceSink(const char* text) {
    writeLine(cliTraceTextLine(netDiagNow(), text, utcOffsetNow(), asJson));
}

const NetDiagSink kToStderr = {frameSink, traceSink};

}  // namespace

std::string cliTraceFrameText(const NetDiagFrame& f, int utcOffsetMinutes) {
    std::string s = timeOfDay(f.timeUs, utcOffsetMinutes);
    s += f.dir == NetDiagDir::In ? " in  " : " out ";
    s += peerText(f.peer);
    s += ' ';
    const char* name = netDiagTypeName(f.listening, f.type);
    s += name;
    if (name[0] != '0') {
        char code[8];
        std::snprintf(code, sizeof code, "(0x%02X)", f.type);
        s += code;
    }
    s += ' ';
    s += std::to_string(f.len);
    s += ' ';
    s += netVerdictName(f.verdict);
    if (f.verdict == NetVerdict::NameRefused) {
        s += " \"";
        s += textFromWire(f.name);
        s += '"';
    }
    s += "  ";
    s += hexOf(f.bytes, f.len, "%02X");
    return s;
}

std::string cliTraceFrameJson(const NetDiagFrame& f, int utcOffsetMinutes) {
    nlohmann::json j = {{"event", "frame"},
                        {"time", isoTime(f.timeUs, utcOffsetMinutes)},
                        {"dir", f.dir == NetDiagDir::In ? "in" : "out"},
                        {"peer", peerText(f.peer)},
                        {"localPort", f.localPort},
                        {"type", netDiagTypeName(f.listening, f.type)},
                        {"code", f.type},
                        {"length", f.len},
                        {"verdict", netVerdictName(f.verdict)},
                        {"bytes", hexOf(f.bytes, f.len, "%02x")}};
    if (f.verdict == NetVerdict::NameRefused)
        j["name"] = textUtf8Escaped(textToUtf8(textFromWire(f.name)));
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string cliTraceTextLine(int64_t timeUs, const char* text, int utcOffsetMinutes, bool json) {
    if (!json) return timeOfDay(timeUs, utcOffsetMinutes) + " trace " + traceBody(text);
    const nlohmann::json j = {
        {"event", "trace"}, {"time", isoTime(timeUs, utcOffsetMinutes)}, {"text", traceBody(text)}};
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void cliTraceInstall(bool json) {
    asJson = json;
    netDiagInstall(&kToStderr);
}
