#include "sorvantaTrace.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {

std::atomic<bool> jsonLines{false};

bool isPortEvent(CfgDiagKind k) {
    return k == CfgDiagKind::PortOpened || k == CfgDiagKind::PortOpenFailed ||
           k == CfgDiagKind::PortClosed;
}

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

// Minutes from UTC to local time; the two are never more than a day apart.
long utcOffsetMinutes(const std::tm& local, const std::tm& utc) {
    int days = local.tm_yday - utc.tm_yday;
    if (days > 1) days = -1;  // the year turned between them
    if (days < -1) days = 1;
    const long seconds = days * 86400L + (local.tm_hour - utc.tm_hour) * 3600L +
                         (local.tm_min - utc.tm_min) * 60L + (local.tm_sec - utc.tm_sec);
    return seconds / 60;
}

// The local time of timeUs, and its offset from UTC in minutes.
struct LocalStamp {
    std::tm local{};
    int millis = 0;
    long offsetMinutes = 0;
};

LocalStamp localStamp(int64_t timeUs) {
    // std::localtime and std::gmtime share static buffers; several threads tell.
    static std::mutex lock;
    int64_t seconds = timeUs / 1000000;
    int64_t micros = timeUs % 1000000;
    if (micros < 0) {
        micros += 1000000;
        --seconds;
    }
    LocalStamp s;
    s.millis = int(micros / 1000);
    const std::time_t t = std::time_t(seconds);
    std::lock_guard<std::mutex> hold(lock);
    const std::tm* l = std::localtime(&t);
    if (l == nullptr) return s;
    s.local = *l;
    const std::tm* u = std::gmtime(&t);
    if (u == nullptr) return s;
    s.offsetMinutes = utcOffsetMinutes(s.local, *u);
    return s;
}

std::string hexBytes(const CfgDiagEvent& e, bool upper) {
    std::string s;
    if (e.bytes == nullptr) return s;
    s.reserve(e.len * 3);
    char b[4];
    for (size_t i = 0; i < e.len; ++i) {
        std::snprintf(b, sizeof b, upper ? "%02X" : "%02x", e.bytes[i]);
        if (i) s += ' ';
        s += b;
    }
    return s;
}

void writeLine(const CfgDiagEvent& e) {
    std::string line = jsonLines.load() ? sorvantaTraceJson(e) : sorvantaTraceText(e);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

const CfgDiagSink traceSink{writeLine};

}  // namespace

std::string sorvantaTraceText(const CfgDiagEvent& e) {
    const LocalStamp t = localStamp(e.timeUs);
    char head[32];
    std::snprintf(head, sizeof head, "%02d:%02d:%02d.%03d", t.local.tm_hour, t.local.tm_min,
                  t.local.tm_sec, t.millis);
    std::string line = head;
    const std::string port = e.port ? e.port : "";
    if (isPortEvent(e.kind)) return line + " port " + port + " " + portResult(e.kind);

    line += e.kind == CfgDiagKind::Sent ? " out " : " in ";
    line += port;
    if (e.kind == CfgDiagKind::Dropped) {
        line += " -";
    } else {
        // A type without a name is its code already.
        const char* name = cfgDiagTypeName(e.type);
        char type[48];
        if (name[0] == '0')
            std::snprintf(type, sizeof type, " %s", name);
        else
            std::snprintf(type, sizeof type, " %s(0x%02X)", name, e.type);
        line += type;
    }
    line += ' ' + std::to_string(e.len) + ' ' + cfgDiagKindName(e.kind) + "  " + hexBytes(e, true);
    return line;
}

std::string sorvantaTraceJson(const CfgDiagEvent& e) {
    const LocalStamp t = localStamp(e.timeUs);
    char time[128];
    const long off = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
    std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  t.local.tm_year + 1900, t.local.tm_mon + 1, t.local.tm_mday, t.local.tm_hour,
                  t.local.tm_min, t.local.tm_sec, t.millis, t.offsetMinutes < 0 ? '-' : '+',
                  off / 60, off % 60);
    nlohmann::json j;
    j["time"] = time;
    j["port"] = e.port ? e.port : "";
    if (isPortEvent(e.kind)) {
        j["event"] = "port";
        j["result"] = portResult(e.kind);
    } else {
        j["event"] = "frame";
        j["dir"] = e.kind == CfgDiagKind::Sent ? "out" : "in";
        const bool frame = e.kind != CfgDiagKind::Dropped;
        j["type"] = frame ? nlohmann::json(cfgDiagTypeName(e.type)) : nlohmann::json();
        j["code"] = frame ? nlohmann::json(e.type) : nlohmann::json();
        j["length"] = e.len;
        j["result"] = cfgDiagKindName(e.kind);
        j["bytes"] = hexBytes(e, false);
    }
    // A device path need not be UTF-8.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void sorvantaTraceStart(bool json) {
    jsonLines = json;
    cfgDiagInstall(&traceSink);
}
