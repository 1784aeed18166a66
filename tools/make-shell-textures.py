#!/usr/bin/env python3
"""Writes the shell's interface pictures into resources/textures/shell/: panel.png, a 64 x 64
white rounded square (corner radius 28) drawn as a nine-slice behind panels and buttons, and
dot.png, a 32 x 32 white disc for the spinner. Edges are antialiased by 4 x 4 supersampling.
Run from the repository's top folder; the results are committed."""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(path, size, coverage):
    rows = b"".join(b"\x00" + b"".join(bytes((255, 255, 255, coverage(x, y))) for x in range(size))
                    for y in range(size))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def supersampled(inside, n=4):
    def coverage(x, y):
        hits = sum(inside(x + (i + 0.5) / n, y + (j + 0.5) / n) for i in range(n) for j in range(n))
        return int(round(255 * hits / (n * n)))
    return coverage


def rounded(size, radius):
    def inside(px, py):
        # Distance from the nearest corner centre, for points in a corner square.
        cx = min(max(px, radius), size - radius)
        cy = min(max(py, radius), size - radius)
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius
    return inside


def disc(size):
    r = size / 2.0
    return lambda px, py: (px - r) ** 2 + (py - r) ** 2 <= r * r


def main(folder):
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "panel.png"), 64, supersampled(rounded(64, 28)))
    write_png(os.path.join(folder, "dot.png"), 32, supersampled(disc(32)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/textures/shell")
