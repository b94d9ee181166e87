#!/usr/bin/env python3
"""The dissectors on the tools' own captures: harlowen-cli in both roles
against readersim, sorvanta-cli against readersim's serial side, all on
loopback and pty pairs.

usage: toolCaptures.py TSHARK CAPINFOS LUA_DIR READERSIM HARLOWEN_CLI SORVANTA_CLI

capinfos accepts each capture; tshark dissects every packet with a good CRC,
nothing malformed and no Lua error; the fields agree with what the tools
showed (the tag table's last rows, the reader's settings).
"""
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from freePort import free_reader_address, free_udp_port  # noqa: E402
from tsharkJson import dissect  # noqa: E402

TSHARK, CAPINFOS, LUA_DIR, READERSIM, HARLOWEN_CLI, SORVANTA_CLI = sys.argv[1:7]
NAME = "gate-7"
failures = []


def ready(proc, what, seconds=10):
    """Waits for a program's "ready" line."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        line = proc.stdout.readline()
        if not line:
            break
        if line.strip() == b"ready":
            return True
    failures.append(what + " never said ready")
    return False


def last_rows(json_lines):
    """(tag id, substation) to (state, extra bytes) of the last table shown."""
    rows = {}
    for line in json_lines.splitlines():
        event = json.loads(line)
        if event.get("event") == "tick":
            rows = {(r["tagId"], r["substation"]): (r["state"], r["extra"].replace(" ", ""))
                    for r in event["rows"]}
    return rows


def last_reports(packets, code):
    """The same, from the last tag report of each tag in a capture."""
    rows = {}
    for p in packets:
        if [int(t, 0) for t in p.get("harlowen.type", [])] != [code] or "harlowen.tag.id" not in p:
            continue
        key = (int(p["harlowen.tag.id"][0]), int(p["harlowen.tag.substation"][0]))
        rows[key] = (int(p["harlowen.tag.state"][0], 0), "".join(p.get("harlowen.tag.extra", [""])).replace(":", ""))
    return rows


def common_checks(path, prefix, work):
    """capinfos takes it; every packet is ours, with a good CRC and whole."""
    run = subprocess.run([CAPINFOS, path], capture_output=True, timeout=60)
    if run.returncode != 0:
        failures.append("capinfos refuses %s: %s" % (os.path.basename(path), run.stderr.decode(errors="replace")))
    packets, problems = dissect(TSHARK, LUA_DIR, path, work)
    failures.extend(problems)
    if not packets:
        failures.append(os.path.basename(path) + ": no packets")
    for what, ok in (("not dissected", lambda p: prefix in p),
                     ("CRC not good", lambda p: p.get(prefix + ".crc.status") == ["1"]),
                     ("malformed", lambda p: "_ws.malformed" not in p)):
        bad = [i for i, p in enumerate(packets, 1) if not ok(p)]
        if bad:
            failures.append("%s: %d packets %s, the first %s" % (os.path.basename(path), len(bad), what, bad[:5]))
    return packets


def udp_links(work):
    listen_cap, dial_cap = os.path.join(work, "listen.pcap"), os.path.join(work, "dial.pcap")
    listen_out, dial_out = open(os.path.join(work, "listen.json"), "wb"), open(os.path.join(work, "dial.json"), "wb")
    # The reader dialled waits at port 4099 of an address of its own; the
    # listening tool takes a port nobody holds.
    reader_address, port = free_reader_address(), str(free_udp_port())
    dialled = subprocess.Popen([READERSIM, "wait", "--bind", reader_address, "--version", "2", "--tags", "4",
                                "--rate", "20", "--duration", "4"], stdout=subprocess.PIPE)
    listening = subprocess.Popen([HARLOWEN_CLI, "listen", "--port", port, "--name", NAME, "--json",
                                  "--duration", "7", "--capture", listen_cap], stdin=subprocess.PIPE,
                                 stdout=listen_out)
    reader = subprocess.Popen([READERSIM, "connect", "--platform", "127.0.0.1:" + port, "--name", NAME,
                               "--tags", "5", "--substations", "3", "--rate", "20", "--duration", "4"],
                              stdout=subprocess.DEVNULL)
    dialing = None
    if ready(dialled, "readersim wait"):
        dialing = subprocess.Popen([HARLOWEN_CLI, "dial", "--reader", reader_address, "--json", "--duration", "7",
                                    "--capture", dial_cap], stdin=subprocess.PIPE, stdout=dial_out)
    for p in (reader, dialled, listening, dialing):
        if p is None:
            continue
        try:
            p.wait(timeout=30)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            failures.append("%s did not stop" % " ".join(p.args[:2]))
        if p.stdin:
            p.stdin.close()
        if p.stdout:
            p.stdout.close()
    listen_out.close()
    dial_out.close()
    if dialing is None:
        return

    packets = common_checks(listen_cap, "harlowen", work)
    names = [n for p in packets for n in p.get("harlowen.login.name", [])]
    if names[:1] != [NAME]:
        failures.append("listening capture: login names %s, the reader sent %s" % (names[:3], NAME))
    table = last_rows(open(os.path.join(work, "listen.json"), encoding="utf-8").read())
    captured = last_reports(packets, 0x24)
    if len(table) != 5 or captured != table:
        failures.append("listening capture's last reports %s, the table showed %s" % (captured, table))

    packets = common_checks(dial_cap, "harlowen", work)
    logins = [p for p in packets if p.get("harlowen.type") == ["0x01"]]
    if not logins or logins[0].get("harlowen.login.name") != ["admin"] or \
            set(logins[0].get("harlowen.login.password", ["?"])[0]) != {"*"}:
        failures.append("dialing capture's login: %s" % (logins[:1]))
    answers = [p.get("harlowen.version") for p in packets if p.get("harlowen.type") == ["0x02"]]
    if not answers or answers[0] != ["2"]:
        failures.append("dialing capture: login answers of versions %s" % answers)
    layouts = {l for p in packets for l in p.get("harlowen.tag.layout", [])}
    assumed = [p for p in packets if "harlowen.tag.layout.assumed" in p]
    if layouts != {"2"} or assumed:
        failures.append("dialing capture: tag report layouts %s, %d assumed" % (layouts, len(assumed)))
    table = last_rows(open(os.path.join(work, "dial.json"), encoding="utf-8").read())
    captured = last_reports(packets, 0x03)
    if len(table) != 4 or captured != table:
        failures.append("dialing capture's last reports %s, the table showed %s" % (captured, table))


def serial_link(work):
    path = os.path.join(work, "serial.pcap")
    reader_end, tool_end = os.path.join(work, "reader"), os.path.join(work, "tool")
    pair = subprocess.Popen(["socat", "pty,raw,echo=0,link=" + reader_end, "pty,raw,echo=0,link=" + tool_end],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.monotonic() + 10
    while not (os.path.exists(reader_end) and os.path.exists(tool_end)) and time.monotonic() < end:
        time.sleep(0.05)
    reader = subprocess.Popen([READERSIM, "serial", "--device", reader_end, "--kind", "3", "--duration", "20"],
                              stdout=subprocess.PIPE)
    info = {}
    if ready(reader, "readersim serial"):
        run = subprocess.run([SORVANTA_CLI, "--port", tool_end, "--capture", path, "info", "--json"],
                             capture_output=True, timeout=30)
        if run.returncode == 0:
            info = json.loads(run.stdout)
        else:
            failures.append("sorvanta-cli info: %d %s" % (run.returncode, run.stderr.decode(errors="replace")))
    for p in (reader, pair):
        p.kill()
        p.wait()
    reader.stdout.close()
    if not info:
        return
    packets = common_checks(path, "sorvanta", work)
    seen = [(p.get("sorvanta.capture.direction"), p.get("sorvanta.type")) for p in packets]
    if seen != [(["0"], ["1"]), (["1"], ["2"])]:
        failures.append("serial capture: direction and type %s, want the request and its answer" % seen)
        return
    answer = packets[1]
    want = {"sorvanta.version": info["version"], "sorvanta.kind": info["kind"],
            "sorvanta.version_text": info["versionText"], "sorvanta.record.connect_mode": info["connectMode"],
            "sorvanta.record.device_name": info["deviceName"], "sorvanta.record.platform_ip": info["platformIp"],
            "sorvanta.record.platform_port": info["platformPort"], "sorvanta.record.device_id": info["deviceId"],
            "sorvanta.record.wifi_name": info["wifiName"], "sorvanta.record.ip_address": info["ipAddress"]}
    for field, value in want.items():
        if answer.get(field) != [str(value)]:
            failures.append("serial capture: %s is %s, sorvanta-cli showed %s" % (field, answer.get(field), value))


with tempfile.TemporaryDirectory() as work:
    udp_links(work)
    serial_link(work)
for f in failures:
    print("FAIL", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
