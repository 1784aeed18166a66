#!/usr/bin/env python3
"""Writes books/flip/book.json, the index of the hardcover sample book "Milo's Moon Trip".

It has no cover screen: the book opens on its first page, the hardcover itself being the cover.

Authoring only: the result is committed. Run make-assets.sh first when the pictures or the
narration change; it writes the word timings (narration.json) that the karaoke texts use here.

The book is three-dimensional: its read pages are pictures and text layers put on the open
spread, whose layout is 1024 x 768 pixels (x right, y down from the top left of the left page).
A page button is a node whose position and scale are its rectangle in that layout. The pop-up
page is drawn in the book's own world: the pieces stand up on the open book, facing the front
(-z), in world units.
"""

import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))

with open(os.path.join(HERE, "narration.json"), encoding="utf-8") as f:
    TIMINGS = json.load(f)

HIGHLIGHT = [255, 120, 30, 255]


def vec2(x, y):
    return {"$vec2": [x, y]}


def vec3(x, y, z):
    return {"$vec3": [x, y, z]}


def color(c):
    return {"$color": list(c)}


def quad(w, h, key, bottom=False):
    """A textured rectangle of w x h units, centred on its node or standing on it."""
    y0, y1 = (0.0, h) if bottom else (-h / 2, h / 2)
    return {
        "materials": [{"key": key}],
        "vertices": {"$vec3[]": [[-w / 2, y0, 0.0], [w / 2, y0, 0.0], [w / 2, y1, 0.0], [-w / 2, y1, 0.0]]},
        "uv0": {"$vec2[]": [[0.0, 0.0], [1.0, 0.0], [1.0, 1.0], [0.0, 1.0]]},
        "indices": [{"$int[]": [0, 1, 2, 0, 2, 3]}],
    }


def camera(node_id, zoom=1.0):
    """The HUD's camera; the pages are seen through the book's own camera and carry none."""
    return {
        "id": node_id,
        "name": "Camera",
        "position": vec3(0.0, 0.0, -10.0),
        "components": {
            "camera": {"projection": "orthographic", "zoom": zoom, "background": color([27, 42, 90, 255])}
        },
    }


def button(node_id, name, ui_type, key, w, h, position, order=5, anchored=False):
    component = {"ui_type": ui_type, "normal": quad(w, h, key)}
    if anchored:
        component["anchored"] = True
    return {"id": node_id, "name": name, "position": position, "render_order": order,
            "components": {"button": component}}


def timings(audio_key):
    return [{"from": a, "to": b} for a, b in TIMINGS[audio_key]]


def narration(node_id, audio_key, words):
    """The spoken text of a read page: its words are drawn in the page's text layer, so the node
    only plays the narration and hands the spoken word to the page shader."""
    if words != len(TIMINGS[audio_key]):
        raise SystemExit(f"{audio_key}: {words} words but {len(TIMINGS[audio_key])} timings")
    return {
        "id": node_id,
        "name": "Narration",
        "components": {
            "audio": {"key": audio_key},
            "karaoke": {"highlight_color": color(HIGHLIGHT), "timings": timings(audio_key)},
        },
    }


def karaoke(action_id, text_node):
    return {"id": action_id, "type": "Karaoke", "object": text_node, "autostart": True, "tag": "narration",
            "highlight_type": "word"}


def page_button(node_id, name, ui_type, x, y, w, h, **extra):
    """A button drawn on the open spread; its look is in the page pictures (normal) and the
    page's active layer (pressed)."""
    component = {"ui_type": ui_type}
    component.update(extra)
    return {"id": node_id, "name": name, "position": vec3(x, y, 0.0), "scale": vec3(w, h, 1.0),
            "components": {"button": component}}


def read_page(scene_id, name, n, text, nodes, actions, active=False):
    scene = {"id": scene_id, "name": name, "type": "read_page", "filter": "ALL",
             "left_page": f"page{n}-left", "right_page": f"page{n}-right",
             "text": f"page{n}-text", "karaoke": f"page{n}-karaoke",
             "nodes": [narration(scene_id * 100, f"page{n}-audio", len(text.split()))] + nodes,
             "actions": [karaoke(scene_id * 100 + 50, scene_id * 100)] + actions}
    if active:
        scene["active"] = f"page{n}-active"
    return scene


def popup_piece(node_id, name, key, w, h, x, y, z, order):
    """A cardboard piece standing on the open book, facing the front."""
    return {"id": node_id, "name": name, "position": vec3(x, y, z), "render_order": order,
            "components": {"mesh": quad(w, h, key, bottom=True)}}


# Laid out on the 52-unit-wide screen that button anchoring assumes, as in the first book.
hud = {
    "id": 2, "name": "", "type": "hud",
    "nodes": [
        camera(200),
        button(201, "Next", "NEXT", "button-next", 3.6, 3.6, vec3(23.2, -11.6, 0.0), anchored=True),
        button(202, "Previous", "PREV", "button-previous", 3.6, 3.6, vec3(-23.2, -11.6, 0.0), anchored=True),
    ],
    "actions": [],
}

POPUP_PAGE = 13

page1 = read_page(10, "Page 1", 1, "Milo the mouse looked up at the big round moon.", [], [])
# The rocket button flies straight to the pop-up page; its rectangle is the one make-assets.sh
# draws into the right page picture and the active layer.
page2 = read_page(11, "Page 2", 2, "He made a rocket from a cheese box. Tap the rocket to fly!",
                  [page_button(1101, "Fly", "CONTENTS", 640, 520, 256, 128, target_scene=POPUP_PAGE)], [],
                  active=True)
page3 = read_page(12, "Page 3", 3, "Three, two, one! Up went Milo, past the sleepy stars.", [], [])
page4 = {
    "id": POPUP_PAGE, "name": "Page 4", "type": "scene3d", "filter": "ALL",
    "left_page": "page4-left", "right_page": "page4-right",
    "nodes": [
        popup_piece(1301, "Sky", "popup-sky", 44.0, 22.0, 0.0, 3.75, 12.0, 0),
        popup_piece(1302, "Moon", "popup-moon", 18.0, 18.0, 9.0, 3.75, 5.0, 1),
        popup_piece(1303, "Rocket", "popup-rocket", 7.0, 14.0, -10.0, 3.75, -2.0, 2),
        popup_piece(1304, "Milo", "popup-mouse", 8.0, 6.0, 1.0, 3.75, -9.0, 3),
    ],
    # Tapping the rocket makes it hop with a whoosh.
    "actions": [
        {"id": 1350, "type": "TapTween", "objects": [1303], "autostart": True, "tag": "SoundFX",
         "audio": {"key": "whoosh"}, "relations": [{"action": 1351, "in": "Start", "out": "Start"}]},
        {"id": 1351, "type": "Transform", "objects": [1303], "transform_type": "position", "is_offset": True,
         "ping_pong": True, "ease_type": "easeInOut", "ease_function": "Sine", "time": 0.6,
         "target_vector": vec3(0.0, 4.0, 0.0)},
    ],
}
page5 = read_page(14, "Page 5", 5, "The moon was made of cheese, and Milo had a snack.", [], [])
page6 = read_page(15, "Page 6", 6, "Then he flew home to bed. Good night, Milo! The end.", [], [])

files = sorted(os.listdir(os.path.join(HERE, "files")))

book = {
    "converter_version": 2,
    "uuid": "3b8e5a1c-2f4d-4e6a-9c7b-5d1e0f2a3b4c",
    "id": 0,
    "name": "Milo's Moon Trip",
    "type": "3d",
    "built_at": {"$date": "2024-06-01T09:00:00Z"},
    "files": files,
    "groups": {},
    "settings": {
        "cover-front": "cover-front",
        "cover-back": "cover-back",
        "cover-inside-left": "cover-inside-left",
        "cover-inside-right": "cover-inside-right",
        "cover-binding": "cover-binding",
        "cover-page-side": "cover-page-side",
        "background": "background",
        "table": "table",
        "floor": "floor",
    },
    "scenes": [hud, page1, page2, page3, page4, page5, page6],
}

with open(os.path.join(HERE, "book.json"), "w", encoding="utf-8") as f:
    json.dump(book, f, indent=1)
    f.write("\n")
print("book.json written")
