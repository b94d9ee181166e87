#!/usr/bin/env python3
"""Writes the pictures of sorvanta-cfg: the program icon at 48 x 48 and
16 x 16 (32 bits per pixel), and the two eyes of the device password button:
a green open eye (26 x 17) and a grey eye (27 x 16), 24-bit on the button
face colour. Run from this folder; the outputs are kept in git."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from resourceArt import write_bmp, write_icon  # noqa: E402

FACE = (240, 240, 240)


def eye(w, h, outline, iris, pupil):
    """An almond outline with a round iris, centred in w x h."""
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    half_w, half_h = w / 2.0 - 1.0, h / 2.0 - 1.5

    def lid(x):
        # height of the lid above the centre line at x
        t = (x - cx) / half_w
        return half_h * max(0.0, 1.0 - t * t)

    def pixel(x, y):
        dy = abs(y - cy)
        top = lid(x)
        if abs(dy - top) <= 0.8 and abs(x - cx) <= half_w:
            return outline
        d = math.hypot(x - cx, y - cy)
        if dy < top:
            if d <= 1.6:
                return pupil
            if d <= half_h * 0.75:
                return iris
            return (255, 255, 255)
        return FACE

    return pixel


def icon_pixel(x, y, n):
    """BGRA: a teal disc with a white serial plug (a trapezoid with pins)."""
    s = n / 48.0
    cx, cy = (n - 1) / 2.0, (n - 1) / 2.0
    if math.hypot(x - cx, y - cy) > n / 2.0 - 0.5:
        return (0, 0, 0, 0)
    white = (255, 255, 255, 255)
    teal = (140, 120, 20, 255)
    dark = (90, 70, 10, 255)
    top, bottom = 15 * s, 31 * s
    if top <= y <= bottom:
        inset = (y - top) / (bottom - top) * 4 * s
        left, right = 9 * s + inset, n - 1 - 9 * s - inset
        if left <= x <= right:
            for px, py in ((17, 20), (24, 20), (31, 20), (20.5, 26), (27.5, 26)):
                if math.hypot(x - px * s, y - py * s) <= max(1.0, 2.0 * s):
                    return dark
            return white
    return teal


if __name__ == "__main__":
    for n in (48, 16):
        write_icon("program%d.ico" % n, n, lambda x, y, n=n: icon_pixel(x, y, n))
    write_bmp("eyeVisible.bmp", 26, 17, eye(26, 17, (20, 120, 40), (40, 170, 60), (10, 60, 20)))
    write_bmp("eyeMasked.bmp", 27, 16, eye(27, 16, (110, 110, 110), (160, 160, 160), (80, 80, 80)))
