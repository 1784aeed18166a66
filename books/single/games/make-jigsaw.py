#!/usr/bin/env python3
"""Cuts one picture into a jigsaw: the template and the atlas that a jigsaw popup reads.

Authoring only. Usage:
  make-jigsaw.py PICTURE TYPE COLUMNS ROWS OUT_FOLDER [--bookc PATH]

Writes OUT_FOLDER/jigsaw/TYPE/data.bor (the template: per piece its target place on the
1024 x 768 board, its size, its quad and its atlas and picture coordinates) and
OUT_FOLDER/jigsaw/TYPE/0.png (the atlas: one piece outline, white inside a dark edge, that every
piece draws its part of the picture through). The template is written as tagged JSON and
compiled with the project's bookc. Needs ImageMagick's convert.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

BOARD_W = 1024
BOARD_H = 768


def atlas(path, w, h):
    """One outline cell, drawn at a quarter of the piece's size."""
    cw, ch = max(16, w // 4), max(16, h // 4)
    subprocess.run(["convert", "-size", f"{cw}x{ch}", "xc:#2c2c46",
                    "-fill", "white", "-draw", f"roundrectangle 3,3 {cw - 4},{ch - 4} 6,6",
                    "-strip", path], check=True)


def template(columns, rows):
    """Pieces in reading order; every piece carries its own shape (the picture parts differ)."""
    w, h = BOARD_W // columns, BOARD_H // rows
    pieces = []
    for r in range(rows):
        for c in range(columns):
            # Board units from the board's centre, y up; picture coordinates with v up.
            x = int(-BOARD_W / 2 + w * (c + 0.5))
            y = int(BOARD_H / 2 - h * (r + 0.5))
            u0, u1 = c / columns, (c + 1) / columns
            v0, v1 = 1 - (r + 1) / rows, 1 - r / rows
            hx, hy = w / 200.0, h / 200.0
            pieces.append({
                "x": x, "y": y, "atlas": 0, "duplicate_index": -1, "w": w, "h": h,
                # Corners in the order the two triangles (0, 2, 1) and (0, 3, 2) expect.
                "vertices": {"$vec3[]": [[-hx, -hy, 0.0], [-hx, hy, 0.0], [hx, hy, 0.0], [hx, -hy, 0.0]]},
                "uv0": {"$vec2[]": [[0.0, 0.0], [0.0, 1.0], [1.0, 1.0], [1.0, 0.0]]},
                "uv1": {"$vec2[]": [[u0, v0], [u0, v1], [u1, v1], [u1, v0]]},
                "opaque_data": {"$byte[]": [r, c]},
            })
    return {"atlas_count": 1, "pieces": pieces}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("picture")
    ap.add_argument("type")
    ap.add_argument("columns", type=int)
    ap.add_argument("rows", type=int)
    ap.add_argument("out")
    ap.add_argument("--bookc", default=os.environ.get("BOOKC", "build/default/tools/bookc"))
    a = ap.parse_args()
    if a.columns <= 0 or a.rows <= 0:
        sys.exit("columns and rows must be above 0")
    if not os.path.exists(a.picture):
        sys.exit(f"no picture {a.picture}")
    folder = os.path.join(a.out, "jigsaw", a.type)
    os.makedirs(folder, exist_ok=True)
    atlas(os.path.join(folder, "0.png"), BOARD_W // a.columns, BOARD_H // a.rows)
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump(template(a.columns, a.rows), f)
        source = f.name
    try:
        subprocess.run([a.bookc, "-o", os.path.join(folder, "data.bor"), source], check=True)
    finally:
        os.unlink(source)
    print(f"jigsaw {a.type}: {a.columns * a.rows} pieces in {folder}")


if __name__ == "__main__":
    main()
