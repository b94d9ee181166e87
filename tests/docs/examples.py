#!/usr/bin/env python3
"""Runs every shell example of the given Markdown pages against readersim.

examples.py --bin DIR [--bin DIR...] --lua DIR PAGE.md...

Each block fenced as ```sh is run by bash in a working folder of its page
(the page's blocks run in order and share it), inside a private network
namespace in which only loopback is up, with the console tools' folders first
on PATH. The HTML comment on the line before a block says what it needs:

  <!-- example: not run: REASON -->   the block is left out
  serial=K[,K...]     a readersim serial of kind K on a pty pair each; the
                      page's /dev/ttyUSB0, /dev/ttyUSB1, ... name them
  reader="ARGS"       readersim ARGS runs beside the block; a reader that
                      logs in (connect --platform A:PORT) is started once
                      the block's tool holds PORT, so its first login finds
                      the tool however slowly the tool starts
  stdin="LINES"       standard input of the block (\\n between lines)
  stop-after=S        the block runs until stopped: it is ended after S s
  expect="TEXT"       its output (stdout and stderr) must hold TEXT (with the
                      ports named as in the block)
  expect-order="A|B"  its output holds A, and B after it

Addresses 192.168.1.x are turned into 127.0.0.x and the installed dissectors'
folder into --lua before a block runs, so nothing leaves loopback. A block
passes when it exits 0 (or ran until stopped) and holds its expected text.
Ends with "N passed, N failed".
"""
import argparse
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BLOCK_TIMEOUT_S = 60


def enter_namespace():
    if os.environ.get("HARLOWEN_IN_NETNS") == "1":
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        links = subprocess.run(["ip", "-o", "link", "show"], capture_output=True, text=True).stdout
        if any(": lo:" not in l for l in links.splitlines() if l.strip()):
            sys.exit("examples: the namespace has interfaces besides loopback")
        return
    ns = ["unshare", "--net"] if os.getuid() == 0 else ["unshare", "--user", "--map-root-user", "--net"]
    if subprocess.run(ns + ["true"], stderr=subprocess.DEVNULL).returncode != 0:
        sys.exit("examples: cannot make a private network namespace (%s)" % " ".join(ns))
    os.execvp(ns[0], ns + ["--", "env", "HARLOWEN_IN_NETNS=1", sys.executable] + sys.argv)


def blocks(path):
    """(line number, directive or None, body) of each sh block of the page."""
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^( *)```(\S*)\s*$", lines[i])
        if not m:
            i += 1
            continue
        indent, lang, start = len(m.group(1)), m.group(2), i
        j = i + 1
        while j < len(lines) and lines[j].strip() != "```":
            j += 1
        if lang == "sh":
            before = lines[start - 1].strip() if start > 0 else ""
            d = re.match(r"^<!-- example: (.*) -->$", before)
            body = "\n".join(l[indent:] for l in lines[start + 1:j]) + "\n"
            yield start + 1, d.group(1) if d else "", body
        i = j + 1


def parse_directive(text):
    if text.startswith("not run"):
        return None
    opts = {}
    for word in shlex.split(text):
        key, _, value = word.partition("=")
        opts[key] = value
    return opts


def loopback(text):
    return text.replace("192.168.1.", "127.0.0.")


def platform_port(reader_args):
    """The UDP port a "connect" reader logs in to, or None."""
    if reader_args[:1] != ["connect"] or "--platform" not in reader_args[:-1]:
        return None
    return int(reader_args[reader_args.index("--platform") + 1].rpartition(":")[2])


def udp_port_held(port):
    """Whether a socket of this network namespace is bound to the UDP port
    (read from /proc, so the look never takes the port from the tool)."""
    for table in ("/proc/net/udp", "/proc/net/udp6"):
        try:
            rows = open(table).read().splitlines()[1:]
        except OSError:
            continue
        if any(int(r.split()[1].rpartition(":")[2], 16) == port for r in rows if r.strip()):
            return True
    return False


class Beside:
    """readersim and socat started for one block, stopped after it."""

    def __init__(self, readersim, work):
        self.readersim, self.work, self.procs = readersim, work, []

    def start(self, argv, ready=None):
        log = open(os.path.join(self.work, ".beside-%d.log" % len(self.procs)), "w+")
        p = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.procs.append((p, log))
        if ready:
            end = time.monotonic() + 10
            while time.monotonic() < end and p.poll() is None:
                log.seek(0)
                if any(l.startswith(ready) for l in log):
                    return
                time.sleep(0.05)
            log.seek(0)
            raise RuntimeError("%s did not start: %s" % (argv, log.read()))

    def serial(self, kinds):
        ports = []
        for n, kind in enumerate(kinds):
            tool, reader = (os.path.join(self.work, ".pty-%s%d" % (s, n)) for s in ("tool", "reader"))
            self.start(["socat", "pty,raw,echo=0,link=" + tool, "pty,raw,echo=0,link=" + reader])
            end = time.monotonic() + 5
            while not (os.path.exists(tool) and os.path.exists(reader)) and time.monotonic() < end:
                time.sleep(0.05)
            self.start([self.readersim, "serial", "--device", reader, "--kind", kind], "ready")
            ports.append(tool)
        return ports

    def group(self, block):
        """The block's process group, ended with the rest if the block is
        left early (a reader that does not start)."""
        self.block = block

    def stop(self):
        block = getattr(self, "block", None)
        if block is not None and block.poll() is None:
            os.killpg(block.pid, signal.SIGKILL)
            block.wait()
        for p, log in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
            log.close()


def run_block(body, opts, work, env, readersim, lua):
    body = loopback(body).replace("/usr/share/harlowen-tools/wireshark/", lua.rstrip("/") + "/")
    beside = Beside(readersim, work)
    try:
        expect = opts.get("expect", "")
        if opts.get("serial"):
            for n, port in enumerate(beside.serial(opts["serial"].split(","))):
                body = body.replace("/dev/ttyUSB%d" % n, port)
                expect = expect.replace("/dev/ttyUSB%d" % n, port)
        reader = shlex.split(loopback(opts["reader"])) if opts.get("reader") else None
        login_port = platform_port(reader) if reader else None
        if reader and login_port is None:
            beside.start([readersim] + reader, "ready")
        # A script that reads $? itself goes on after a failing command.
        shell = ["bash", "-c", body] if "$?" in body else ["bash", "-e", "-o", "pipefail", "-c", body]
        stdin = opts.get("stdin", "").replace("\\n", "\n")
        p = subprocess.Popen(shell, cwd=work, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, start_new_session=True)
        beside.group(p)
        if login_port is not None:
            # The reader tries again only every few seconds: started before
            # the tool listens, its next try may come after a short block's
            # end. The wait is bounded; a tool that never listens fails below.
            end = time.monotonic() + 10
            while not udp_port_held(login_port) and p.poll() is None and time.monotonic() < end:
                time.sleep(0.02)
            beside.start([readersim] + reader, "ready")
        stop_after = float(opts["stop-after"]) if "stop-after" in opts else None
        try:
            out, _ = p.communicate(stdin.encode() + (b"\n" if stdin else b""),
                                   timeout=stop_after or BLOCK_TIMEOUT_S)
            stopped = False
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGTERM)
            try:
                out, _ = p.communicate(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                out, _ = p.communicate()
            stopped = True
        text = out.decode("utf-8", "replace")
        problems = []
        if stopped and stop_after is None:
            problems.append("did not end within %d s" % BLOCK_TIMEOUT_S)
        if not stopped and p.returncode != 0:
            problems.append("exit %d" % p.returncode)
        if expect not in text:
            problems.append("no %r in its output" % expect)
        at = 0
        for part in opts["expect-order"].split("|") if opts.get("expect-order") else []:
            found = text.find(part, at)
            if found < 0:
                problems.append("no %r after what came before it" % part)
                break
            at = found + len(part)
        return problems, text
    finally:
        beside.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", action="append", required=True)
    ap.add_argument("--lua", required=True)
    ap.add_argument("pages", nargs="+")
    args = ap.parse_args()
    enter_namespace()
    readersim = shutil.which("readersim", path=os.pathsep.join(args.bin))
    env = dict(os.environ)
    env["PATH"] = os.pathsep.join(args.bin + [env.get("PATH", "")])
    # The examples show the defaults.
    for name in ("HARLOWEN_PASSWORD", "SORVANTA_DEVICE_PASSWORD", "SORVANTA_WIFI_PASSWORD"):
        env.pop(name, None)
    passed = failed = 0
    for page in args.pages:
        with tempfile.TemporaryDirectory(prefix="harlowen-examples-") as work:
            env["HOME"] = work
            for line, directive, body in blocks(page):
                opts = parse_directive(directive)
                name = "%s:%d" % (os.path.basename(page), line)
                if opts is None:
                    print("skip %s (%s)" % (name, directive), flush=True)
                    continue
                try:
                    problems, text = run_block(body, opts, work, env, readersim, args.lua)
                except RuntimeError as e:
                    problems, text = [str(e)], ""
                if problems:
                    failed += 1
                    print("FAIL %s: %s\n%s\n--- output ---\n%s" % (name, "; ".join(problems), body,
                                                                  text[-3000:]), flush=True)
                else:
                    passed += 1
                    print("ok   %s" % name, flush=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
