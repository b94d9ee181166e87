/*
 * Holds the pcap writer and reader to the bytes of the classic format, and then to each other.
 * Small helpers build files by hand in either byte order, including forms the writer does not
 * produce, and parse runs the reader on them and gathers its outputs in a Parsed. Example tests
 * pin exact bytes and refusals. The RapidCheck laws, built on request, check that written data
 * reads back and that arbitrary input yields no more than it holds. IPv4/UDP wrapping gets the
 * same treatment, and serial records are compared byte by byte.
 */
#include "pcapFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef HARLOWEN_PROPERTIES
#include <rapidcheck/gtest.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// The first vector is taken by value, so a caller's vector stays as it was and can be extended
// again for the next case.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// A file header as another writer may have made it.
Bytes header(bool big, uint32_t magic, uint32_t link, uint16_t major = 2) {
    auto u32 = big ? be32 : le32;
    Bytes version = big ? Bytes{uint8_t(major >> 8), uint8_t(major), 0, 4}
                        : Bytes{uint8_t(major), uint8_t(major >> 8), 4, 0};
    return cat(cat(cat(cat(u32(magic), version), u32(0)), cat(u32(0), u32(65535))), u32(link));
}

// An orig of 0 stands for the length of the data; another value makes the record claim a different
// original length, as for a frame that was cut.
Bytes record(bool big, uint32_t sec, uint32_t frac, const Bytes& data, uint32_t orig = 0) {
    auto u32 = big ? be32 : le32;
    const uint32_t n = uint32_t(data.size());
    return cat(cat(cat(u32(sec), u32(frac)), cat(u32(n), u32(orig ? orig : n))), data);
}

// ok has no default; parse sets it before the value is returned.
struct Parsed {
    bool ok;
    uint32_t link = 0;
    std::vector<PcapPacket> packets;
    std::string error;
};

// Parsed from an exact heap copy, so the address sanitizer sees any read past the end.
Parsed parse(const Bytes& file) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size() + 1]);
    // memcpy must not be given a null pointer even for zero bytes, and an empty vector may have
    // one.
    if (!file.empty()) std::memcpy(exact.get(), file.data(), file.size());
    Parsed p;
    // Empty input goes in as a null pointer with size 0, which the reader has to refuse without
    // touching it.
    p.ok =
        pcapParse(file.empty() ? nullptr : exact.get(), file.size(), &p.link, &p.packets, &p.error);
    return p;
}

TEST(PcapWrite, HeaderAndRecordAreTheClassicLayout) {
    // The writer uses little-endian order: the magic A1B2C3D4 starts with D4, the version is 2.4,
    // and the link type 228 is the first byte of the last word.
    EXPECT_EQ(pcapFileHeader(PCAP_LINKTYPE_IPV4),
              (Bytes{0xD4, 0xC3, 0xB2, 0xA1, 2,   0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                     0xFF, 0xFF, 0,    0,    228, 0, 0, 0}));
    EXPECT_EQ(pcapFileHeader(PCAP_LINKTYPE_USER0)[20], 147);
    const uint8_t data[] = {0xAA, 0xBB, 0xCC};
    // 1700000000 s is 0x6553F100 and 123456 us is 0x0001E240, each stored low byte first. Captured
    // and original length are both 3.
    EXPECT_EQ(pcapRecord(1700000000123456, data, 3),
              (Bytes{0x00, 0xF1, 0x53, 0x65, 0x40, 0xE2, 0x01, 0, 3, 0, 0, 0, 3, 0, 0, 0,  //
                     0xAA, 0xBB, 0xCC}));
    // A frame above the snaplen keeps its first 65535 bytes and says how long it was.
    const Bytes big(70000, 0x5A);
    const Bytes r = pcapRecord(0, big.data(), big.size());
    ASSERT_EQ(r.size(), PCAP_RECORD_HEADER_SIZE + 65535);
    // Bytes 8 to 15 are the two lengths: what was kept, then what the frame had.
    EXPECT_EQ(Bytes(r.begin() + 8, r.begin() + 16), cat(le32(65535), le32(70000)));
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 8), Bytes(8, 0)) << "a time before 1970 is 1970";
}

TEST(PcapParse, ReadsEitherByteOrderAndNanoseconds) {
    // Two records of different length, so a wrong step from the first to the second would spoil
    // the second.
    const Bytes a{1, 2, 3}, b{9};
    struct {
        bool big;
        uint32_t magic;
        // The unit follows the magic: microseconds for A1B2C3D4, nanoseconds for A1B23C4D. In the
        // latter, 654321999 is cut down to 654321 us, not rounded up.
        uint32_t frac;
        int64_t expectUs;
    } cases[] = {
        {false, 0xA1B2C3D4, 654321, 1000654321},
        {true, 0xA1B2C3D4, 654321, 1000654321},
        {false, 0xA1B23C4D, 654321999, 1000654321},
        {true, 0xA1B23C4D, 654321999, 1000654321},
    };
    for (const auto& c : cases) {
        const Parsed p =
            parse(cat(cat(header(c.big, c.magic, 0x10000000 | 147), record(c.big, 1000, c.frac, a)),
                      record(c.big, 1001, 0, b)));
        SCOPED_TRACE(testing::Message() << c.big << " " << std::hex << c.magic);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.link, 147u) << "the FCS bits are not the link type";
        ASSERT_EQ(p.packets.size(), 2u);
        EXPECT_EQ(p.packets[0].timeUs, c.expectUs);
        EXPECT_EQ(p.packets[0].data, a);
        EXPECT_EQ(p.packets[1].timeUs, 1001000000);
        EXPECT_EQ(p.packets[1].data, b);
    }
}

TEST(PcapParse, DropsALastRecordCutShortAndRefusesWhatIsMalformed) {
    const Bytes good = cat(pcapFileHeader(228), record(false, 5, 0, {1, 2, 3, 4}));
    // The last record is 16 + 4 bytes. Cuts of 1 to 4 take data and leave its header whole; cuts
    // of 5 to 19 leave a broken header. Both count as an unfinished write, so the file still
    // parses, without that record.
    for (size_t cut = 1; cut < PCAP_RECORD_HEADER_SIZE + 4; ++cut) {
        const Parsed p = parse(Bytes(good.begin(), good.end() - cut));
        ASSERT_TRUE(p.ok) << cut;
        EXPECT_TRUE(p.packets.empty()) << cut;
    }
    EXPECT_EQ(parse(good).packets.size(), 1u);

    const Bytes h = pcapFileHeader(228);
    // Unlike a cut tail, these are errors. A fraction must stay below one second, and the original
    // length may not be less than the captured one. The huge length has no data behind it either,
    // but is refused for its size and not taken for a record cut short.
    struct {
        const char* what;
        Bytes file;
    } bad[] = {
        {"empty", {}},
        {"header cut", Bytes(h.begin(), h.end() - 1)},
        {"magic", header(false, 0xA1B2C3D5, 228)},
        {"pcapng", cat(be32(0x0A0D0D0A), Bytes(20, 0))},
        {"version", header(false, 0xA1B2C3D4, 228, 3)},
        {"microseconds past a second", cat(h, record(false, 1, 1000000, {1}))},
        {"nanoseconds past a second",
         cat(header(false, 0xA1B23C4D, 228), record(false, 1, 1000000000, {1}))},
        {"original shorter", cat(h, record(false, 1, 0, {1, 2}, 1))},
        {"huge length",
         cat(h, cat(cat(le32(0), le32(0)), cat(le32(0x7FFFFFFF), le32(0x7FFFFFFF))))},
    };
    for (const auto& c : bad) {
        const Parsed p = parse(c.file);
        EXPECT_FALSE(p.ok) << c.what;
        // A refusal has to come with a reason a user can be shown.
        EXPECT_FALSE(p.error.empty()) << c.what;
    }
}

TEST(PcapIpv4Udp, WrapsWithTheRightHeadersAndReadsThemBack) {
    const uint8_t payload[] = {'a', 'b'};
    const Bytes pkt = pcapIpv4Udp(0x7F000001, 8800, 0x0A010203, 4099, payload, 2);
    // The total length 30 is 20 + 8 + 2 and the UDP length 10 is 8 + 2. The other header words add
    // up to 0x15034, folded to 0x5035, whose complement is the checksum 0xAFCA. The UDP checksum
    // stays 0, which IPv4 permits as "not computed".
    EXPECT_EQ(pkt, (Bytes{0x45, 0,    0,    30,   0, 0,  0x40, 0, 64,  17,
                          0xAF, 0xCA, 127,  0,    0, 1,  10,   1, 2,   3,  //
                          0x22, 0x60, 0x10, 0x03, 0, 10, 0,    0, 'a', 'b'}));
    uint32_t src = 0, dst = 0;
    uint16_t sp = 0, dp = 0;
    const uint8_t* at = nullptr;
    size_t n = 0;
    ASSERT_TRUE(pcapIpv4UdpParse(pkt.data(), pkt.size(), &src, &sp, &dst, &dp, &at, &n));
    EXPECT_EQ(src, 0x7F000001u);
    EXPECT_EQ(sp, 8800);
    EXPECT_EQ(dst, 0x0A010203u);
    EXPECT_EQ(dp, 4099);
    EXPECT_EQ(Bytes(at, at + n), Bytes(payload, payload + 2));

    // With IP options the UDP header starts later; a trailer past the IP length is not payload.
    Bytes opts = pkt;
    // The low half of 0x46 is 6 words, a 24-byte header, so the total length becomes 24 + 8 + 2 =
    // 34. The header checksum is left as it was and the packet is still accepted: the reader does
    // not verify it.
    opts[0] = 0x46;
    opts[3] = 34;
    opts.insert(opts.begin() + 20, {1, 1, 1, 0});
    opts.push_back(0xEE);
    ASSERT_TRUE(pcapIpv4UdpParse(opts.data(), opts.size(), &src, &sp, &dst, &dp, &at, &n));
    EXPECT_EQ(Bytes(at, at + n), Bytes(payload, payload + 2));

    // Each case changes one byte of a packet that parses, so the refusal has a single cause. For
    // example, 0x4F claims a 60-byte header in 30 bytes, a total of 27 is below 20 + 8, and a UDP
    // length of 11 exceeds the 10 bytes that IP leaves.
    struct {
        const char* what;
        size_t at;
        uint8_t value;
    } refused[] = {
        {"IPv6", 0, 0x65},
        {"header below 20", 0, 0x44},
        {"header past the end", 0, 0x4F},
        {"TCP", 9, 6},
        {"more fragments", 6, 0x60},
        {"fragment offset", 7, 1},
        {"total past end", 3, 31},
        {"total below UDP", 3, 27},
        {"UDP length past IP", 25, 11},
        {"UDP length below 8", 25, 7},
    };
    for (const auto& c : refused) {
        Bytes b = pkt;
        b[c.at] = c.value;
        EXPECT_FALSE(pcapIpv4UdpParse(b.data(), b.size(), &src, &sp, &dst, &dp, &at, &n)) << c.what;
    }
    // 28 is the IP header plus the UDP header; with less, the fields to be read are not all there.
    for (size_t len = 0; len < 28; ++len)
        EXPECT_FALSE(pcapIpv4UdpParse(pkt.data(), len, &src, &sp, &dst, &dp, &at, &n)) << len;
}

// The four bytes in front are the direction (0 or 1), the kind and two zeros. A record without
// data is valid and consists of these four alone, and a null pointer is accepted for it.
TEST(PcapSerial, DirectionHeaderThenTheBytes) {
    const uint8_t b[] = {0x7E, 0x01};
    EXPECT_EQ(pcapSerialRecordData(false, PCAP_SERIAL_FRAME, b, 2), (Bytes{0, 0, 0, 0, 0x7E, 1}));
    EXPECT_EQ(pcapSerialRecordData(true, PCAP_SERIAL_LATE_REPLY, b, 2),
              (Bytes{1, 3, 0, 0, 0x7E, 1}));
    EXPECT_EQ(pcapSerialRecordData(true, PCAP_SERIAL_DROPPED, nullptr, 0), (Bytes{1, 2, 0, 0}));
}

#ifdef HARLOWEN_PROPERTIES

RC_GTEST_PROP(PcapLaw, ParseGivesBackWhatWasWritten, ()) {
    const auto link = *rc::gen::element(PCAP_LINKTYPE_IPV4, PCAP_LINKTYPE_USER0);
    // The seconds field has 32 bits, so times stay below 0xFFFFFFFF seconds; a later one could not
    // read back as written.
    const auto times = *rc::gen::container<std::vector<int64_t>>(
        rc::gen::inRange<int64_t>(0, int64_t(0xFFFFFFFF) * 1000000));
    Bytes file = pcapFileHeader(link);
    std::vector<PcapPacket> written;
    for (int64_t t : times) {
        const auto data = *rc::gen::arbitrary<Bytes>();
        written.push_back({t, data});
        file = cat(file, pcapRecord(t, data.data(), data.size()));
    }
    const Parsed p = parse(file);
    RC_ASSERT(p.ok);
    RC_ASSERT(p.link == link);
    RC_ASSERT(p.packets.size() == written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        RC_ASSERT(p.packets[i].timeUs == written[i].timeUs);
        RC_ASSERT(p.packets[i].data == written[i].data);
    }
    // Cut anywhere after the header, it still reads: the records that were complete.
    const size_t cut = *rc::gen::inRange<size_t>(PCAP_FILE_HEADER_SIZE, file.size() + 1);
    const Parsed q = parse(Bytes(file.begin(), file.begin() + cut));
    RC_ASSERT(q.ok);
    RC_ASSERT(q.packets.size() <= written.size());
    // The packets found must match the written ones from the first on, so a cut removes records
    // from the end and alters none.
    for (size_t i = 0; i < q.packets.size(); ++i) RC_ASSERT(q.packets[i].data == written[i].data);
}

RC_GTEST_PROP(PcapLaw, Ipv4UdpWrapReadsBack,
              (uint32_t srcIp, uint16_t srcPort, uint32_t dstIp, uint16_t dstPort,
               const Bytes& payload)) {
    const Bytes pkt = pcapIpv4Udp(srcIp, srcPort, dstIp, dstPort, payload.data(), payload.size());
    // A header whose checksum is right sums to all ones.
    uint32_t sum = 0;
    // Ten big-endian words, the checksum among them, stay far below 32 bits, so the carries can be
    // folded in after the loop.
    for (size_t i = 0; i < 20; i += 2) sum += uint32_t(pkt[i] << 8 | pkt[i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    RC_ASSERT(sum == 0xFFFFu);
    uint32_t s = 0, d = 0;
    uint16_t sp = 0, dp = 0;
    const uint8_t* at = nullptr;
    size_t n = 0;
    RC_ASSERT(pcapIpv4UdpParse(pkt.data(), pkt.size(), &s, &sp, &d, &dp, &at, &n));
    RC_ASSERT(s == srcIp && sp == srcPort && d == dstIp && dp == dstPort);
    // Equal in length as well as content, so an empty payload has to come back with a length of 0.
    RC_ASSERT(Bytes(at, at + n) == payload);
}

RC_GTEST_PROP(PcapLaw, AnyBytesNeverReadOutside, (const Bytes& tail, bool big, bool nano)) {
    // Mostly behind a valid header, so the records' reader is reached.
    const Bytes file = cat(header(big, nano ? 0xA1B23C4D : 0xA1B2C3D4, 228), tail);
    const Parsed p = parse(file);
    // p.ok is not required, since random tails are often refused; packets collected before a
    // refusal are counted too. Each packet must be covered by its data plus a 16-byte record
    // header from the tail, so none can be made up or overlap.
    size_t total = 0;
    for (const PcapPacket& k : p.packets) total += k.data.size() + PCAP_RECORD_HEADER_SIZE;
    RC_ASSERT(total <= tail.size());
    // The random packets go on to the IPv4 reader with null for every output, so it has to accept
    // callers that want just the verdict.
    for (const PcapPacket& k : p.packets) {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[k.data.size() + 1]);
        if (!k.data.empty()) std::memcpy(exact.get(), k.data.data(), k.data.size());
        (void)pcapIpv4UdpParse(exact.get(), k.data.size(), nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
    }
    (void)parse(tail);
}

#endif

}  // namespace
