"""Writers of the Win32 programs' picture resources, shared by the res/makeArt.py
scripts: a 24-bit bitmap and a one-image 32-bit icon, each drawn from a
function of the pixel's place. Rows go out bottom-up, as both formats want."""
import struct


def write_bmp(path, w, h, pixel):
    """24-bit bitmap; pixel(x, y) gives (r, g, b)."""
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + pixels)


def write_icon(path, n, pixel):
    """n x n icon of 32 bits per pixel; pixel(x, y) gives (b, g, r, a)."""
    xor = bytearray()
    for y in range(n - 1, -1, -1):
        for x in range(n):
            xor += bytes(pixel(x, y))
    mask_stride = ((n + 31) // 32) * 4
    mask = b"\0" * (mask_stride * n)  # alpha decides
    info = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + bytes(xor) + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + image)
