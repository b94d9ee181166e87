#!/usr/bin/env python3
"""Writes the test tools' picture resources: the page background (465 x 230,
24-bit, a dark block behind the tag table) and the 32 x 32 32-bit program
icon. Run from this folder; the outputs are kept in git."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../scripts"))
from resourceArt import write_bmp, write_icon  # noqa: E402


def background_pixel(x, y):
    """A dark block behind the tag table on the dialog's light face."""
    light, dark = (240, 240, 240), (60, 60, 60)
    return dark if 150 <= x <= 451 and 10 <= y <= 198 else light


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


if __name__ == "__main__":
    write_bmp("background.bmp", 465, 230, background_pixel)
    write_icon("program.ico", 32, icon_pixel)
