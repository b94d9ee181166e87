"""Frames and classic pcap files for the dissector tests, built byte by byte."""
import struct

LINKTYPE_IPV4 = 228
LINKTYPE_USER0 = 147


def crc16(data):
    c = 0xFFFF
    for b in data:
        c ^= b
        for _ in range(8):
            c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
    return c


def frame(magic, version, code, payload, crc=None, length=None):
    """A frame of either link: magic, version, type, CRC, length, payload."""
    if length is None:
        length = len(payload)
    body = struct.pack(">H", length) + payload
    if crc is None:
        crc = crc16(body)
    return magic + bytes([version, code]) + struct.pack(">H", crc) + body


def qkrf(version, code, payload=b"", **kw):
    return frame(b"QKRF", version, code, payload, **kw)


def qknr(version, code, payload=b"", **kw):
    return frame(b"QKNR", version, code, payload, **kw)


def _ip(addr):
    return bytes(int(x) for x in addr.split("."))


def ipv4_udp(src, sport, dst, dport, data):
    """An IPv4 packet holding one UDP datagram (UDP checksum 0)."""
    udp = struct.pack(">HHHH", sport, dport, 8 + len(data), 0) + data
    head = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 0, 0x4000, 64, 17, 0, _ip(src), _ip(dst))
    s = sum(struct.unpack(">10H", head))
    while s > 0xFFFF:
        s = (s & 0xFFFF) + (s >> 16)
    head = head[:10] + struct.pack(">H", ~s & 0xFFFF) + head[12:]
    return head + udp


def user0(received, kind, data):
    """A serial record: direction, event kind, two zero bytes, then the bytes."""
    return bytes([1 if received else 0, kind, 0, 0]) + data


def pcap(linktype, packets, start=1_800_000_000):
    out = struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, linktype)
    for i, p in enumerate(packets):
        out += struct.pack("<IIII", start + i, 0, len(p), len(p)) + p
    return out
