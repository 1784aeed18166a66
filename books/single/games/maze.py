"""The maze popup of the packaged book: Nori's kite has come down on the far side of the dunes,
and the child leads Nori along the paths between them to fetch it.

popup_scene(scene_id, name) gives the popup scene in the form make-book.py builds scenes. Run as
a script with "walls CELL_PIXELS" it prints the ImageMagick drawing of the dunes (walls) for
make-maze-assets.sh, so the picture and the grid come from the one drawing below.
"""

import sys

# Top row first; '#' is a dune, every other cell sand to walk on. N: where Nori starts,
# K: the kite (the goal).
GRID = [
    "################",
    "#N....#.......K#",
    "#.###.#.#####.##",
    "#.#...#.#...#..#",
    "#.#.###.#.#.##.#",
    "#...#...#.#....#",
    "###.#.###.####.#",
    "#...#...#......#",
    "#.#####.######.#",
    "#.......#......#",
    "#.#####...####.#",
    "################",
]
COLUMNS = len(GRID[0])
ROWS = len(GRID)


def cells(marks):
    """Cell indices (row 0 at the bottom) of the cells whose letter is in marks, or of every
    walkable cell for None."""
    out = []
    for r in range(ROWS):
        line = GRID[ROWS - 1 - r]
        for c in range(COLUMNS):
            ch = line[c]
            if ch == "#":
                continue
            if marks is None or ch in marks:
                out.append(r * COLUMNS + c)
    return out


def vec3(x, y, z):
    return {"$vec3": [x, y, z]}


def quad(w, h, key):
    return {
        "materials": [{"key": key}],
        "vertices": {"$vec3[]": [[-w / 2, -h / 2, 0.0], [w / 2, -h / 2, 0.0], [w / 2, h / 2, 0.0], [-w / 2, h / 2, 0.0]]},
        "uv0": {"$vec2[]": [[0.0, 0.0], [1.0, 0.0], [1.0, 1.0], [0.0, 1.0]]},
        "indices": [{"$int[]": [0, 1, 2, 0, 2, 3]}],
    }


# A cell of the 38.912 x 29.184 board.
CELL = 38.912 / COLUMNS


def popup_scene(scene_id, name):
    first = scene_id * 100
    camera, hero, kite = first, first + 1, first + 2
    return {
        "id": scene_id,
        "name": name,
        "type": "popup",
        "popup": "maze",
        "image": "maze-dunes",
        "columns": COLUMNS,
        "rows": ROWS,
        "joystick": False,
        "map": {"$map": [
            ["way", cells(None)],
            ["in", cells("N")],
            ["out", cells("K")],
            [kite, cells("K")],
        ]},
        "nodes": [
            # The popup's camera sees the whole board: 35 units high.
            {"id": camera, "name": "Camera", "position": vec3(0.0, 0.0, -20.0), "components": {"camera": {}}},
            {"id": kite, "name": "Kite", "position": vec3(0.0, 0.0, -0.1), "render_order": 20,
             "components": {"mesh": quad(CELL * 1.2, CELL * 1.2, "maze-kite"), "maze_component": {"type": "solve"}}},
            {"id": hero, "name": "Nori", "position": vec3(0.0, 0.0, -0.2), "render_order": 22,
             "components": {"mesh": quad(CELL * 1.1, CELL * 1.1, "maze-nori"), "maze_component": {"type": "hero"}}},
        ],
        "actions": [],
    }


def walls(cell_px):
    rects = []
    for row, line in enumerate(GRID):
        for c, ch in enumerate(line):
            if ch == "#":
                x0, y0 = c * cell_px, row * cell_px
                rects.append(f"roundrectangle {x0},{y0} {x0 + cell_px - 1},{y0 + cell_px - 1} 6,6")
    return " ".join(rects)


if __name__ == "__main__" and len(sys.argv) == 3 and sys.argv[1] == "walls":
    print(walls(int(sys.argv[2])))
