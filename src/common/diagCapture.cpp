/*
 * Turns the events held in a diagnostics log into a capture file, and builds a file name from a
 * local time. The save works on a copy of the events, so the log can go on filling meanwhile.
 */
#include "diagCapture.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "captureFile.h"

bool diagCaptureSave(const DiagSource& source, const std::filesystem::path& target,
                     std::string* error) {
    std::vector<PcapPacket> packets;
    for (const DiagEvent& e : source.log->events()) {
        PcapPacket p{e.timeUs, {}};
        // Events without record data are left out, so the capture may hold fewer packets than the
        // log has rows.
        if (source.captureData(e, &p.data)) packets.push_back(std::move(p));
    }
    return captureSave(target, source.captureLinkType, packets, error);
}

std::string diagCaptureName(int64_t timeUs) {
    const std::time_t t = std::time_t(timeUs / 1000000);
    // std::localtime shares one buffer: one caller at a time.
    static std::mutex localTimeLock;
    std::tm tm{};
    {
        std::lock_guard<std::mutex> g(localTimeLock);
        // Copied while the lock is held; if the conversion fails, tm stays zeroed and the stamp
        // reads "19000100-000000".
        if (const std::tm* p = std::localtime(&t)) tm = *p;
    }
    char stamp[72];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return std::string("抓包-") + stamp + ".pcap";
}
