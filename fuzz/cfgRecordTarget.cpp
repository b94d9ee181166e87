// The configuration record both ways. Mode 0: a CFG_INFO payload into
// DeviceInfo and the fields each page reads from it. Mode 1: a record built
// from arbitrary control texts and selections, then read back.
// Input: a mode byte, then the mode's bytes.
#include <cstring>
#include <string>

#include "cfgFrameThread.h"
#include "cfgLinkEventsCheck.h"
#include "cfgNumber.h"
#include "configRecord.h"
#include "deviceInfo.h"
#include "fieldRules.h"

namespace {

// The first byte's low bit picks the direction. An even byte passes the rest to the reply handler
// and then reads the payload as every kind listed here; an odd one fills page values, writes a
// record and compares what is read back. Both ways end in cfgReadRecord and checkFields. The list
// holds 4, 255 and -1 besides the named kinds, so the reader also meets unexpected ones.
const int kKinds[] = {KIND_PORT_PAGE, KIND_RS485, KIND_SINGLE_ANTENNA, KIND_WIFI, 4, 255, -1};

void checkFields(const RecordFields& f) {
    FUZZ_CHECK(f.versionText.size() <= CFG_VERSION_TEXT);
    for (const std::string* s : {&f.deviceName, &f.devicePassword, &f.wifiName, &f.wifiPassword}) {
        FUZZ_CHECK(s->size() <= CFG_TEXT_FIELD);
        // A std::string can carry a NUL inside, so this checks that a text was cut at its
        // terminator.
        FUZZ_CHECK(s->find('\0') == std::string::npos);
    }
    for (uint8_t code : {f.rs485Baud, f.antenna0Baud, f.antenna1Baud}) {
        // The code may be any byte of an arbitrary payload; it must map to a selection of 0 to 4
        // or to -1.
        const int sel = cfgBaudSelection(code);
        FUZZ_CHECK(sel >= -1 && sel <= 4);
    }
}

void readEveryKind(const uint8_t* payload, size_t size) {
    for (int kind : kKinds) {
        checkFields(cfgReadRecord(payload, size, kind));
        (void)cfgShowsDeviceIdAtInit(kind, 0);
    }
}

void deviceInfo(FuzzReader& in) {
    const uint8_t version = in.byte();
    // An odd version runs without a receiver, so the handler must also cope with having nobody to
    // tell.
    const bool withEvents = (version & 1) == 0;
    FuzzExact payload(in.rest());
    cfgLinkReset();
    FuzzLinkEvents events;
    if (withEvents) cfgSetLinkEvents(&events);
    cfgOnDeviceInfo(FUZZ_PORT, version, payload.data(), payload.size());
    // The receiver fails on version 0 and on payloads too short to hold the kind, so for those the
    // count must stay 0.
    if (events.deliveries == 1) {
        const DeviceInfo& info = events.last;
        // A payload longer than the store is cut to CFG_INFO_STORE, a shorter one is kept whole.
        FUZZ_CHECK(info.payloadLength == std::min(payload.size(), size_t(CFG_INFO_STORE)));
        FUZZ_CHECK(std::memcmp(info.payload, payload.data(), info.payloadLength) == 0);
        // A page reads the copy it was handed, for its own kind and the others.
        FuzzExact copy(std::vector<uint8_t>(info.payload, info.payload + info.payloadLength));
        readEveryKind(copy.data(), copy.size());
    }
    cfgLinkReset();
    // Read directly as well, so payloads that were cut or never delivered reach the reader at full
    // length.
    readEveryKind(payload.data(), payload.size());
    // Null data must be withstood even when the size beside it is not 0.
    readEveryKind(nullptr, payload.size());
}

CfgIpEntry ipEntry(FuzzReader& in) {
    CfgIpEntry e;
    for (uint8_t& o : e.ip.octet) o = in.byte();
    // Keeps the count between 0 and 4, whatever the byte: 9 gives 4.
    e.filledFields = in.byte() % 5;
    return e;
}

// What a control read into a buffer of max + 1 bytes gives.
std::string asRead(const std::string& s, size_t max) {
    // The text ends at its first NUL or after max characters, whichever comes first: with max 29,
    // a 40-character text gives its first 29.
    return std::string(s.c_str(), std::min(std::strlen(s.c_str()), max));
}

void buildRecord(FuzzReader& in) {
    PageValues v;
    // The signed cast lets kinds and selections be negative: 0xFF becomes -1. The order of the
    // reads is the input format, which pageInput in the corpus generator follows.
    v.pageKind = int8_t(in.byte());
    v.modeSelection = int8_t(in.byte());
    // Bit 0 is DHCP, bit 1 the dual antenna, and bit 2 says that two login texts follow the page's
    // six.
    const uint8_t bits = in.byte();
    v.dhcp = bits & 1;
    v.dualAntenna = bits & 2;
    v.rs485Baud = int8_t(in.byte());
    v.antenna0Baud = int8_t(in.byte());
    v.antenna1Baud = int8_t(in.byte());
    v.platformIp = ipEntry(in);
    v.ipAddress = ipEntry(in);
    v.subnetMask = ipEntry(in);
    v.gateway = ipEntry(in);
    v.deviceName = in.text();
    v.devicePassword = in.text();
    v.platformPort = in.text();
    v.deviceId = in.text();
    v.wifiName = in.text();
    v.wifiPassword = in.text();
    WaitLogin login;
    if (bits & 4) {
        login.waitLoginName = in.text();
        login.waitLoginPassword = in.text();
    }

    (void)cfgCheckPage(v);
    // Filled with 0xA5, so a byte the writer leaves unset does not pass for a zero.
    FuzzExact out(std::vector<uint8_t>(CFG_RECORD_AREA, 0xA5));
    const size_t n = cfgWriteRecord(v, login, out.data());
    FUZZ_CHECK(n == cfgRecordSize(v.pageKind));
    // A kind without a record writes nothing, so there is nothing to read back.
    if (n == 0) return;

    // Read it back as a device-info payload carries it.
    std::vector<uint8_t> payload(CFG_PAYLOAD_RECORD_AT, 0);
    payload.insert(payload.end(), out.data(), out.data() + n);
    FuzzExact p(payload);
    const RecordFields f = cfgReadRecord(p.data(), p.size(), v.pageKind);
    checkFields(f);
    // Every selection but 0 connects, negative ones too: -1 must come back as mode 1.
    const bool connects = v.modeSelection != 0;
    FUZZ_CHECK(f.connectMode == (connects ? 1 : 0));
    if (connects) {
        FUZZ_CHECK(f.deviceName == asRead(v.deviceName, 29));
        FUZZ_CHECK(f.devicePassword == asRead(v.devicePassword, 29));
        // The port keeps its low 16 bits: 65536 comes back as 0.
        FUZZ_CHECK(f.platformPort == uint16_t(cfgAtoi(asRead(v.platformPort, 29).c_str())));
        FUZZ_CHECK(std::memcmp(f.platformIp.octet, v.platformIp.ip.octet, 4) == 0);
    } else {
        // In this mode the name field carries the login name, not the page's device name.
        FUZZ_CHECK(f.deviceName == asRead(login.waitLoginName, CFG_TEXT_FIELD));
        FUZZ_CHECK(f.deviceId == cfgAtoi(asRead(v.deviceId, 31).c_str()));
    }
    if (v.pageKind == KIND_WIFI) {
        FUZZ_CHECK(f.wifiName == asRead(v.wifiName, 31));
        FUZZ_CHECK(f.wifiPassword == asRead(v.wifiPassword, 31));
    }
    // A Wi-Fi page with DHCP is exempt; the other kinds must keep the gateway even with the DHCP
    // bit set, however many fields count as filled.
    if (!(v.pageKind == KIND_WIFI && v.dhcp))
        FUZZ_CHECK(std::memcmp(f.gateway.octet, v.gateway.ip.octet, 4) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader in(data, size);
    if (in.byte() & 1)
        buildRecord(in);
    else
        deviceInfo(in);
    return 0;
}
