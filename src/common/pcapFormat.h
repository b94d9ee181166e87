// The classic pcap file format, as Wireshark, tshark, tcpdump and capinfos
// read it: building a file's header and records, wrapping a datagram in the
// IPv4 and UDP headers it travelled with, and reading a whole file back.
// Pure: no file calls. Addresses and ports are in host order, as NetAddr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t PCAP_LINKTYPE_IPV4 = 228;   // raw IPv4
constexpr uint32_t PCAP_LINKTYPE_USER0 = 147;  // the serial link, with the direction header below

// What a serial record's direction header says in its second byte.
constexpr uint8_t PCAP_SERIAL_FRAME = 0;
constexpr uint8_t PCAP_SERIAL_BAD_CRC = 1;
constexpr uint8_t PCAP_SERIAL_DROPPED = 2;
constexpr uint8_t PCAP_SERIAL_LATE_REPLY = 3;
constexpr size_t PCAP_SERIAL_HEADER = 4;

constexpr uint32_t PCAP_SNAPLEN = 65535;
constexpr size_t PCAP_FILE_HEADER_SIZE = 24;
constexpr size_t PCAP_RECORD_HEADER_SIZE = 16;

struct PcapPacket {
    int64_t timeUs;
    std::vector<uint8_t> data;
};

// Classic, microsecond times, snaplen 65535, written little-endian.
std::vector<uint8_t> pcapFileHeader(uint32_t linkType);

// One record: its header, then the bytes (cut at the snaplen). A time before
// 1970 is written as 1970, one after 2106 as the last second.
std::vector<uint8_t> pcapRecord(int64_t timeUs, const uint8_t* data, size_t len);

// Reads a whole classic pcap (either byte order, µs or ns magic); false with a
// reason on anything malformed; a last record cut short is dropped, not an
// error. Never reads outside the buffer.
bool pcapParse(const uint8_t* bytes, size_t len, uint32_t* linkType,
               std::vector<PcapPacket>* packets, std::string* error);

// IPv4 header checksum right, UDP checksum 0 (none). A payload longer than
// an IPv4 datagram holds is cut.
std::vector<uint8_t> pcapIpv4Udp(uint32_t srcIp, uint16_t srcPort, uint32_t dstIp, uint16_t dstPort,
                                 const uint8_t* payload, size_t len);

// The addresses, ports and payload of an IPv4 packet carrying UDP; false for
// anything else or anything cut short. *payload points into pkt.
bool pcapIpv4UdpParse(const uint8_t* pkt, size_t len, uint32_t* srcIp, uint16_t* srcPort,
                      uint32_t* dstIp, uint16_t* dstPort, const uint8_t** payload,
                      size_t* payloadLen);

// USER0 record: 4-byte header, then the bytes. byte 0: 0 = sent by the tool,
// 1 = received by the tool; byte 1: the PCAP_SERIAL_ kind; bytes 2-3: 0.
std::vector<uint8_t> pcapSerialRecordData(bool received, uint8_t kind, const uint8_t* bytes,
                                          size_t len);
