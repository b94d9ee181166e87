/*
 * Turns the serial link's events into single lines of text or JSON and writes them to stderr.
 * sorvantaTraceStart chooses the format and installs the sink; each event the sink receives then
 * goes to the formatter the flag selects. Both formatters treat port events apart from frames and
 * take the port wording from the same function.
 */
#include "sorvantaTrace.h"

#include <atomic>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "diagLog.h"
#include "eventTime.h"
#include "traceLine.h"

namespace {

// Atomic because the sink can run on one of the link's threads while another thread sets the
// format.
std::atomic<bool> jsonLines{false};

bool isPortEvent(CfgDiagKind k) {
    return k == CfgDiagKind::PortOpened || k == CfgDiagKind::PortOpenFailed ||
           k == CfgDiagKind::PortClosed;
}

// Callers ask isPortEvent first, so the default case stands for PortClosed.
const char* portResult(CfgDiagKind k) {
    switch (k) {
        case CfgDiagKind::PortOpened:
            return "opened";
        case CfgDiagKind::PortOpenFailed:
            return "open failed";
        default:
            return "closed";
    }
}

void writeLine(const CfgDiagEvent& e) {
    traceWriteLine(jsonLines.load() ? sorvantaTraceJson(e) : sorvantaTraceText(e));
}

const CfgDiagSink traceSink{writeLine};

}  // namespace

std::string sorvantaTraceText(const CfgDiagEvent& e) {
    std::string line = eventTimeOfDay(e.timeUs, eventUtcOffsetAt(e.timeUs));
    const std::string port = e.port ? e.port : "";
    if (isPortEvent(e.kind)) return line + " port " + port + " " + portResult(e.kind);

    line += e.kind == CfgDiagKind::Sent ? " out " : " in ";
    line += port;
    if (e.kind == CfgDiagKind::Dropped) {
        line += " -";
    } else {
        // A type without a name is its code already.
        const char* name = cfgDiagTypeName(e.type);
        // A longer name is cut by snprintf at 47 characters, not written past the array.
        char type[48];
        if (name[0] == '0')
            std::snprintf(type, sizeof type, " %s", name);
        else
            std::snprintf(type, sizeof type, " %s(0x%02X)", name, e.type);
        line += type;
    }
    // The length is printed even when the event carries no bytes; the hex part then gets a length
    // of 0.
    line += ' ' + std::to_string(e.len) + ' ' + cfgDiagKindName(e.kind) + "  " +
            diagHexText(e.bytes, e.bytes ? e.len : 0);
    return line;
}

std::string sorvantaTraceJson(const CfgDiagEvent& e) {
    nlohmann::json j;
    j["time"] = eventIsoTime(e.timeUs, eventUtcOffsetAt(e.timeUs));
    j["port"] = e.port ? e.port : "";
    if (isPortEvent(e.kind)) {
        j["event"] = "port";
        j["result"] = portResult(e.kind);
    } else {
        j["event"] = "frame";
        j["dir"] = e.kind == CfgDiagKind::Sent ? "out" : "in";
        const bool frame = e.kind != CfgDiagKind::Dropped;
        // A default-constructed json value is null, which is how dropped bytes get a null type and
        // code.
        j["type"] = frame ? nlohmann::json(cfgDiagTypeName(e.type)) : nlohmann::json();
        j["code"] = frame ? nlohmann::json(e.type) : nlohmann::json();
        j["length"] = e.len;
        j["result"] = cfgDiagKindName(e.kind);
        j["bytes"] = diagHexText(e.bytes, e.bytes ? e.len : 0, true);
    }
    // A device path need not be UTF-8.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void sorvantaTraceStart(bool json) {
    // The format is set before the sink goes in, so the first event is already written in it.
    jsonLines = json;
    cfgDiagInstall(&traceSink);
}
