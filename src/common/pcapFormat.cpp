/*
 * Builds and reads capture data in memory buffers, with no state kept between calls. For writing,
 * a caller emits the file header once and then records, whose data may come from the IPv4/UDP
 * wrapper or the serial wrapper. For reading, the file parser yields packets whose bytes the UDP
 * parser can then take apart. The file structures are written little-endian, while the IP and UDP
 * fields are big-endian, hence the two families of helpers.
 */
#include "pcapFormat.h"

namespace {

// Stored little-endian, the microsecond magic is the bytes D4 C3 B2 A1; the parser learns both
// byte order and time unit from these four bytes.
constexpr uint32_t kMagicUs = 0xA1B2C3D4;
constexpr uint32_t kMagicNs = 0xA1B23C4D;
constexpr size_t kIpHeader = 20;
constexpr size_t kUdpHeader = 8;
// The total length field has 16 bits, so 65535 - 20 - 8 = 65507 bytes of payload is the most that
// fits.
constexpr size_t kMaxIpPayload = 65535 - kIpHeader - kUdpHeader;

void putLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void putLe16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void putBe16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void putBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Returns false so that a parser can report and leave in one statement; error may be null.
bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// One's complement sum of 16-bit words with the carries folded back in. The checksum field must
// still be zero when this runs, and an odd last byte would not be counted.
uint16_t ipChecksum(const uint8_t* p, size_t len) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < len; i += 2) sum += be16(p + i);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

}  // namespace

std::vector<uint8_t> pcapFileHeader(uint32_t linkType) {
    std::vector<uint8_t> out;
    out.reserve(PCAP_FILE_HEADER_SIZE);
    putLe32(out, kMagicUs);
    putLe16(out, 2);  // version 2.4
    putLe16(out, 4);
    putLe32(out, 0);  // thiszone
    putLe32(out, 0);  // sigfigs
    putLe32(out, PCAP_SNAPLEN);
    putLe32(out, linkType);
    return out;
}

std::vector<uint8_t> pcapRecord(int64_t timeUs, const uint8_t* data, size_t len) {
    // The seconds field is an unsigned 32-bit number, so later times are clamped instead of
    // wrapping round.
    constexpr int64_t kLastUs = int64_t(0xFFFFFFFF) * 1000000 + 999999;
    if (timeUs < 0) timeUs = 0;
    if (timeUs > kLastUs) timeUs = kLastUs;
    if (!data) len = 0;
    const size_t kept = len < PCAP_SNAPLEN ? len : PCAP_SNAPLEN;
    std::vector<uint8_t> out;
    out.reserve(PCAP_RECORD_HEADER_SIZE + kept);
    putLe32(out, uint32_t(timeUs / 1000000));
    putLe32(out, uint32_t(timeUs % 1000000));
    // The stored length comes first, then the original one: 70000 bytes of data are recorded as
    // 65535 and 70000.
    putLe32(out, uint32_t(kept));
    putLe32(out, uint32_t(len > 0xFFFFFFFFu ? 0xFFFFFFFFu : len));
    out.insert(out.end(), data, data + kept);
    return out;
}

bool pcapParse(const uint8_t* bytes, size_t len, uint32_t* linkType,
               std::vector<PcapPacket>* packets, std::string* error) {
    // Cleared before any check. If a later record is malformed, the packets read before it stay in
    // the list although the result is false.
    if (packets) packets->clear();
    if (!bytes || len < PCAP_FILE_HEADER_SIZE)
        return fail(error, "shorter than a pcap file header");
    bool big;
    bool nano;
    const uint32_t magic = le32(bytes);
    if (magic == kMagicUs || magic == kMagicNs) {
        big = false;
        nano = magic == kMagicNs;
    } else {
        const uint32_t swapped = be32(bytes);
        if (swapped != kMagicUs && swapped != kMagicNs)
            return fail(error, "not a pcap file (magic)");
        big = true;
        nano = swapped == kMagicNs;
    }
    auto u32 = [big](const uint8_t* p) { return big ? be32(p) : le32(p); };
    const uint32_t major = big ? be16(bytes + 4) : uint16_t(bytes[4] | bytes[5] << 8);
    if (major != 2) return fail(error, "unsupported pcap version");
    const uint32_t link = u32(bytes + 20) & 0x0FFFFFFF;  // the upper bits carry FCS flags
    if (linkType) *linkType = link;

    size_t at = PCAP_FILE_HEADER_SIZE;
    // at never passes len, so the subtraction cannot wrap. Fewer than 16 bytes left over end the
    // loop as a success.
    while (len - at >= PCAP_RECORD_HEADER_SIZE) {
        const uint8_t* h = bytes + at;
        const uint32_t sec = u32(h);
        const uint32_t frac = u32(h + 4);
        const uint32_t incl = u32(h + 8);
        const uint32_t orig = u32(h + 12);
        if (frac >= (nano ? 1000000000u : 1000000u))
            return fail(error, "record time fraction out of range");
        // Tested before the cut-short check below, so an absurd length is an error and is not
        // taken for a truncated tail.
        if (incl > 0x10000000u) return fail(error, "record length out of range");
        if (orig < incl) return fail(error, "record longer than its original");
        if (incl > len - at - PCAP_RECORD_HEADER_SIZE) break;  // the last record cut short
        at += PCAP_RECORD_HEADER_SIZE;
        // Without a packet list the records are still checked and stepped over.
        if (packets) {
            PcapPacket p;
            // Nanoseconds are truncated: a fraction of 1234567 becomes 1234 microseconds.
            p.timeUs = int64_t(sec) * 1000000 + (nano ? frac / 1000 : frac);
            p.data.assign(bytes + at, bytes + at + incl);
            packets->push_back(std::move(p));
        }
        at += incl;
    }
    return true;
}

std::vector<uint8_t> pcapIpv4Udp(uint32_t srcIp, uint16_t srcPort, uint32_t dstIp, uint16_t dstPort,
                                 const uint8_t* payload, size_t len) {
    if (!payload) len = 0;
    if (len > kMaxIpPayload) len = kMaxIpPayload;
    std::vector<uint8_t> out;
    out.reserve(kIpHeader + kUdpHeader + len);
    out.push_back(0x45);  // version 4, 5 words of header
    out.push_back(0);     // DSCP/ECN
    putBe16(out, uint16_t(kIpHeader + kUdpHeader + len));
    putBe16(out, 0);       // identification
    putBe16(out, 0x4000);  // don't fragment
    out.push_back(64);     // TTL
    out.push_back(17);     // UDP
    putBe16(out, 0);       // checksum, filled in below
    putBe32(out, srcIp);
    putBe32(out, dstIp);
    // Computed while bytes 10 and 11 are still zero, then stored there high byte first.
    const uint16_t sum = ipChecksum(out.data(), kIpHeader);
    out[10] = uint8_t(sum >> 8);
    out[11] = uint8_t(sum);
    putBe16(out, srcPort);
    putBe16(out, dstPort);
    putBe16(out, uint16_t(kUdpHeader + len));
    putBe16(out, 0);  // no UDP checksum
    out.insert(out.end(), payload, payload + len);
    return out;
}

bool pcapIpv4UdpParse(const uint8_t* pkt, size_t len, uint32_t* srcIp, uint16_t* srcPort,
                      uint32_t* dstIp, uint16_t* dstPort, const uint8_t** payload,
                      size_t* payloadLen) {
    if (!pkt || len < kIpHeader) return false;
    if (pkt[0] >> 4 != 4) return false;
    // The low four bits count 4-byte words, so 5 means 20 bytes; a larger value skips IP options.
    const size_t ihl = size_t(pkt[0] & 0x0F) * 4;
    if (ihl < kIpHeader || ihl > len) return false;
    if (pkt[9] != 17) return false;
    // The mask keeps the more-fragments bit and the offset but drops don't-fragment, so the 0x4000
    // that pcapIpv4Udp writes passes.
    if ((be16(pkt + 6) & 0x3FFF) != 0) return false;  // a fragment
    // Bytes after the total length, such as link padding, are ignored.
    const size_t total = be16(pkt + 2);
    if (total < ihl + kUdpHeader || total > len) return false;
    const uint8_t* udp = pkt + ihl;
    const size_t udpLen = be16(udp + 4);
    if (udpLen < kUdpHeader || udpLen > total - ihl) return false;
    // Outputs are written only after every check has passed, and each pointer may be null.
    if (srcIp) *srcIp = be32(pkt + 12);
    if (dstIp) *dstIp = be32(pkt + 16);
    if (srcPort) *srcPort = be16(udp);
    if (dstPort) *dstPort = be16(udp + 2);
    if (payload) *payload = udp + kUdpHeader;
    if (payloadLen) *payloadLen = udpLen - kUdpHeader;
    return true;
}

std::vector<uint8_t> pcapSerialRecordData(bool received, uint8_t kind, const uint8_t* bytes,
                                          size_t len) {
    if (!bytes) len = 0;
    std::vector<uint8_t> out;
    out.reserve(PCAP_SERIAL_HEADER + len);
    // A received frame of kind 1 begins 01 01 00 00.
    out.push_back(received ? 1 : 0);
    out.push_back(kind);
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), bytes, bytes + len);
    return out;
}
