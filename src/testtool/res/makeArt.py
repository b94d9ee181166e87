#!/usr/bin/env python3
"""Writes the test tools' picture resources: the page background (465 x 230,
24-bit, a dark block behind the tag table) and the 32 x 32 32-bit program
icon. Run from this folder; the outputs are kept in git."""
import math
import struct


def background(path):
    w, h = 465, 230
    light, dark = (240, 240, 240), (60, 60, 60)
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(h - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(w):
            r, g, b = dark if 150 <= x <= 451 and 10 <= y <= 198 else light
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + pixels)


def icon_pixel(x, y):
    """BGRA of the icon: a blue disc with white signal arcs around a dot."""
    cx, cy = 15.5, 15.5
    d = math.hypot(x - cx, y - cy)
    if d > 15.5:
        return (0, 0, 0, 0)
    white = (255, 255, 255, 255)
    blue = (200, 110, 30, 255)
    # arcs open to the upper right, around a dot at the lower left
    ax, ay = 10.0, 22.0
    a = math.hypot(x - ax, y - ay)
    upper_right = x >= ax - 0.5 and y <= ay + 0.5
    if a <= 2.5:
        return white
    for radius in (7.0, 12.0, 17.0):
        if upper_right and abs(a - radius) <= 1.3:
            return white
    return blue


def program_icon(path):
    n = 32
    xor = bytearray()
    for y in range(n - 1, -1, -1):  # bottom-up
        for x in range(n):
            xor += bytes(icon_pixel(x, y))
    mask = b"\0" * (4 * n)  # 32 bits per row; alpha decides
    info = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + bytes(xor) + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + image)


if __name__ == "__main__":
    background("background.bmp")
    program_icon("program.ico")
