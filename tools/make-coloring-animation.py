#!/usr/bin/env python3
"""Writes resources/textures/coloring_animation.png, the mask of the colouring fill: a 128 x 128
grey ramp that is dark in the middle and light at the corners, with a gentle five-fold ripple, so
that a new colour spreads from the middle of a picture outward in a flower-like front. Run from
the repository's top folder; the result is committed."""
import math
import struct
import zlib

SIZE = 128


def value(x, y):
    dx = (x + 0.5) / SIZE - 0.5
    dy = (y + 0.5) / SIZE - 0.5
    d = math.hypot(dx, dy) / math.hypot(0.5, 0.5)
    a = math.atan2(dy, dx)
    v = d * 0.9 + 0.06 * math.sin(a * 5 + d * 12) + 0.05
    return int(round(max(0.0, min(1.0, v)) * 255))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main():
    rows = []
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            g = value(x, y)
            row += bytes([g, g, g, 255])
        rows.append(bytes(row))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
    with open("resources/textures/coloring_animation.png", "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
