// Writes the initial inputs of every fuzz target: the worked frames and
// records, and the link's usual exchanges in the targets' input formats.
// Usage: fuzz_corpus_gen CORPUS_DIR (files go to CORPUS_DIR/<target>/).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cfgFrame.h"
#include "configRecord.h"
#include "fuzzLink.h"
#include "netFrame.h"
#include "netMessages.h"
#include "pcapFormat.h"
#include "readerProfile.h"
#include "sorvantaFields.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The generators below join small byte strings (frames, payloads, lists) into one input each and
// hand it to put, which writes it as a file under this directory. main sets the directory before
// the first generator runs. The flags and length bytes in front of an input belong to the target's
// format, so a change there has to be followed here.
std::filesystem::path root;

void put(const char* target, const std::string& name, const Bytes& input) {
    const std::filesystem::path dir = root / target;
    // Creates missing parents too and accepts a directory that exists. On failure it throws, and
    // as nothing here catches that, the program ends.
    std::filesystem::create_directories(dir);
    // An input of the same name is overwritten. Binary mode keeps a 0x0A byte from growing into
    // two on Windows.
    std::ofstream f(dir / ("init-" + name), std::ios::binary);
    f.write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
}

// The list holds copies of its parts, so a caller may assign the result to one of them, as in out
// = cat({out, more}).
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Leaves out the terminating NUL; a caller that needs it on the wire adds {0}.
Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// ---- link frames ---------------------------------------------------------
Bytes frame(uint8_t version, uint8_t type, const Bytes& payload) {
    // Room for the header in front of the payload; without a payload the frame is the header
    // alone.
    Bytes f(payload.size() + NET_HEADER_LEN);
    netFrameBuild(f.data(), version, type, payload.data(), payload.size());
    return f;
}

// One datagram in the receive targets' format.
Bytes dgram(const Bytes& d, bool fromOther = false) {
    // The length goes high byte first and shares its 16 bits with the sender mark, so it must stay
    // clear of that bit. Ten bytes from the peer give 00 0A.
    const uint16_t head = uint16_t(d.size() | (fromOther ? FUZZ_FROM_OTHER : 0));
    return cat({{uint8_t(head >> 8), uint8_t(head)}, d});
}

// Marks each datagram as coming from the peer; inputs with a foreign sender are put together by
// hand with dgram.
Bytes recvInput(uint8_t flags, std::initializer_list<Bytes> datagrams) {
    Bytes out{flags};
    for (const Bytes& d : datagrams) out = cat({out, dgram(d)});
    return out;
}

Bytes tagReport(size_t layout, uint32_t tag, uint8_t sub, uint8_t state, int8_t rssi) {
    uint8_t extra[7] = {0x0A, 0xFF, 0x10, 1, 2, 3, 4};
    // The 14 bytes behind the layout hold a four-byte tag, sub, state, all seven extra bytes and
    // the rssi: 4 + 1 + 1 + 7 + 1. The encoder returns how many it used, and the rest is dropped.
    uint8_t p[NET_LAYOUT_V4 + 14];
    size_t n = netTagReportEncode(p, layout, tag, sub, state, extra, rssi);
    return Bytes(p, p + n);
}

// The announced count and the entries present are separate, so a list can promise more than it
// holds. Layout 4, count 10 and held 3 give four zeros, 0A, then 00 01 02.
Bytes substationList(size_t layout, uint8_t count, size_t held) {
    Bytes p(layout, 0);
    p.push_back(count);
    for (size_t i = 0; i < held; ++i) p.push_back(uint8_t(i % 4));
    return p;
}

// Right only for a target that takes its challenge from fuzzChallenge and expects
// FUZZ_DEV_PASSWORD. The digest is made from the fixed-size field, not from the bare password
// string.
Bytes rightAnswer() {
    uint8_t challenge[NET_CHALLENGE_LEN];
    fuzzChallenge(challenge, sizeof challenge);
    uint8_t field[NET_DEV_FIELD_LEN];
    netCopyField(field, sizeof field, FUZZ_DEV_PASSWORD);
    uint8_t digest[NET_DIGEST_LEN];
    netAuthDigest(challenge, field, digest);
    return Bytes(digest, digest + sizeof digest);
}

// The frames the listening role sends, as printed in its worked examples.
std::vector<Bytes> workedFrames() {
    // Spelled out byte by byte instead of built with frame, so they do not depend on
    // netFrameBuild. Bytes 8 and 9 are the payload length, high byte first: the last frame says
    // 0x0010 and 16 bytes follow.
    return {
        {0x51, 0x4B, 0x52, 0x46, 0x04, 0x26, 0xB0, 0x01, 0x00, 0x00},
        {0x51, 0x4B, 0x52, 0x46, 0x04, 0x21, 0x91, 0xF1, 0x00, 0x01, 0x02},
        {0x51, 0x4B, 0x52, 0x46, 0x04, 0x23, 0xCA, 0xB3, 0x00, 0x06, 0x00, 0x0F, 0x00, 0x00, 0x00,
         0x01},
        {0x51, 0x4B, 0x52, 0x46, 0x04, 0x27, 0x3D, 0xEB, 0x00, 0x07, 0x03, 0x00, 0x00, 0x02, 0x01,
         0x05, 0x05},
        {0x51, 0x4B, 0x52, 0x46, 0x04, 0x27, 0xBE, 0x69, 0x00, 0x07, 0x03, 0x00, 0x00, 0x02, 0x01,
         0x01, 0xFF},
        {0x51, 0x4B, 0x52, 0x46, 0x04, 0x2A, 0x05, 0x32, 0x00, 0x10, 0x03, 0x00, 0x00,
         0x02, 0x01, 0x03, 0xE8, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x02, 0x61, 0x62},
    };
}

void recvListen() {
    const char* t = "recv_listen";
    const Bytes login = frame(4, CP_LOGIN_REQ, cat({text(FUZZ_DEV_NAME), {0}}));
    const Bytes auth = frame(4, CP_AUTH_REQ, rightAnswer());
    put(t, "login-auth-report",
        recvInput(0, {login, auth, frame(4, CP_TAG_REPORT, tagReport(4, 513, 3, 0x61, -50)),
                      frame(4, CP_HEART_BEAT_REQ, substationList(4, 34, 34)),
                      frame(4, CP_LABEL_ALARM_ACK, {}), frame(4, CP_LABEL_ALARM_REJ, {}),
                      frame(4, CP_SMS_ACK, {}), frame(4, CP_SMS_REJ, {})}));
    put(t, "login-twice", recvInput(FUZZ_LOGGED_IN, {login, auth, login, auth}));
    // The answer stands alone, with no login before it; the flag stands for a challenge already
    // pending.
    put(t, "answer-pending", recvInput(FUZZ_CHALLENGE_OPEN, {auth}));
    // A login with an upper-case name and no NUL, then answers of 15, 17 and 16 bytes that hold
    // ones instead of a digest.
    put(t, "refusals",
        recvInput(FUZZ_CHALLENGE_OPEN,
                  {frame(4, CP_LOGIN_REQ, text("DEV001")), frame(4, CP_AUTH_REQ, Bytes(15, 1)),
                   frame(4, CP_AUTH_REQ, Bytes(17, 1)), frame(4, CP_AUTH_REQ, Bytes(16, 1))}));
    // Counted from 0, a list of 34 entries ends at 33, so the reports use 0, 33 and 34 to stand on
    // and just past its edges. The highest tag number, nine bare zeros and a version 2 report
    // without layout bytes follow.
    put(t, "reports",
        recvInput(FUZZ_LOGGED_IN, {frame(4, CP_TAG_REPORT, tagReport(4, 1, 0, 0x00, -40)),
                                   frame(4, CP_TAG_REPORT, tagReport(4, 2, 33, 0x2E, -41)),
                                   frame(4, CP_TAG_REPORT, tagReport(4, 3, 34, 0x00, -42)),
                                   frame(4, CP_TAG_REPORT, tagReport(4, 4, 1, 0x0E, -43)),
                                   frame(4, CP_TAG_REPORT, tagReport(4, 0xFFFFFFFF, 5, 0xE1, -9)),
                                   frame(4, CP_TAG_REPORT, Bytes(9, 0)),
                                   frame(2, CP_TAG_REPORT, tagReport(0, 7, 1, 0x20, -60))}));
    // A list of 40 entries, one that promises 10 and holds 3, and a payload shorter than the four
    // layout bytes.
    put(t, "heartbeats",
        recvInput(FUZZ_LOGGED_IN | FUZZ_TICK_EACH,
                  {frame(4, CP_HEART_BEAT_REQ, substationList(4, 40, 40)),
                   frame(4, CP_HEART_BEAT_REQ, substationList(4, 10, 3)),
                   frame(4, CP_HEART_BEAT_REQ, Bytes(3, 0))}));
    // Starts with the flags byte alone, since recvInput cannot mark a datagram as coming from
    // another sender.
    Bytes fromOther{FUZZ_LOGGED_IN};
    fromOther = cat({fromOther, dgram(frame(4, CP_TAG_REPORT, tagReport(4, 9, 2, 0, -30)), true),
                     dgram(frame(4, CP_HEART_BEAT_REQ, substationList(4, 1, 1)), true),
                     dgram(login, true), dgram(auth, true)});
    put(t, "from-other", fromOther);
    const Bytes hb = frame(4, CP_HEART_BEAT_REQ, substationList(4, 2, 2));
    Bytes swapped = hb;
    // Bytes 6 and 7 are the checksum; exchanging them makes it wrong while the length stays right.
    std::swap(swapped[6], swapped[7]);
    Bytes longer = hb;
    longer.push_back(0);
    Bytes badMagic = hb;
    badMagic[3] = 'G';
    // In order: nine bytes, one short of a header; a wrong fourth magic byte; one byte more than
    // the length field says; the exchanged checksum; and one byte more than the receive buffer
    // takes.
    put(t, "broken",
        recvInput(FUZZ_LOGGED_IN, {Bytes(hb.begin(), hb.begin() + 9), badMagic, longer, swapped,
                                   Bytes(NET_RX_BUF_LEN + 1, 0x51)}));
    Bytes unfixed = frame(4, CP_TAG_REPORT, tagReport(4, 77, 4, 0x40, -70));
    // Clears the checksum and the length, which FUZZ_FIX_FRAMES leaves to the target to fill in.
    unfixed[6] = unfixed[7] = unfixed[8] = unfixed[9] = 0;
    put(t, "fix-me", recvInput(FUZZ_LOGGED_IN | FUZZ_FIX_FRAMES, {unfixed}));
    // Frames that this role sends itself arrive here as received ones, named worked-0 to worked-5.
    int i = 0;
    for (const Bytes& f : workedFrames())
        put(t, "worked-" + std::to_string(i++), recvInput(FUZZ_LOGGED_IN, {f}));
}

void recvDial() {
    const char* t = "recv_dial";
    // The heartbeat answer has its list right at the start even at version 4, while LINK_REQ puts
    // four layout bytes in front.
    put(t, "login-v4",
        recvInput(
            FUZZ_READER_V4,
            {frame(4, LOGIN_ACK, {0}), frame(4, TAG_REPORT, tagReport(4, 513, 3, 0x61, -50)),
             frame(4, LINK_REQ, substationList(4, 34, 34)),
             frame(4, HEART_BEAT_ACK, substationList(0, 34, 34)), frame(4, LABEL_ALARM_ACK, {}),
             frame(4, LABEL_ALARM_REJ, {}), frame(4, SMS_ACK, {}), frame(4, SMS_REJ, {})}));
    // The same course at version 2: no reader flag, no layout bytes, and a list of 40 instead of
    // 34.
    put(t, "login-v2",
        recvInput(FUZZ_TICK_EACH,
                  {frame(2, LOGIN_ACK, {0}), frame(2, TAG_REPORT, tagReport(0, 9, 2, 0x2E, -60)),
                   frame(2, HEART_BEAT_ACK, substationList(0, 40, 40))}));
    // A login answer of 1 and an empty one, then a list and a report although no answer of 0 has
    // come.
    put(t, "refused-and-early",
        recvInput(0, {frame(4, LOGIN_ACK, {1}), frame(4, LOGIN_ACK, {}),
                      frame(4, LINK_REQ, substationList(4, 10, 3)),
                      frame(4, TAG_REPORT, tagReport(4, 1, 1, 0, -40))}));
    // The fourth report lacks the layout bytes although the frame is version 4, and the last
    // payload is too short for layout and tag together.
    put(t, "reports",
        recvInput(FUZZ_LOGGED_IN | FUZZ_READER_V4,
                  {frame(4, TAG_REPORT, tagReport(4, 2, 33, 0x2E, -41)),
                   frame(4, TAG_REPORT, tagReport(4, 3, 34, 0x00, -42)),
                   frame(4, TAG_REPORT, tagReport(4, 4, 1, 0x0E, -43)),
                   frame(4, TAG_REPORT, tagReport(0, 5, 1, 0xE0, -44)),
                   frame(4, TAG_REPORT, Bytes(5, 0))}));
    Bytes fromOther{FUZZ_LOGGED_IN};
    fromOther = cat({fromOther, dgram(frame(4, LINK_REQ, substationList(4, 2, 2)), true),
                     dgram(frame(4, LOGIN_ACK, {0}), true),
                     dgram(frame(4, TAG_REPORT, tagReport(0, 5, 1, 0, -44)), true)});
    put(t, "from-other", fromOther);
    int i = 0;
    for (const Bytes& f : workedFrames())
        put(t, "worked-" + std::to_string(i++), recvInput(FUZZ_LOGGED_IN, {f}));
}

void decoders() {
    // The 0 in front of each input below is the target's own leading byte, not part of the
    // message.
    const char* t = "decoders";
    put(t, "report-v4-extra3", cat({{0}, tagReport(4, 513, 3, 0x61, -50)}));
    put(t, "report-v2-extra7", cat({{0}, tagReport(0, 513, 3, 0xE0, -50)}));
    // Five bytes too many, to show what the decoder makes of a report that goes on past its end.
    put(t, "report-long", cat({{0}, tagReport(4, 1, 1, 0x00, -40), Bytes(5, 0x77)}));
    put(t, "list-40", cat({{0}, substationList(4, 40, 40)}));
    put(t, "list-10-of-3", cat({{0}, substationList(0, 10, 3)}));
    put(t, "call", {0, 0x03, 0x00, 0x00, 0x02, 0x01, 0x05, 0x05});
    put(t, "sms",
        {0, 0x03, 0x00, 0x00, 0x02, 0x01, 0x03, 0xE8, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x02,
         0x61, 0x62});
    uint8_t login[NET_LOGIN_REQ_LEN];
    netLoginReqEncode(login, "admin", "602417");
    put(t, "login-request", cat({{0}, Bytes(login, login + sizeof login)}));
    // The name ends at the NUL; the 1 and 2 behind it must not count as part of it.
    put(t, "device-name", cat({{0}, text("dev001"), {0, 1, 2}}));
}

// ---- configuration link --------------------------------------------------
Bytes cfgFrame(uint8_t version, uint8_t type, const Bytes& payload) {
    Bytes f(payload.size() + CFG_HEADER_SIZE);
    // The buffer's full size is passed before resize trims it to the length that cfgBuildFrame
    // returns.
    f.resize(cfgBuildFrame(version, type, payload.data(), payload.size(), f.data(), f.size()));
    return f;
}

// A device-info payload with a realistic record of the kind.
Bytes infoPayload(uint8_t kind) {
    PageValues v;
    v.pageKind = kind;
    // In mode 1 the record carries the page's own name, password and platform port; in mode 0 the
    // wait login would take their place, and it is empty here.
    v.modeSelection = 1;
    v.deviceName = "dev001";
    v.devicePassword = "602417";
    v.platformIp.ip = CfgIp{{192, 168, 1, 10}};
    v.platformIp.filledFields = 4;
    v.platformPort = "8800";
    v.ipAddress.ip = CfgIp{{192, 168, 1, 195}};
    v.subnetMask.ip = CfgIp{{255, 255, 255, 0}};
    v.gateway.ip = CfgIp{{192, 168, 1, 1}};
    // 4 is the highest of the baud selections 0 to 4.
    v.rs485Baud = v.antenna0Baud = v.antenna1Baud = 4;
    v.wifiName = "plant-ap";
    v.wifiPassword = "secret99";
    uint8_t record[CFG_RECORD_AREA];
    const size_t n = cfgWriteRecord(v, WaitLogin{}, record);
    // Passes on just the n bytes that this kind's record uses, not the whole area.
    return cfgEncodeDeviceInfo("V2.1", kind, Bytes(record, record + n));
}

// Chunks in the frame target's format: a length byte before each piece.
Bytes chunked(const Bytes& stream, size_t piece) {
    Bytes out;
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t n = std::min(piece, stream.size() - at);
        // The piece must be 1 to 255. At 256 the length byte would become 0, which the target
        // takes for a quiet line, and at 0 the loop would not advance. Twenty bytes in sevens give
        // pieces of 7, 7 and 6.
        out.push_back(uint8_t(n));
        out.insert(out.end(), stream.begin() + long(at), stream.begin() + long(at + n));
    }
    return out;
}

void cfgFrames() {
    const char* t = "cfg_frames";
    const Bytes info1 = cfgFrame(1, CFG_INFO, infoPayload(KIND_RS485));
    const Bytes info3 = cfgFrame(2, CFG_INFO, infoPayload(KIND_WIFI));
    const Bytes ack = cfgFrame(1, CFG_SET_ACK, {});
    const Bytes getInfo{0x51, 0x4B, 0x4E, 0x52, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00};
    // The byte in front is the target's flags: 0 for a plain run, 1 to have checksums corrected, 2
    // to run without a receiver of the events.
    put(t, "info-whole", cat({{0}, chunked(info1, 255)}));
    put(t, "info-in-sevens", cat({{0}, chunked(info3, 7)}));
    put(t, "info-and-ack", cat({{0}, chunked(cat({info1, ack, getInfo}), 64)}));
    // Version 0 marks a reader that is too old; the payload itself is the same as in the first
    // input.
    put(t, "old-reader", cat({{0}, chunked(cfgFrame(0, CFG_INFO, infoPayload(KIND_RS485)), 200)}));
    put(t, "garbage-then-info", cat({{0}, chunked(cat({text("hello reader"), info1}), 32)}));
    // Flags 0, a chunk of five bytes that starts a frame, then a chunk of length 0. The quiet line
    // must make the cutter give up the five bytes, or the acknowledgement would be taken as their
    // continuation.
    put(t, "fragment-quiet-ack", cat({{0, 5, 0x51, 0x4B, 0x4E, 0x52, 0x00, 0}, chunked(ack, 10)}));
    Bytes oversized = cfgFrame(1, CFG_INFO, {});
    // Byte 8 is the length's high byte, so the empty frame now claims 0x0400 = 1024 payload bytes.
    // With its header that is more than the 1024-byte buffer can hold, and the cutter has to find
    // the acknowledgement behind it.
    oversized[8] = 0x04;
    put(t, "oversized-then-ack", cat({{0}, chunked(cat({oversized, ack}), 20)}));
    Bytes zeroCrc = info1;
    zeroCrc[6] = zeroCrc[7] = 0;
    // The target corrects the joined stream before cutting it up again, so the frame may lie
    // across several pieces of 50.
    put(t, "fix-crc", cat({{1}, chunked(cat({zeroCrc, ack}), 50)}));
    put(t, "no-window", cat({{2}, chunked(cat({info1, ack}), 100)}));
}

Bytes pageInput(uint8_t kind, uint8_t mode, uint8_t bits,
                std::initializer_list<const char*> texts) {
    // The leading 1 selects the record-building mode, and 4, 3 and 2 are the three baud
    // selections. buildRecord reads in exactly this order, so the two must change together.
    Bytes out{1, kind, mode, bits, 4, 3, 2};
    // Four octets and the number of filled fields for each: platform, own address, subnet mask,
    // gateway.
    const uint8_t ips[4][5] = {
        {10, 0, 0, 9, 4}, {192, 168, 1, 195, 4}, {255, 255, 255, 0, 4}, {192, 168, 1, 1, 4}};
    for (const auto& ip : ips) out.insert(out.end(), ip, ip + 5);
    // The first six texts are the page's; a seventh and eighth are read only when bit 2 of bits is
    // set.
    for (const char* s : texts) {
        out.push_back(uint8_t(std::strlen(s)));
        out = cat({out, text(s)});
    }
    return out;
}

void cfgRecord() {
    const char* t = "cfg_record";
    for (uint8_t kind : {KIND_RS485, KIND_SINGLE_ANTENNA, KIND_WIFI}) {
        const std::string k = std::to_string(kind);
        // Mode 0 and version 2. An even version installs the receiver, so the delivered copy is
        // checked too.
        put(t, "info-kind" + k, cat({{0, 2}, infoPayload(kind)}));
        put(t, "page-mode1-kind" + k,
            pageInput(kind, 1, 2, {"dev001", "602417", "8800", "", "plant-ap", "secret99"}));
        // Mode 0 uses the device id, so a number is given there and the password and port stay
        // empty. Bit 0 turns DHCP on, which exempts the Wi-Fi page's gateway from the comparison.
        put(t, "page-mode0-kind" + k,
            pageInput(kind, 0, 1, {"typed", "", "", "1234", "plant-ap", "secret99"}));
    }
    put(t, "info-old-reader", cat({{0, 0}, infoPayload(KIND_RS485)}));
    // Version 1 is odd, so the target installs no receiver.
    put(t, "info-no-window", cat({{0, 1}, infoPayload(KIND_WIFI)}));
    put(t, "info-short", cat({{0, 2}, Bytes(16, 0x31)}));
    // As every byte is 0x03, the kind reads as 3 wherever it is taken from.
    put(t, "info-long", cat({{0, 2}, Bytes(600, 0x03)}));
    // Bit 2 is set, so the last two texts are the login. The device id is one below the smallest
    // 32-bit integer, to try the number conversion at its limit.
    put(t, "page-wait-login",
        pageInput(KIND_WIFI, 0, 4,
                  {"", "", "", "-2147483649", "n", "p", "a-very-long-login-name-of-forty-bytes!!",
                   "pw"}));
    // Blanks, a sign and a trailing letter surround a number that is one too large for 16 bits.
    put(t, "page-numbers", pageInput(KIND_RS485, 1, 0, {"name", "pw", "  +65536x", "", "", ""}));
}

// Edits in the fields target's format: the field's index among the kind's
// fields (bit 7 for a secret) and its text.
Bytes fieldEdits(uint8_t kind, std::initializer_list<std::pair<const char*, const char*>> edits) {
    const std::vector<FieldDef> fields = readerFields(kind);
    const Bytes payload = infoPayload(kind);
    // The payload's length has a single byte, so the payload must stay below 256 bytes.
    Bytes out{kind, 2, uint8_t(payload.size())};
    out = cat({out, payload});
    for (const auto& e : edits) {
        for (size_t i = 0; i < fields.size(); ++i) {
            // A name that the kind does not have matches nothing and adds nothing, so the input
            // stays well formed.
            if (std::strcmp(fields[i].name, e.first) != 0) continue;
            const bool secret = fields[i].type == FieldType::Secret;
            // The index has the low seven bits to itself: field 3 goes in as 0x03, or as 0x83 when
            // it is a secret.
            out.push_back(uint8_t(i | (secret ? 0x80 : 0)));
            out.push_back(uint8_t(std::strlen(e.second)));
            out = cat({out, text(e.second)});
        }
    }
    return out;
}

void cliFieldInputs() {
    const char* t = "cli_fields";
    put(t, "kind1",
        fieldEdits(1, {{"deviceName", "gate-1"},
                       {"devicePassword", "pw-env"},
                       {"platformPort", "9000"},
                       {"ipAddress", "10.0.0.2"},
                       {"rs485Baud", "9600"},
                       {"dualAntenna", "1"}}));
    // Values at the edge of what a field may take: a negative id and an address of two parts.
    put(t, "kind2",
        fieldEdits(2, {{"connectMode", "0"},
                       {"deviceId", "-2"},
                       {"antenna1Baud", "19200"},
                       {"gateway", "10.1"}}));
    // Besides the settings this tries an empty address, a baud rate given as a word, and edits to
    // the version text and the kind.
    put(t, "kind3",
        fieldEdits(3, {{"dhcp", "1"},
                       {"wifiName", "plant-wifi"},
                       {"wifiPassword", "from-stdin"},
                       {"antenna0Baud", "none"},
                       {"platformIp", ""},
                       {"versionText", "V2.1"},
                       {"kind", "4"}}));
    // Made by hand, since infoPayload is meant for kinds with a record: kind 0, version 1 and a
    // payload length of 17.
    put(t, "kind0", Bytes{0, 1, 17, 'V', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// Profiles of each kind as the tools write them, a few broken ones, in the
// profile target's format.
void profileInputs() {
    const char* t = "cfg_profile";
    for (uint8_t kind : {KIND_RS485, KIND_SINGLE_ANTENNA, KIND_WIFI}) {
        const Bytes payload = infoPayload(kind);
        DeviceInfo info;
        // Decoded with version 2, the same that head carries, so the target can start from the
        // settings the text was written from.
        cfgDecodeDeviceInfo(2, payload.data(), payload.size(), info);
        const ReaderSettings r = readerSettingsFromInfo(info);
        const Bytes head = cat({{kind, 2, uint8_t(payload.size())}, payload});
        const std::string k = std::to_string(kind);
        // The byte before the text repeats the flag given to profileJson: 0 for false, 1 for true.
        put(t, "profile-kind" + k, cat({head, {0}, text(profileJson(r, false).c_str())}));
        put(t, "personal-kind" + k, cat({head, {1}, text(profileJson(r, true).c_str())}));
        put(t, "info-kind" + k, cat({head, {0}, text(settingsJson(r, false).c_str())}));
    }
    // A payload length of 0: these inputs bring no reader reply, only the text.
    const Bytes head = cat({{KIND_RS485, 2, 0}});
    // The text breaks off after a colon, where a value has to follow.
    put(t, "malformed", cat({head, {0}, text("{\"kind\": 1, \"platformPort\": ")}));
    // Valid JSON with a string for the kind and a number far beyond any integer type for the id.
    put(t, "wrong-types", cat({head, {1}, text("{\"kind\": \"1\", \"deviceId\": 1e99}")}));
    put(t, "not-object", cat({head, {0}, text("[1, 2, {\"kind\": 3}]")}));
}

// Captures as the tools write them: the link as IPv4/UDP, the serial link
// with its direction header, one in the other byte order with nanoseconds,
// and one whose last record was cut short.
void pcapInputs() {
    const char* t = "pcap_parse";
    const Bytes login = frame(4, CP_LOGIN_REQ, cat({text(FUZZ_DEV_NAME), {0}}));
    const Bytes report = frame(4, CP_TAG_REPORT, tagReport(4, 513, 3, 0x61, -50));
    Bytes net = pcapFileHeader(PCAP_LINKTYPE_IPV4);
    // Microseconds, which makes 1800000000 whole seconds; the second packet follows 1500 later.
    int64_t time = 1800000000000000;
    for (const Bytes& d : {login, report}) {
        const Bytes pkt = pcapIpv4Udp(0xC0A801C3, 4099, 0x7F000001, 8800, d.data(), d.size());
        net = cat({net, pcapRecord(time, pkt.data(), pkt.size())});
        time += 1500;
    }
    put(t, "ipv4", net);
    // The last record's header still promises its full length, but the file ends five bytes early,
    // inside the packet's data.
    put(t, "ipv4-cut", Bytes(net.begin(), net.end() - 5));

    Bytes serial = pcapFileHeader(PCAP_LINKTYPE_USER0);
    const Bytes sent = cfgFrame(2, 0x01, {});
    const Bytes recv = cfgFrame(2, 0x81, Bytes(20, 0x30));
    // One record for each mark. The dropped one has just the first three bytes of the reply, as a
    // fragment would.
    for (const Bytes& r :
         {pcapSerialRecordData(false, PCAP_SERIAL_FRAME, sent.data(), sent.size()),
          pcapSerialRecordData(true, PCAP_SERIAL_BAD_CRC, recv.data(), recv.size()),
          pcapSerialRecordData(true, PCAP_SERIAL_DROPPED, recv.data(), 3)})
        serial = cat({serial, pcapRecord(time, r.data(), r.size())});
    put(t, "user0", serial);

    // Big-endian, nanosecond times, one record.
    const Bytes pkt = pcapIpv4Udp(0x7F000001, 8800, 0x7F000001, 4099, report.data(), report.size());
    const uint32_t n = uint32_t(pkt.size());
    // The file header gives version 2.4, a limit of 65535 bytes and link type 228, all high byte
    // first. The time is 0x6B49D200 = 1800000000 seconds and 0x3B9AC9FF = 999999999 nanoseconds,
    // the largest fraction below a full second. The length stands twice, as captured and as
    // original size.
    put(t, "big-nano",
        cat({{0xA1, 0xB2, 0x3C, 0x4D, 0, 2, 0,    4,    0, 0, 0, 0,
              0,    0,    0,    0,    0, 0, 0xFF, 0xFF, 0, 0, 0, 228},
             {0x6B, 0x49, 0xD2, 0x00, 0x3B, 0x9A, 0xC9, 0xFF},
             {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)},
             {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)},
             pkt}));
}

// Links for the replay to pick from: a listening reader among the tool's
// answers, a dialled version-2 reader, and the same link behind Ethernet.
void replayInputs() {
    const char* t = "replay_plan";
    const uint32_t tool = 0x7F000001, reader = 0xC0A801C3;
    struct Dgram {
        bool fromReader;
        Bytes frame;
    };
    // Turns a list of frames into a capture file. The sender decides which address and port come
    // first, and before is put in front of every packet, empty where the link type starts with the
    // IP header. The packets are a quarter of a second apart.
    auto capture = [&](uint16_t toolPort, uint16_t readerPort, const std::vector<Dgram>& link,
                       const Bytes& before, uint32_t linkType) {
        Bytes file = pcapFileHeader(linkType);
        int64_t time = 1800000000000000;
        for (const Dgram& d : link) {
            const Bytes pkt = d.fromReader ? pcapIpv4Udp(reader, readerPort, tool, toolPort,
                                                         d.frame.data(), d.frame.size())
                                           : pcapIpv4Udp(tool, toolPort, reader, readerPort,
                                                         d.frame.data(), d.frame.size());
            const Bytes rec = cat({before, pkt});
            file = cat({file, pcapRecord(time, rec.data(), rec.size())});
            time += 250000;
        }
        return file;
    };
    // Both directions share one capture, so whoever picks the reader's side has to tell it from
    // the tool's answers by direction.
    const std::vector<Dgram> listening = {
        {true, frame(4, CP_LOGIN_REQ, cat({text(FUZZ_DEV_NAME), {0}}))},
        {false, frame(4, CP_LOGIN_ACK, Bytes(NET_LOGIN_ACK_LEN))},
        {true, frame(4, CP_TAG_REPORT, tagReport(4, 513, 3, 0x61, -50))},
        {true, frame(4, CP_HEART_BEAT_REQ, substationList(4, 34, 34))},
        {false, frame(4, CP_HEART_BEAT_ACK, {})},
        {true, frame(4, CP_TAG_REPORT, tagReport(4, 514, 33, 0x00, -20))},
    };
    // The tool asks at version 4, the reader answers at version 2, and the tool's next request is
    // at version 2 as well.
    const std::vector<Dgram> dialing = {
        {false, frame(4, LOGIN_REQ, Bytes(NET_LOGIN_REQ_LEN, 0x30))},
        {true, frame(2, LOGIN_ACK, {0})},
        {true, frame(2, TAG_REPORT, tagReport(0, 77, 1, 0x20, -40))},
        {false, frame(2, HEART_BEAT_REQ, {})},
        {true, frame(2, HEART_BEAT_ACK, substationList(0, 34, 34))},
    };
    put(t, "listening", capture(8800, 6000, listening, {}, PCAP_LINKTYPE_IPV4));
    put(t, "dialing", capture(51000, 4099, dialing, {}, PCAP_LINKTYPE_IPV4));
    // Twelve bytes of hardware addresses, then 0x0800, the type that announces IPv4.
    const Bytes ethernet = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x08, 0x00};
    put(t, "ethernet", capture(8800, 6000, listening, ethernet, 1));
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing is written unless exactly one directory is named.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_corpus_gen CORPUS_DIR\n");
        return 2;
    }
    root = argv[1];
    // The order does not matter: every generator writes to a directory of its own and none reads
    // another's files.
    recvListen();
    recvDial();
    decoders();
    cfgFrames();
    cfgRecord();
    cliFieldInputs();
    profileInputs();
    pcapInputs();
    replayInputs();
    return 0;
}
