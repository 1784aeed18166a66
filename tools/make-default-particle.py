#!/usr/bin/env python3
"""Writes resources/textures/default_particle.png: a 64 x 64 white disc whose alpha falls off
smoothly from the centre to the rim, the look of a particle that a book gives no texture of
its own. Run from the repository's top folder; the result is committed."""
import struct
import sys
import zlib

SIZE = 64


def alpha(x, y):
    cx = cy = (SIZE - 1) / 2.0
    r = (((x - cx) ** 2 + (y - cy) ** 2) ** 0.5) / (SIZE / 2.0)
    if r >= 1.0:
        return 0
    falloff = 1.0 - r
    # Smoothstep keeps the rim soft and the centre full.
    return int(round(255 * falloff * falloff * (3 - 2 * falloff)))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main(path):
    rows = b"".join(b"\x00" + b"".join(bytes((255, 255, 255, alpha(x, y))) for x in range(SIZE))
                    for y in range(SIZE))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/textures/default_particle.png")
