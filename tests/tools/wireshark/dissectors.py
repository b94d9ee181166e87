#!/usr/bin/env python3
"""The project's Lua dissectors under tshark, on hand-made frames of both links.

usage: dissectors.py TSHARK LUA_DIR

Every case is one packet of a capture written here; tshark dissects each
capture as JSON, and every case's fields must read back as they were sent.
A bad CRC must be flagged, a frame cut short marked malformed, and no run
may report a Lua error, also on hostile frames of random sizes and contents.
"""
import os
import random
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tsharkJson import dissect  # noqa: E402
from pcapgen import LINKTYPE_IPV4, LINKTYPE_USER0, frame, ipv4_udp, pcap, qknr, qkrf, user0  # noqa: E402

TSHARK, LUA_DIR = sys.argv[1], sys.argv[2]
failures = []


def tshark(path, *options):
    """Dissects a capture; returns each packet's fields (name to list of values)."""
    packets, problems = dissect(TSHARK, LUA_DIR, path, WORK, *options)
    failures.extend(problems)
    return packets


def same(want, got):
    """Numbers compare by value (tshark prints some in hex), texts exactly."""
    if isinstance(want, int):
        try:
            return int(got, 0) == want
        except ValueError:
            return False
    return want == got


def check(cases, packets, prefix, header):
    """cases: (name, frame bytes, expected fields, flags) in capture order.
    Flags: "crc" a bad CRC, "cut" a frame cut short, "none" not this protocol.
    header: the frame's first byte within the packet, to check the header fields."""
    if len(packets) != len(cases):
        failures.append("%s: %d packets read back, %d written" % (prefix, len(packets), len(cases)))
        return
    for (name, data, want, flags), got in zip(cases, packets):
        bad = []
        if "none" in flags:
            if prefix in got:
                bad.append("dissected as " + prefix)
            failures.extend("%s %s: %s" % (prefix, name, b) for b in bad)
            continue
        want = dict(want)
        frame = data[header:]
        if len(frame) >= 10:
            want.setdefault(prefix + ".version", frame[4])
            want.setdefault(prefix + ".type", frame[5])
            want.setdefault(prefix + ".length", struct.unpack(">H", frame[8:10])[0])
            if prefix == "harlowen":
                want.setdefault("harlowen.crc", struct.unpack(">H", frame[6:8])[0])
        if "crc" in flags:
            want.setdefault(prefix + ".crc.status", 0)
        elif "cut" not in flags and len(frame) >= 10:
            want.setdefault(prefix + ".crc.status", 1)
        for field, value in want.items():
            values = value if isinstance(value, list) else [value]
            have = got.get(field, [])
            if len(have) != len(values) or not all(same(w, h) for w, h in zip(values, have)):
                bad.append("%s is %s, sent %s" % (field, have, values))
        if ("crc" in flags) != (prefix + ".crc.bad" in got):
            bad.append("bad CRC flagged: %s" % (prefix + ".crc.bad" in got))
        if ("cut" in flags) != ("_ws.malformed" in got):
            bad.append("malformed: %s" % ("_ws.malformed" in got))
        failures.extend("%s %s: %s" % (prefix, name, b) for b in bad)


# ---- the UDP link -----------------------------------------------------------
TOOL, READER = ("127.0.0.1", 8800), ("127.0.0.2", 40000)


def tag4(sub, tag, state, extra=b"", rssi=0, pad=b""):
    return b"\x00\x00\x00\x00" + bytes([sub]) + struct.pack(">IB", tag, state) + extra + pad + bytes([rssi & 0xFF])


def tag2(sub, tag, state, extra=b"", rssi=0):
    return bytes([sub]) + struct.pack(">IB", tag, state) + extra + bytes([rssi & 0xFF])


sms_payload = bytes([7]) + struct.pack(">IH", 99, 258) + bytes([6, 12, 17, 8, 21, 26, 4]) + "你好".encode("gbk")
login_dial = b"admin".ljust(16, b"\0") + b"******".ljust(16, b"\0") + b"\x0a"
report = tag4(3, 7, 0x00, rssi=-20)  # read with either layout
heartbeat_ack = bytes.fromhex("514B52460426B0010000")

# (name, frame, source, destination, fields, flags)
link_cases = [
    ("login name in GBK", qkrf(4, 0x20, "设备一".encode("gbk") + b"\0"), READER, TOOL,
     {"harlowen.login.name": "设备一"}, ""),
    ("login name to the payload's end", qkrf(4, 0x20, b"dev001"), READER, TOOL, {"harlowen.login.name": "dev001"}, ""),
    ("login accepted", qkrf(4, 0x21, b"\0" + bytes(range(256))), TOOL, READER, {"harlowen.result": 0}, ""),
    ("login refused (worked frame)", bytes.fromhex("514B52460421 91F1 0001 02".replace(" ", "")), TOOL, READER,
     {"harlowen.result": 2}, ""),
    ("authentication answer", qkrf(4, 0x22, bytes(16)), READER, TOOL, {}, ""),
    ("tag report with extra data", qkrf(4, 0x24, tag4(33, 4000000000, 0x60, b"\x01\x02\x03", -60)), READER, TOOL,
     {"harlowen.tag.substation": 33, "harlowen.tag.id": 4000000000, "harlowen.tag.state": 0x60,
      "harlowen.tag.rssi": -60, "harlowen.tag.extra": "01:02:03"}, ""),
    ("tag report: RSSI in the last byte", qkrf(4, 0x24, tag4(0, 1, 0x00, pad=b"\x55\x55", rssi=127)), READER, TOOL,
     {"harlowen.tag.id": 1, "harlowen.tag.rssi": 127}, ""),
    ("substation list", qkrf(4, 0x25, bytes([0, 0, 0, 0, 4, 0, 1, 2, 3])), READER, TOOL,
     {"harlowen.substation.count": 4, "harlowen.substation.state": [0, 1, 2, 3]}, ""),
    ("heartbeat answer (worked frame)", heartbeat_ack, TOOL, READER, {}, ""),
    ("call", qkrf(4, 0x27, bytes([5]) + struct.pack(">I", 123456) + bytes([5, 3])), TOOL, READER,
     {"harlowen.tag.substation": 5, "harlowen.tag.id": 123456, "harlowen.alarm.light_mode": 3}, ""),
    ("short message", qkrf(4, 0x2A, sms_payload), TOOL, READER,
     {"harlowen.tag.substation": 7, "harlowen.tag.id": 99, "harlowen.sms.number": 258,
      "harlowen.sms.time": "2026-12-17 08:21:26", "harlowen.sms.text": "你好"}, ""),
    ("bad CRC", qkrf(4, 0x24, tag4(1, 2, 0, rssi=-1), crc=0x1234), READER, TOOL, {}, "crc"),
    ("frame cut short", qkrf(4, 0x24, tag4(1, 2, 0))[:14], READER, TOOL, {"harlowen.crc.status": 2}, "cut"),
    ("tag report cut short", qkrf(4, 0x24, b"\0\0\0\0\x03\0\0"), READER, TOOL, {}, "cut"),
    ("extra data cut short", qkrf(4, 0x24, tag4(1, 2, 0xE0)), READER, TOOL, {}, "cut"),
    ("text cut short", qkrf(4, 0x2A, sms_payload[:-2]), TOOL, READER, {"harlowen.sms.number": 258}, "cut"),
    ("empty payload where one is needed", qkrf(4, 0x22), READER, TOOL, {}, "cut"),
    ("datagram shorter than a frame", qkrf(4, 0x26)[:9], READER, TOOL, {}, "cut"),
    ("bytes behind the frame", heartbeat_ack + b"\0", TOOL, READER, {}, "cut"),
    # Dialing role: the tool at an ephemeral port, readers at 4099.
    ("dialing login", qkrf(4, 0x01, login_dial), ("127.0.0.1", 50000), ("127.0.0.3", 4099),
     {"harlowen.login.name": "admin", "harlowen.login.password": "******"}, ""),
    ("version-2 reader accepts", qkrf(2, 0x02, b"\0"), ("127.0.0.3", 4099), ("127.0.0.1", 50000), {}, ""),
    ("version-2 tag report", qkrf(2, 0x03, tag2(2, 7, 0x20, b"\xAA", -100)), ("127.0.0.3", 4099),
     ("127.0.0.1", 50000), {"harlowen.tag.layout": 2, "harlowen.tag.substation": 2, "harlowen.tag.id": 7,
                            "harlowen.tag.state": 0x20, "harlowen.tag.rssi": -100}, ""),
    ("version-2 substation list", qkrf(2, 0x05, bytes([2, 3, 0])), ("127.0.0.3", 4099), ("127.0.0.1", 50000),
     {"harlowen.substation.state": [3, 0]}, ""),
    ("version-4 reader accepts", qkrf(4, 0x02, b"\0"), ("127.0.0.4", 4099), ("127.0.0.1", 50001), {}, ""),
    ("version-4 reader's tag report", qkrf(4, 0x03, report), ("127.0.0.4", 4099), ("127.0.0.1", 50001),
     {"harlowen.tag.layout": 4, "harlowen.tag.id": 7}, ""),
    ("link request", qkrf(4, 0x0F, bytes([0, 0, 0, 0, 1, 1])), ("127.0.0.4", 4099), ("127.0.0.1", 50001),
     {"harlowen.substation.state": [1]}, ""),
    ("tag report without a login answer", qkrf(4, 0x03, report), ("127.0.0.5", 4099), ("127.0.0.1", 50002),
     {"harlowen.tag.layout": 4}, ""),
    # Found by the magic on a port of no registration.
    ("on another port", heartbeat_ack, ("127.0.0.1", 9001), ("127.0.0.2", 9002), {}, ""),
    ("preference's port", heartbeat_ack, ("127.0.0.1", 9000), ("127.0.0.2", 9003), {}, ""),
]

# With the reader version preference at 2, extra port 9000 and the heuristic
# off, what changes (by case name).
preference_run = {
    "version-2 tag report": ({"harlowen.tag.layout": 2}, ""),
    "version-4 reader's tag report": ({"harlowen.tag.layout": 4}, ""),
    "tag report without a login answer": ({"harlowen.tag.layout": 2, "harlowen.tag.id": 3}, ""),
    "on another port": ({}, "none"),
    "preference's port": ({}, ""),
}

# ---- the serial link --------------------------------------------------------


def record(mode, name, password, ip, port, dev_id, wifi=None):
    r = bytes([mode]) + name.encode("gbk").ljust(32, b"\0") + password.encode("gbk").ljust(32, b"\0")
    r += bytes(ip) + struct.pack(">H", port) + bytes([0, 192, 168, 1, 195, 255, 255, 255, 0, 192, 168, 1, 1])
    r += bytes([4, 3, 2, 0, 1])
    if wifi:
        r += wifi[0].encode("gbk").ljust(32, b"\0") + wifi[1].encode("gbk").ljust(32, b"\0")
    return r + struct.pack(">i", dev_id)


rs485 = record(1, "读卡器01", "602417", [10, 0, 0, 2], 8800, -2)
wifi = record(0, "admin", "602417", [0, 0, 0, 0], 65535, 2147483647, ("办公室", "secret"))
assert len(rs485) == 93 and len(wifi) == 157


def info(text, kind, rec):
    return text.ljust(16, b"\0") + bytes([kind]) + rec


def rec_fields(mode, name, ip, port, dev_id):
    return {"sorvanta.record.connect_mode": mode, "sorvanta.record.device_name": name,
            "sorvanta.record.platform_ip": ip, "sorvanta.record.platform_port": port,
            "sorvanta.record.device_id": dev_id}


# (name, received?, event, bytes, fields, flags)
serial_cases = [
    ("device information request", False, 0, bytes.fromhex("514B4E520001B0010000"), {"sorvanta.capture.direction": 0}, ""),
    ("RS485 model's information", True, 0, qknr(3, 2, info(b"V2.1", 1, rs485)),
     {"sorvanta.capture.direction": 1, "sorvanta.version_text": "V2.1", "sorvanta.kind": 1,
      **rec_fields(1, "读卡器01", "10.0.0.2", 8800, -2)}, ""),
    ("single-antenna model's information", True, 0, qknr(3, 2, info(b"S1", 2, rs485)),
     {"sorvanta.kind": 2, "sorvanta.record.device_id": -2}, ""),
    ("WIFI model's information", True, 0, qknr(3, 2, info(b"W3.0", 3, wifi)),
     {"sorvanta.kind": 3, "sorvanta.record.wifi_name": "办公室", **rec_fields(0, "admin", "0.0.0.0", 65535, 2147483647)},
     ""),
    ("version text of 16 characters", True, 0, qknr(3, 2, info(b"ABCDEFGHIJKLMNOP", 1, rs485)),
     {"sorvanta.version_text": "ABCDEFGHIJKLMNOP"}, ""),
    ("write, 93 bytes", False, 0, qknr(0, 3, rs485), rec_fields(1, "读卡器01", "10.0.0.2", 8800, -2), ""),
    ("write, 157 bytes", False, 0, qknr(0, 3, wifi),
     {"sorvanta.record.wifi_password": "secret", "sorvanta.record.device_id": 2147483647}, ""),
    ("write acknowledged", True, 0, qknr(3, 4), {}, ""),
    ("frame with a bad CRC", True, 1, qknr(3, 4, crc=0x0102), {"sorvanta.capture.event": 1}, "crc"),
    ("dropped bytes", True, 2, b"\x51\x4B\x00", {}, ""),
    ("late reply", True, 3, qknr(3, 4), {"sorvanta.capture.event": 3}, ""),
    ("record cut short", True, 0, qknr(3, 2, info(b"V2.1", 1, rs485[:40])),
     {"sorvanta.kind": 1, "sorvanta.record.device_name": "读卡器01"}, "cut"),
    ("information without a kind", True, 0, qknr(3, 2, b"V2.1"), {}, "cut"),
    ("frame cut short", True, 0, qknr(3, 2, info(b"V2.1", 1, rs485))[:30], {"sorvanta.crc.status": 2}, "cut"),
    ("header only", True, 0, b"", {}, "cut"),
]


def hostile(seed, count, magic, codes, sizes):
    """Frames of random sizes and contents, the header half right: the magic,
    a known type, sometimes a fitting length and CRC."""
    rnd = random.Random(seed)
    out = []
    for i in range(count):
        payload = bytes(rnd.randrange(256) for _ in range(rnd.choice(sizes)))
        data = frame(magic, rnd.randrange(256), rnd.choice(codes), payload)
        if i % 3 == 1:
            data = data[:rnd.randrange(1, len(data) + 1)]
        elif i % 3 == 2:
            data = data[:8] + bytes([rnd.randrange(256), rnd.randrange(256)]) + data[10:]
        out.append(data)
    return out


def main():
    # Header fields are checked on every case that carries a frame.
    link = [(n, d, w, fl) for n, d, s, t, w, fl in link_cases]
    packets = [ipv4_udp(s[0], s[1], t[0], t[1], d) for n, d, s, t, w, fl in link_cases]
    path = os.path.join(WORK, "link.pcap")
    with open(path, "wb") as out:
        out.write(pcap(LINKTYPE_IPV4, packets))
    check(link, tshark(path), "harlowen", 0)

    changed = [(n, d, preference_run[n][0], preference_run[n][1]) for n, d, w, fl in link if n in preference_run]
    got = [p for (n, *_), p in zip(link, tshark(path, "-o", "harlowen.reader_version:2", "-o",
                                                "harlowen.extra_ports:9000", "--disable-heuristic", "harlowen_udp"))
           if n in preference_run]
    check(changed, got, "harlowen", 0)

    serial = [(n, user0(r, ev, d), w, fl) for n, r, ev, d, w, fl in serial_cases]
    path = os.path.join(WORK, "serial.pcap")
    with open(path, "wb") as out:
        out.write(pcap(LINKTYPE_USER0, [d for n, d, w, fl in serial]))
    # The dropped bytes carry no frame: no header fields to check there.
    got = tshark(path)
    check([c for c in serial if c[0] != "dropped bytes"], [p for c, p in zip(serial, got) if c[0] != "dropped bytes"],
          "sorvanta", 4)
    dropped = [p for c, p in zip(serial, got) if c[0] == "dropped bytes"]
    if not dropped or dropped[0].get("sorvanta.dropped") != ["51:4b:00"] or "sorvanta.type" in dropped[0]:
        failures.append("sorvanta dropped bytes: %s" % (dropped and dropped[0]))

    # Hostile frames: every one dissected, no Lua error (tshark reports those).
    link_codes = list(range(0x01, 0x11)) + list(range(0x20, 0x2D))
    packets = [ipv4_udp("127.0.0.2", 4099, "127.0.0.1", 8800, d)
               for d in hostile(1, 200, b"QKRF", link_codes, [0, 1, 5, 7, 9, 14, 16, 33, 257, 300])]
    serial_frames = hostile(2, 200, b"QKNR", [1, 2, 3, 4], [0, 5, 16, 17, 40, 93, 110, 157, 174, 200])
    records = [bytes([i % 2, i % 4, 0, 0]) + d for i, d in enumerate(serial_frames)] + [b"", b"\x01"]
    for name, linktype, data, prefix in (("hostile-link.pcap", LINKTYPE_IPV4, packets, "harlowen"),
                                         ("hostile-serial.pcap", LINKTYPE_USER0, records, "sorvanta")):
        path = os.path.join(WORK, name)
        with open(path, "wb") as out:
            out.write(pcap(linktype, data))
        got = tshark(path)
        missing = sum(1 for p in got if prefix not in p)
        if len(got) != len(data) or missing:
            failures.append("%s: %d of %d read back, %d not dissected" % (name, len(got), len(data), missing))

    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


with tempfile.TemporaryDirectory() as WORK:
    status = main()
sys.exit(status)
