"""Ports and addresses nobody holds right now, for a test's programs to listen
on, so tests run side by side without meeting on a fixed number (as
freePort.h does for the C++ tests)."""
import random
import socket


def _probe(kind, address, port):
    """The port bound at address:port (0: the kernel picks), or 0."""
    with socket.socket(socket.AF_INET, kind) as s:
        try:
            s.bind((address, port))
        except OSError:
            return 0
        return s.getsockname()[1]


def free_udp_port():
    """A UDP port free on every address, as the listening tools bind it."""
    return _probe(socket.SOCK_DGRAM, "", 0)


def free_tcp_port():
    return _probe(socket.SOCK_STREAM, "", 0)


def free_reader_address():
    """A loopback address away from 127.0.0.1 whose reader port 4099 is free,
    drawn at random so two suites on one machine hardly ever meet."""
    address = "127.0.0.1"
    for _ in range(50):
        address = "127.%d.%d.%d" % (random.randint(1, 254), random.randint(0, 255), random.randint(1, 254))
        if _probe(socket.SOCK_DGRAM, address, 4099) == 4099:
            break
    return address
