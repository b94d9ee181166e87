/*
 * Turns link diagnostics into single lines, as text or JSON, and passes them to traceWriteLine.
 * Installing stores the format and registers one static observer; from then on each callback takes
 * the current UTC offset, picks a formatter and writes its result. The formatters get time, offset
 * and format as arguments and use no shared state, so only the two sinks depend on the clock and
 * the flag.
 */
#include "cliTrace.h"

#include <atomic>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "diagLog.h"
#include "eventTime.h"
#include "pageLink.h"
#include "tagClock.h"
#include "textCode.h"
#include "traceLine.h"

namespace {

// Atomic because the link's callbacks may read it on another thread than the one that installs the
// trace.
std::atomic<bool> asJson{false};

// A trace text without its line end.
std::string traceBody(const char* text) {
    // Null counts as an empty text. All trailing CR and LF go, so "up\r\n" becomes "up", while
    // breaks inside the text stay.
    std::string s(text ? text : "");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

int utcOffsetNow() { return tagClockSystem().utcOffsetMinutes; }

void frameSink(const NetDiagFrame& f) {
    const int offset = utcOffsetNow();
    traceWriteLine(asJson ? cliTraceFrameJson(f, offset) : cliTraceFrameText(f, offset));
}

// The callback brings no time of its own, unlike a frame, so the line is stamped on arrival.
void traceSink(const char* text) {
    traceWriteLine(cliTraceTextLine(netDiagNow(), text, utcOffsetNow(), asJson));
}

// An observer of the session's link of its own, beside the capture and the page.
class ToStderr final : public NetDiagObserver {
  public:
    void frame(const NetDiagFrame& f) override { frameSink(f); }
    void trace(const char* text) override { traceSink(text); }
};
// Registered by address, so it has to outlive the link's use of it.
ToStderr toStderr;

}  // namespace

std::string cliTraceFrameText(const NetDiagFrame& f, int utcOffsetMinutes) {
    std::string s = eventTimeOfDay(f.timeUs, utcOffsetMinutes);
    s += f.dir == NetDiagDir::In ? " in  " : " out ";
    s += diagAddressText(f.peer.ip, f.peer.port);
    s += ' ';
    const char* name = netDiagTypeName(f.listening, f.type);
    s += name;
    // A name starting with '0' gets no code after it. Any other does: type 0x2A adds "(0x2A)",
    // seven of the eight bytes with its terminator.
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
    s += diagHexText(f.bytes, f.len);
    return s;
}

std::string cliTraceFrameJson(const NetDiagFrame& f, int utcOffsetMinutes) {
    nlohmann::json j = {{"event", "frame"},
                        {"time", eventIsoTime(f.timeUs, utcOffsetMinutes)},
                        {"dir", f.dir == NetDiagDir::In ? "in" : "out"},
                        {"peer", diagAddressText(f.peer.ip, f.peer.port)},
                        {"localPort", f.localPort},
                        {"type", netDiagTypeName(f.listening, f.type)},
                        {"code", f.type},
                        {"length", f.len},
                        {"verdict", netVerdictName(f.verdict)},
                        {"bytes", diagHexText(f.bytes, f.len, true)}};
    if (f.verdict == NetVerdict::NameRefused)
        j["name"] = textUtf8Escaped(textToUtf8(textFromWire(f.name)));
    // With the replace handler invalid UTF-8 becomes U+FFFD; the default handler would throw out
    // of the callback. Indent -1 keeps the object on one line.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string cliTraceTextLine(int64_t timeUs, const char* text, int utcOffsetMinutes, bool json) {
    if (!json) return eventTimeOfDay(timeUs, utcOffsetMinutes) + " trace " + traceBody(text);
    const nlohmann::json j = {{"event", "trace"},
                              {"time", eventIsoTime(timeUs, utcOffsetMinutes)},
                              {"text", traceBody(text)}};
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void cliTraceInstall(bool json) {
    // Set before the observer is added, so that its first callback already uses the chosen format.
    asJson = json;
    pageLink().diagAdd(&toStderr, true);
}
