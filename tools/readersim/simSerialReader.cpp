#include "simSerialReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cfgFrame.h"
#include "configRecord.h"
#include "deviceInfo.h"

namespace {

// The tool builds what it sends in a 200-byte area: a longer length field is
// no frame of the tool's but noise that happens to hold the magic.
constexpr size_t MAX_PAYLOAD = CFG_MAX_SEND_PAYLOAD;

std::string ipText(const CfgIp& a) {
    char b[20];
    std::snprintf(b, sizeof b, "%u.%u.%u.%u", a.octet[0], a.octet[1], a.octet[2], a.octet[3]);
    return b;
}

// Printable ASCII as it is, every other byte (and the quote and backslash) as \xNN.
std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            q += char(c);
        } else {
            char b[8];
            // A newline becomes \x0A: four characters and the terminator, well within b.
            std::snprintf(b, sizeof b, "\\x%02X", c);
            q += b;
        }
    }
    return q + "\"";
}

// Index of the first byte from which the buffer could start a frame: the
// magic, or a prefix of it that runs to the end of the buffer.
size_t magicStart(const std::vector<uint8_t>& b) {
    for (size_t at = 0; at < b.size(); ++at) {
        // Near the end only the bytes left are compared, so a magic split between two reads is
        // kept until its rest arrives. Without a match the result is b.size(), and the caller
        // drops everything.
        const size_t n = std::min(sizeof CFG_MAGIC, b.size() - at);
        if (std::memcmp(b.data() + at, CFG_MAGIC, n) == 0) return at;
    }
    return b.size();
}

}  // namespace

std::string simVersionText(int kind) {
    switch (kind) {
        case KIND_RS485:
            return "SIM-485 V2.1";
        case KIND_SINGLE_ANTENNA:
            return "SIM-ANT V2.1";
        default:
            return "SIM-WIFI V2.1";
    }
}

std::vector<uint8_t> simInitialRecord(int kind) {
    PageValues v;
    v.pageKind = kind;
    v.modeSelection = 1;
    v.deviceName = "dev001";
    v.devicePassword = "602417";
    v.platformIp = {{{192, 168, 1, 100}}, 4};
    v.platformPort = "8800";
    v.ipAddress = {{{192, 168, 1, 195}}, 4};
    v.subnetMask = {{{255, 255, 255, 0}}, 4};
    v.gateway = {{{192, 168, 1, 1}}, 4};
    v.rs485Baud = v.antenna0Baud = v.antenna1Baud = 4;
    v.wifiName = "sim-wifi";
    v.wifiPassword = "wifi-602417";
    uint8_t area[CFG_RECORD_AREA];
    // The call returns the record's length and fills area while the arguments are evaluated,
    // before the vector copies from it.
    std::vector<uint8_t> rec(area, area + cfgWriteRecord(v, WaitLogin{}, area));
    // Set at the factory. A reader takes the record as written, the ID field
    // in either mode, so a tool that keeps the ID writes it back in mode 1 too.
    const size_t idAt = kind == KIND_WIFI ? REC_WIFI_DEVICE_ID : REC_DEVICE_ID;
    const uint32_t id = 1001;
    // Most significant byte first: 1001 is stored as 00 00 03 E9.
    for (int i = 0; i < 4; ++i) rec[idAt + size_t(i)] = uint8_t(id >> (24 - 8 * i));
    return rec;
}

std::string simDescribeRecord(int kind, const uint8_t* record, size_t size) {
    // cfgReadRecord takes a whole device info payload, so the bare record is wrapped in one first.
    // This way the log shows what that decoder makes of the bytes.
    const std::vector<uint8_t> payload =
        cfgEncodeDeviceInfo("", uint8_t(kind), std::vector<uint8_t>(record, record + size));
    const RecordFields f = cfgReadRecord(payload.data(), payload.size(), kind);
    std::string s =
        "connectMode=" + std::to_string(f.connectMode) + " deviceName=" + quoted(f.deviceName) +
        " devicePassword=" + quoted(f.devicePassword) + " platformIp=" + ipText(f.platformIp) +
        " platformPort=" + std::to_string(f.platformPort);
    if (kind == KIND_WIFI) s += " dhcp=" + std::to_string(f.dhcp);
    s += " ipAddress=" + ipText(f.ipAddress) + " subnetMask=" + ipText(f.subnetMask) +
         " gateway=" + ipText(f.gateway);
    if (kind == KIND_RS485) s += " rs485Baud=" + std::to_string(f.rs485Baud);
    if (kind != KIND_SINGLE_ANTENNA) s += " antenna0Baud=" + std::to_string(f.antenna0Baud);
    s += " antenna1Baud=" + std::to_string(f.antenna1Baud);
    if (kind != KIND_SINGLE_ANTENNA) s += " dualAntenna=" + std::to_string(f.dualAntenna);
    s += " deviceId=" + std::to_string(f.deviceId);
    if (kind == KIND_WIFI)
        s += " wifiName=" + quoted(f.wifiName) + " wifiPassword=" + quoted(f.wifiPassword);
    return s;
}

SimSerialReader::SimSerialReader(int kind, uint8_t version, bool silent, SimLog log)
    : kind_(kind),
      version_(version),
      silent_(silent),
      log_(std::move(log)),
      record_(simInitialRecord(kind)) {}

void SimSerialReader::onBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    if (data == nullptr || size == 0) return;
    rx_.insert(rx_.end(), data, data + size);
    for (;;) {
        // Drops noise ahead of the magic. Afterwards rx_ is empty or begins with the magic or a
        // prefix of it.
        rx_.erase(rx_.begin(), rx_.begin() + std::ptrdiff_t(magicStart(rx_)));
        // The length field can be read only once the whole header is there.
        if (rx_.size() < CFG_HEADER_SIZE) return;
        const size_t length = cfgFrameLength(rx_.data());
        if (length > MAX_PAYLOAD) {
            // Only one byte goes, because a real frame may begin inside what looked like this
            // one's payload. It also ensures the loop moves on.
            rx_.erase(rx_.begin());  // look for the next magic
            continue;
        }
        const size_t frameSize = length + CFG_HEADER_SIZE;
        // An incomplete frame stays in rx_ for the next call. The length check above bounds how
        // many bytes it can wait for.
        if (rx_.size() < frameSize) return;
        // The frame pointer points into rx_, so the bytes are erased only after onFrame returns.
        // They go whether or not the frame was accepted.
        onFrame(rx_.data(), frameSize, out);
        rx_.erase(rx_.begin(), rx_.begin() + std::ptrdiff_t(frameSize));
    }
}

void SimSerialReader::onFrame(const uint8_t* frame, size_t size, std::vector<uint8_t>& out) {
    // onBytes passes complete frames only, so the header bytes are present. The type is read
    // before the CRC check just to name it in the log.
    const uint8_t type = frame[5];
    if (!cfgFrameCrcOk(frame, size)) {
        log_("frame type " + std::to_string(type) + " with a wrong CRC ignored");
        return;
    }
    const size_t length = size - CFG_HEADER_SIZE;
    switch (type) {
        case CFG_GET_INFO: {
            log_("info asked" + std::string(silent_ ? ", not answered" : ""));
            if (silent_) return;
            reply(CFG_INFO, cfgEncodeDeviceInfo(simVersionText(kind_), uint8_t(kind_), record_),
                  out);
            return;
        }
        case CFG_SET: {
            // Checked before the record is replaced, so record_ keeps the size its kind needs. A
            // set of another length gets no acknowledgement and is not counted.
            const size_t want = cfgRecordSize(kind_);
            if (length != want) {
                log_("set of " + std::to_string(length) + " bytes ignored, kind " +
                     std::to_string(kind_) + " takes " + std::to_string(want));
                return;
            }
            const uint8_t* rec = frame + CFG_HEADER_SIZE;
            // With keepSettings_ on, only this store is skipped: the set is still counted, logged
            // and acknowledged.
            if (!keepSettings_) record_.assign(rec, rec + length);
            ++setsTaken_;
            log_(std::string(keepSettings_ ? "set, not kept, " : "set ") +
                 simDescribeRecord(kind_, rec, length));
            // A silent reader has stored the record by now; it holds back just the
            // acknowledgement.
            if (!silent_) reply(CFG_SET_ACK, {}, out);
            return;
        }
        default:
            log_("frame type " + std::to_string(type) + " ignored");
            return;
    }
}

void SimSerialReader::reply(uint8_t type, const std::vector<uint8_t>& payload,
                            std::vector<uint8_t>& out) {
    std::vector<uint8_t> frame(payload.size() + CFG_HEADER_SIZE);
    // The buffer starts with room for header and payload, then is cut to the size cfgBuildFrame
    // returns.
    frame.resize(
        cfgBuildFrame(version_, type, payload.data(), payload.size(), frame.data(), frame.size()));
    out.insert(out.end(), frame.begin(), frame.end());
}
