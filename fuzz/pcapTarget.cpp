// A capture file as the replay and the tests read it: the whole file, then
// each record as an IPv4/UDP packet. What reads back is written again and must
// read back the same.
#include <cstring>

#include "fuzzTarget.h"
#include "pcapFormat.h"

// Parses the input as a capture, rebuilds a capture from the parsed packets and parses that too,
// requiring equal times and data. On the way, each packet that parses as IPv4/UDP is wrapped anew
// from its addresses, ports and payload and parsed again. A refused file ends the run early,
// provided it left an error text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzExact file(std::vector<uint8_t>(data, data + size));
    uint32_t link = 0;
    std::vector<PcapPacket> packets;
    std::string error;
    const bool ok = pcapParse(file.data(), file.size(), &link, &packets, &error);
    FUZZ_CHECK(ok || !error.empty());
    if (!ok) return 0;

    // The least room the parsed records need: two of 10 bytes take 24 + 2 * (16 + 10) = 76. More
    // than the input's size would mean data the file never held.
    size_t held = PCAP_FILE_HEADER_SIZE;
    std::vector<uint8_t> again = pcapFileHeader(link);
    for (const PcapPacket& p : packets) {
        held += PCAP_RECORD_HEADER_SIZE + p.data.size();
        FuzzExact pkt(p.data);
        uint32_t src, dst;
        uint16_t sp, dp;
        const uint8_t* payload = nullptr;
        size_t n = 0;
        if (pcapIpv4UdpParse(pkt.data(), pkt.size(), &src, &sp, &dst, &dp, &payload, &n)) {
            FUZZ_CHECK(payload >= pkt.data() && payload + n <= pkt.data() + pkt.size());
            const std::vector<uint8_t> wrapped = pcapIpv4Udp(src, sp, dst, dp, payload, n);
            uint32_t s2, d2;
            uint16_t sp2, dp2;
            const uint8_t* p2 = nullptr;
            size_t n2 = 0;
            FUZZ_CHECK(
                pcapIpv4UdpParse(wrapped.data(), wrapped.size(), &s2, &sp2, &d2, &dp2, &p2, &n2));
            // Fields are compared rather than whole packets, so the rebuilt headers may differ
            // from the captured ones.
            FUZZ_CHECK(s2 == src && d2 == dst && sp2 == sp && dp2 == dp && n2 == n);
            FUZZ_CHECK(n == 0 || std::memcmp(p2, payload, n) == 0);
        }
        const std::vector<uint8_t> r = pcapRecord(p.timeUs, p.data.data(), p.data.size());
        again.insert(again.end(), r.begin(), r.end());
    }
    FUZZ_CHECK(held <= size);

    std::vector<PcapPacket> back;
    FUZZ_CHECK(pcapParse(again.data(), again.size(), nullptr, &back, &error));
    FUZZ_CHECK(back.size() == packets.size());
    for (size_t i = 0; i < back.size(); ++i) {
        FUZZ_CHECK(back[i].timeUs == packets[i].timeUs);
        FUZZ_CHECK(back[i].data == packets[i].data);
    }
    return 0;
}
