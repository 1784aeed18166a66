#!/usr/bin/env python3
"""Writes books/single/book.json, the index of the packaged book "Nori's Windy Day".

Authoring only: the result is committed. Run make-assets.sh first when the pictures or the
narration change; it writes the word timings (narration.json) that the karaoke texts use here.

Coordinates: the pictures are 640 x 360 pixels on a 16 x 9 world-unit page, so one picture pixel
is 1/40 world unit; text sizes are in book pixels (0.041 world units each).
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PX = 1.0 / 40.0

with open(os.path.join(HERE, "narration.json"), encoding="utf-8") as f:
    TIMINGS = json.load(f)

INK = [40, 44, 70, 255]
HIGHLIGHT = [255, 90, 30, 255]


def vec2(x, y):
    return {"$vec2": [x, y]}


def vec3(x, y, z):
    return {"$vec3": [x, y, z]}


def color(c):
    return {"$color": list(c)}


def quad(w, h, key):
    """A textured rectangle of w x h world units centred on its node."""
    return {
        "materials": [{"key": key}],
        "vertices": {"$vec3[]": [[-w / 2, -h / 2, 0.0], [w / 2, -h / 2, 0.0], [w / 2, h / 2, 0.0], [-w / 2, h / 2, 0.0]]},
        "uv0": {"$vec2[]": [[0.0, 0.0], [1.0, 0.0], [1.0, 1.0], [0.0, 1.0]]},
        "indices": [{"$int[]": [0, 1, 2, 0, 2, 3]}],
    }


def at_pixel(x, y, z=0.0):
    """World position of a picture pixel (x right, y down from the top left)."""
    return vec3(round(x * PX - 8.0, 3), round(4.5 - y * PX, 3), z)


def camera(node_id, zoom=0.31):
    """Zoom 0.31 shows the 9 units of a page's height; the sides are cut on screens narrower
    than 16:9, so texts keep within the middle 12 units."""
    return {
        "id": node_id,
        "name": "Camera",
        "position": vec3(0.0, 0.0, -10.0),
        "components": {
            "camera": {"projection": "orthographic", "zoom": zoom, "background": color([143, 211, 255, 255])}
        },
    }


def picture(node_id, key):
    return {"id": node_id, "name": "Picture", "render_order": 0, "components": {"mesh": quad(16.0, 9.0, key)}}


SPRITE_SIZES = {  # picture pixels
    "kite": (128, 216),
    "cloud": (160, 72),
    "gull": (96, 40),
    "shell": (96, 80),
    "crab": (128, 96),
    "star": (72, 72),
    "lighthouse": (96, 220),
    "boat": (140, 110),
    "bucket": (120, 110),
    "wheel": (120, 120),
    "door": (60, 90),
    "starfish": (64, 64),
}


def sprite(node_id, name, key, x, y, order, visible=True):
    w, h = SPRITE_SIZES[key]
    node = {
        "id": node_id,
        "name": name,
        "position": at_pixel(x, y, -0.05),
        "render_order": order,
        "components": {"mesh": quad(w * PX, h * PX, key)},
    }
    if not visible:
        node["visible"] = False
    return node


def narrated_text(node_id, text, audio_key, y, font_size, width=270, lines=2):
    """A text block read aloud with its words highlighted in time with the narration."""
    timings = TIMINGS[audio_key]
    words = text.split()
    if len(words) != len(timings):
        raise SystemExit(f"{audio_key}: {len(words)} words but {len(timings)} timings")
    return {
        "id": node_id,
        "name": "Text",
        "position": vec3(0.0, y, -0.1),
        "render_order": 10,
        "components": {
            "ui_text": {
                "content": {"default": text},
                "font_size": font_size,
                "size": vec2(width, round((font_size + 8) * 1.3 * lines)),
                "text_align": "Center",
                "color": color(INK),
            },
            "audio": {"key": audio_key},
            "karaoke": {
                "highlight_color": color(HIGHLIGHT),
                "timings": [{"from": a, "to": b} for a, b in timings],
            },
        },
    }


def karaoke(action_id, text_node):
    return {"id": action_id, "type": "Karaoke", "object": text_node, "autostart": True, "tag": "narration",
            "highlight_type": "word"}


def relation(target, entry, exit_point):
    return {"action": target, "in": entry, "out": exit_point}


def bounce(action_id, objects, sound, relations=None):
    """Tapping bounces the object and plays a sound."""
    action = {"id": action_id, "type": "TapTween", "objects": objects, "autostart": True, "animate": True,
              "time": 0.15, "scale": vec2(0.85, 1.15), "tag": "SoundFX", "audio": {"key": sound}}
    if relations:
        action["relations"] = relations
    return action


def tap(action_id, objects, sound, relations):
    """Tapping plays a sound and starts other actions."""
    return {"id": action_id, "type": "TapTween", "objects": objects, "autostart": True, "tag": "SoundFX",
            "audio": {"key": sound}, "relations": relations}


def move(action_id, objects, offset, time):
    """Moves the objects by offset and back."""
    return {"id": action_id, "type": "Transform", "objects": objects, "transform_type": "position",
            "is_offset": True, "ping_pong": True, "ease_type": "easeInOut", "ease_function": "Sine",
            "time": time, "target_vector": vec3(*offset)}


def spin(action_id, objects, time):
    """One whole turn about the view axis."""
    return {"id": action_id, "type": "Transform", "objects": objects, "transform_type": "rotation",
            "is_offset": True, "ease_type": "easeInOut", "ease_function": "Power1",
            "time": time, "target_vector": vec3(0.0, 0.0, 6.2831855)}


def reveal_on_third(counter_id, condition_id, show_id, hidden):
    """A counter of taps; on the third a hidden object fades in."""
    return [
        {"id": counter_id, "type": "Counter", "relations": [relation(condition_id, "Start", "Complete")]},
        {"id": condition_id, "type": "Condition", "counter": counter_id, "int_value": 3,
         "relations": [relation(show_id, "Start", "Equal")]},
        {"id": show_id, "type": "HideShow", "action_type": "show", "objects": [hidden], "time": 0.5},
    ]


def page(scene_id, name, nodes, actions):
    """A page turns like a sheet of paper and has a thumbnail ("screen-" + its id) in the drawer."""
    return {"id": scene_id, "name": name, "type": "scene2d", "filter": "ALL", "transition": "screen_flip",
            "has_thumbnail": True, "nodes": nodes, "actions": actions}


def button(node_id, name, ui_type, key, w, h, position, order=5, side=None):
    """side: the screen edge that an anchor keeps the button at, whatever the screen's shape."""
    node = {"id": node_id, "name": name, "position": position, "render_order": order,
            "components": {"button": {"ui_type": ui_type, "normal": quad(w, h, key)}}}
    if side:
        node["components"]["anchor"] = {"side": side, "zoom": 1.0}
    return node


def rect(x0, y0, x1, y1, u0, v0, u1, v1):
    """Vertices and texture coordinates of one rectangle, counter-clockwise from the lower left."""
    return ([[x0, y0, 0.0], [x1, y0, 0.0], [x1, y1, 0.0], [x0, y1, 0.0]],
            [[u0, v0], [u1, v0], [u1, v1], [u0, v1]])


# The drawer at the bottom of the HUD: a body as wide as any screen, hidden below the lower edge
# while closed, and a tab that sticks out above it; dragging or tapping the tab slides the body up
# by its height. Its picture holds the body in its lower half and the tab in its upper half.
DRAWER_HEIGHT = 8.0
TAB_W, TAB_H = 6.0, 2.8
HUD_HALF_HEIGHT = 14.5
THUMB_W, THUMB_H = 10.4, 5.85
THUMB_GAP = 1.2


def drawer_mesh():
    h = DRAWER_HEIGHT / 2
    body = rect(-60.0, -h, 60.0, h, 0.0, 0.0, 1.0, 0.48)
    tab = rect(-TAB_W / 2, h, TAB_W / 2, h + TAB_H, 0.25, 0.5, 0.75, 1.0)
    return {
        "materials": [{"key": "drawer"}],
        "vertices": {"$vec3[]": body[0] + tab[0]},
        "uv0": {"$vec2[]": body[1] + tab[1]},
        "indices": [{"$int[]": [0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7]}],
    }


def drawer(anchor_id, drawer_id, panel_id):
    pages_panel = {
        # The strip starts at the left edge of the 52-unit screen; "anchored" moves it to the edge
        # of the actual one.
        "id": panel_id, "name": "Pages", "position": vec3(-26.0, 0.0, -0.1), "render_order": 21,
        "components": {"pages_panel": {"image": "thumbnail-frame", "anchored": True,
                                       "size": vec2(THUMB_W, THUMB_H), "step": vec2(THUMB_GAP, 0.0)}},
    }
    slider = {
        "id": drawer_id, "name": "Drawer", "position": vec3(0.0, -HUD_HALF_HEIGHT - DRAWER_HEIGHT / 2, 0.0),
        "render_order": 20,
        "components": {"button": {"ui_type": "PANEL", "normal": drawer_mesh(),
                                  "movement": vec2(0.0, DRAWER_HEIGHT)}},
        "nodes": [pages_panel],
    }
    # The slider's closed and open places are local to this node, which the anchor keeps at the
    # lower edge of the screen's safe area.
    return {"id": anchor_id, "name": "DrawerAnchor", "position": vec3(0.0, 0.0, 0.0),
            "components": {"anchor": {"side": "bottom", "zoom": 1.0}}, "nodes": [slider]}


# ---- A page that turns with a swipe: to the left for the next page, to the right for the previous ----

def swipe(action_id, next_id, previous_id, relations=()):
    """Armed from the start; fires "Left" or "Right", each starting a jump to a page."""
    rels = list(relations)
    actions = []
    if next_id is not None:
        rels.append(relation(action_id + 1, "Start", "Left"))
        actions.append({"id": action_id + 1, "type": "ChangeScene", "scene": next_id})
    if previous_id is not None:
        rels.append(relation(action_id + 2, "Start", "Right"))
        actions.append({"id": action_id + 2, "type": "ChangeScene", "scene": previous_id})
    return [{"id": action_id, "type": "Swipe", "autostart": True, "relations": rels}, *actions]


TEXT_Y = 3.45

cover = {
    "id": 1, "name": "Cover", "type": "mainmenu",
    "nodes": [
        camera(100),
        picture(101, "cover"),
        {
            "id": 102, "name": "Title", "position": vec3(0.0, 3.4, -0.1), "render_order": 10,
            "components": {
                "ui_text": {"content": {"default": "Nori's Windy Day"}, "font_size": 16, "size": vec2(270, 44),
                            "text_align": "Center", "color": color([36, 73, 110, 255])},
                "audio": {"key": "cover-audio"},
                "karaoke": {"highlight_color": color(HIGHLIGHT),
                            "timings": [{"from": a, "to": b} for a, b in TIMINGS["cover-audio"]]},
            },
        },
        sprite(103, "Kite", "kite", 320, 170, 3),
        button(104, "ReadToMe", "READ_TO_ME", "button-read-to-me", 288 * PX * 0.7, 96 * PX * 0.7,
               vec3(-2.8, -3.1, -0.2)),
        button(105, "ReadMyself", "READ_MYSELF", "button-read-myself", 288 * PX * 0.7, 96 * PX * 0.7,
               vec3(2.8, -3.1, -0.2)),
    ],
    # Tells the app around the book that its main menu is up (the promotion shows there).
    "actions": [karaoke(150, 102), bounce(151, [103], "whoosh"),
                {"id": 152, "type": "SendMessage", "autostart": True, "method": "RecieveMessage",
                 "argument": "method=OnMainMenuLoaded"}],
}

# The HUD is laid out on the 52-unit-wide screen that anchoring assumes (zoom 1), so that its
# anchored parts keep to the screen's edges whatever its aspect ratio.
hud = {
    "id": 2, "name": "", "type": "hud",
    "nodes": [
        camera(200, zoom=1.0),
        button(201, "Next", "NEXT", "button-next", 3.6, 3.6, vec3(23.2, -11.6, 0.0), side="right"),
        button(202, "Previous", "PREV", "button-previous", 3.6, 3.6, vec3(-23.2, -11.6, 0.0), side="left"),
        # Back to the cover, where a parent picks the reading mode again.
        button(203, "Home", "MAIN_MENU", "button-home", 3.6, 3.6, vec3(-23.2, -7.2, 0.0), side="left"),
        # A strip of every page's thumbnail: a tap on one opens its page.
        drawer(204, 205, 206),
    ],
    "actions": [],
}

page1 = page(10, "Page 1", [
    camera(1000), picture(1001, "page1"),
    narrated_text(1002, "Nori the little kite lived in a blue shed by the sea.", "page1-audio", TEXT_Y, 6),
    sprite(1003, "Kite", "kite", 320, 225, 3),
    sprite(1004, "Shell", "shell", 470, 322, 4),
    sprite(1005, "Crab", "crab", 380, 318, 4, visible=False),
], [
    karaoke(1050, 1002),
    bounce(1051, [1003], "whoosh"),
    bounce(1052, [1004], "pop", [relation(1053, "Start", "Complete")]),
    *reveal_on_third(1053, 1054, 1055, 1005),
])

page2 = page(11, "Page 2", [
    camera(1100), picture(1101, "page2"),
    narrated_text(1102, "One morning the wind knocked on the door. Whoosh! Come out and play!", "page2-audio",
                  TEXT_Y, 6),
    sprite(1103, "Kite", "kite", 180, 230, 3),
    sprite(1104, "Cloud", "cloud", 440, 140, 3),
], [
    karaoke(1150, 1102),
    bounce(1151, [1103], "whoosh"),
    tap(1152, [1104], "whoosh", [relation(1153, "Start", "Start")]),
    move(1153, [1104], (2.5, 0.0, 0.0), 0.9),
])

page3 = page(12, "Page 3", [
    camera(1200), picture(1201, "page3"),
    narrated_text(1202, "Up flew Nori, over the red roofs and past the busy gulls.", "page3-audio", TEXT_Y, 6),
    sprite(1203, "Kite", "kite", 280, 190, 3),
    sprite(1204, "Gull", "gull", 430, 140, 4),
    sprite(1205, "Gull 2", "gull", 490, 195, 4),
], [
    karaoke(1250, 1202),
    bounce(1251, [1203], "whoosh"),
    tap(1252, [1204, 1205], "pop", [relation(1253, "Start", "Start")]),
    move(1253, [1204, 1205], (-1.5, 0.8, 0.0), 0.6),
])

page4 = page(13, "Page 4", [
    camera(1300), picture(1301, "page4"),
    narrated_text(1302, "Higher and higher she went, until the clouds tickled her tail.", "page4-audio", TEXT_Y, 6),
    sprite(1303, "Kite", "kite", 330, 200, 3),
    sprite(1304, "Cloud", "cloud", 460, 140, 4),
], [
    karaoke(1350, 1302),
    tap(1351, [1303], "chime", [relation(1352, "Start", "Start")]),
    spin(1352, [1303], 0.8),
    tap(1353, [1304], "whoosh", [relation(1354, "Start", "Start")]),
    move(1354, [1304], (-2.0, 0.0, 0.0), 0.9),
])

page5 = page(14, "Page 11", [
    camera(1400), picture(1401, "page5"),
    narrated_text(1402, "When the sun went down, the wind carried Nori home to sleep. The end.", "page5-audio",
                  TEXT_Y, 6),
    sprite(1403, "Kite", "kite", 190, 225, 3),
    sprite(1404, "Star", "star", 470, 140, 4),
    # Below the text's tap area (its panel reaches 35 book pixels past its box), which would take the taps.
    sprite(1405, "Star 2", "star", 380, 150, 4),
    sprite(1406, "Crab", "crab", 320, 318, 4, visible=False),
    # The last page has no next page: the child can go back to the cover and read again.
    button(1407, "ReadAgain", "MAIN_MENU", "button-read-again", 288 * PX * 0.55, 96 * PX * 0.55,
           at_pixel(470, 325, -0.2)),
], [
    karaoke(1450, 1402),
    bounce(1451, [1403], "whoosh"),
    bounce(1452, [1404, 1405], "chime", [relation(1453, "Start", "Complete")]),
    *reveal_on_third(1453, 1454, 1455, 1406),
])


# ---- The harbour: things that move by themselves or when tapped ----

def frames_of_strip(key, w, h, count):
    """A frame animation whose frames are the equal cells, left to right, of one picture strip."""
    frames = []
    for i in range(count):
        verts, uvs = rect(-w / 2, -h / 2, w / 2, h / 2, i / count, 0.0, (i + 1) / count, 1.0)
        frames.append({"materials": [{"key": key}], "vertices": {"$vec3[]": verts}, "uv0": {"$vec2[]": uvs},
                       "indices": [{"$int[]": [0, 1, 2, 0, 2, 3]}]})
    return {"frames": frames, "default_frame": 0}


def keys(*points, ease="Sine.easeInOut"):
    """Keyframes [ease, time, value] of one animated property."""
    return [[ease, t, v] for t, v in points]


def play_bar(node_id, position):
    """The play, pause and stop buttons and the progress line of a timeline's player."""
    def part(i, name, key, w, h, x, visible=True, order=12):
        node = {"id": node_id + i, "name": name, "position": vec3(x, 0.0, -0.3), "render_order": order,
                "components": {"mesh": quad(w, h, key)}}
        if not visible:
            node["visible"] = False
        return node
    bar_x = 3.2
    return {
        "id": node_id, "name": "PlayBar", "position": position, "timeline_controls": True,
        "nodes": [
            part(1, "PlayButton", "button-play", 1.1, 1.1, 0.0),
            part(2, "PauseButton", "button-pause", 1.1, 1.1, 0.0, visible=False),
            part(3, "StopButton", "button-stop", 1.1, 1.1, 1.2),
            # At the knob's depth: the knob is put on this line, and behind the progress area
            # it would take no more presses.
            {"id": node_id + 4, "name": "ProgressBar", "position": vec3(bar_x, 0.0, -0.3),
             "points": [vec3(-1.3, 0.0, 0.0), vec3(1.3, 0.0, 0.0)]},
            {"id": node_id + 5, "name": "ProgressStateMask", "position": vec3(bar_x, 0.0, 0.0), "nodes": [
                part(6, "ProgressHandler", "timeline-bar", 2.8, 0.3, 0.0, order=12),
                part(7, "ProgressButton", "timeline-knob", 0.55, 0.55, -1.3, order=13),
            ]},
        ],
    }


def glow(node_id, x, y, size):
    return {"id": node_id, "name": "Glow", "position": at_pixel(x, y, -0.06), "render_order": 2,
            "components": {"glow_mesh": {**quad(size, size, "glow"), "shader": "Glow"}}}


def sparkles(node_id, x, y):
    """A burst of little stars, fired by a particles action."""
    return {"id": node_id, "name": "Sparkles", "position": at_pixel(x, y, -0.3), "render_order": 14,
            "components": {"particles": {
                "shots": True, "count": 40, "rate": 1, "emitter_type": "SphereZone", "sphere_radius": 0.3,
                "impulse": 2.5, "life_time": vec2(0.6, 1.2), "rotation": vec2(0, 360), "life_rotation": vec2(-90, 90),
                "life_size": vec2(0.12, 0.02), "life_opacity": vec2(0.1, 0.5), "acceleration": vec3(0.0, -2.0, 0.0),
                "life_color": [color([255, 246, 176, 255]), color([255, 160, 60, 255])], "blending": "additive"}}}


def path(node_id, points, closed=True):
    """An invisible path through points (picture pixels), followed by a move action."""
    return {"id": node_id, "name": "Path", "position": vec3(0.0, 0.0, 0.0),
            "components": {"spline": {"points": {"$vec3[]": [[round(x * PX - 8.0, 3), round(4.5 - y * PX, 3), -0.05]
                                                              for x, y in points]},
                                      "smooth": 12, "closed": closed}}}


harbour = page(15, "Page 5", [
    camera(1500), picture(1501, "harbour"),
    narrated_text(1502, "Down at the harbour, the lighthouse winked and a gull showed Nori the boats.",
                  "harbour-audio", TEXT_Y, 6, lines=3),
    glow(1503, 520, 101, 3.2),
    sprite(1504, "Lighthouse", "lighthouse", 520, 166, 3),
    sparkles(1505, 520, 101),
    sprite(1506, "Boat", "boat", 200, 290, 4),
    # The boat's trip across the harbour and back, rocking; the play bar plays it.
    {"id": 1507, "name": "BoatTrip", "components": {"timeline": {"timeline": {"$map": [[
        1506, {"position.x": keys((0, -3.0), (3, 1.0), (6, -3.0)),
                 "rotation.z": keys((0, 0.0), (0.75, 0.12), (1.5, -0.12), (2.25, 0.12), (3, 0.0),
                                    (3.75, -0.12), (4.5, 0.12), (5.25, -0.12), (6, 0.0))}]]}}}},
    play_bar(1510, vec3(-5.6, -3.7, 0.0)),
    sprite(1520, "Gull", "gull", 300, 120, 5),
    path(1521, [(120, 120), (300, 70), (470, 110), (330, 170)]),
    {"id": 1522, "name": "Crab", "position": at_pixel(420, 322, -0.05), "render_order": 6,
     "components": {"frame_animation": frames_of_strip("crab-wave", 128 * PX, 96 * PX, 4)}},
], [
    karaoke(1550, 1502),
    {"id": 1551, "type": "TimeLinePlayer", "object": 1507, "autostart": True},
    {"id": 1552, "type": "Move", "object": 1520, "objects": [1521], "time": 7.0, "loop": True, "autostart": True},
    {"id": 1553, "type": "Animate", "object": 1522, "time": 0.12, "loop": True, "interval": 0.8, "autostart": True},
    # Tapping the lighthouse makes its lamp glow and throws sparkles.
    tap(1554, [1504], "chime", [relation(1555, "Start", "Start"), relation(1556, "Start", "Start")]),
    {"id": 1555, "type": "Glow", "object": 1503, "time": 0.6, "ping_pong": True, "size": vec2(3.0, 2.5),
     "center": vec2(0.1, 0.35), "power": vec2(1.0, 1.0), "opacity": vec2(0.0, 1.0),
     "ease_type": "easeInOut", "ease_function": "Sine"},
    {"id": 1556, "type": "Particle", "object": 1505, "time": 1.0},
    # The boat says where it is going when tapped.
    tap(1557, [1506], "pop", [relation(1558, "Start", "Start")]),
    {"id": 1558, "type": "ToolTip", "text": "Off to the lighthouse!", "time": 2.0, "position": "bottom",
     "size": 28, "color": color([255, 246, 208, 255]), "has_border": True},
])

# ---- The lamp room: a window onto the night and the keeper's log ----

LOG_TEXT = ("Keeper's log. Monday: calm sea, three boats home before dark. Tuesday: fog in the "
            "morning, the horn sounded twice. Wednesday: a kite came to visit, carried by the wind. "
            "She was red and orange and very brave. Thursday: the gulls argued about fish all day. "
            "Friday: I polished the lamp until it shone like a little sun. Saturday: stars, "
            "stars and more stars. Sunday: rest.")


def clipped(node):
    for component in node["components"].values():
        component["clipping"] = True
    return node


lamp_room = page(16, "Page 6", [
    camera(1600), picture(1601, "lamp-room"),
    narrated_text(1602, "In the lamp room the keeper wrote his log, while Nori watched the night sea.",
                  "lamp-room-audio", TEXT_Y, 6, lines=3),
    # The window: what lies behind it shows only inside its frame.
    {"id": 1603, "name": "Window", "position": at_pixel(160, 200, -0.02), "render_order": 1,
     "components": {"mask": {"size": vec2(240 * PX, 160 * PX)}},
     "nodes": [
         clipped({"id": 1604, "name": "NightSea", "position": vec3(0.25, 0.4, 0.0), "render_order": 1,
                  "components": {"mesh": quad(320 * PX, 200 * PX, "night-sea")}}),
         clipped({"id": 1605, "name": "Gull", "position": vec3(0.0, 0.0, -0.01), "render_order": 2,
                  "components": {"mesh": quad(96 * PX, 40 * PX, "gull")}}),
     ]},
    # Taps on the sea go to this zone the size of the window: the sea's picture goes on hidden
    # past the frame, and taps there must not count.
    {"id": 1612, "name": "WindowTap", "position": at_pixel(160, 200, -0.03), "render_order": 3,
     "scale": vec3(240 * PX / 10.0, 160 * PX / 10.0, 1.0), "components": {"tapzone": {}}},
    path(1606, [(-60, 170), (160, 150), (380, 190), (160, 240)]),
    # The keeper's lamp on the window sill: an object the app makes itself.
    {"id": 1611, "name": "Lamp", "position": at_pixel(270, 272, -0.08), "render_order": 9,
     "components": {"engine_object": {"path": "Sparkle"}}},
    {"id": 1607, "name": "Paper", "position": at_pixel(475, 205, -0.04), "render_order": 2,
     "components": {"mesh": quad(280 * PX, 190 * PX, "log-paper")}},
    {"id": 1608, "name": "Log", "position": at_pixel(467, 205, -0.1), "render_order": 10,
     "components": {"ui_text": {"content": {"default": LOG_TEXT}, "font_size": 4, "size": vec2(150, 100),
                                "text_align": "UpperLeft", "color": color(INK)}},
     "nodes": [
         {"id": 1609, "name": "Track", "position": vec3(3.2, 0.0, -0.01), "render_order": 11,
          "components": {"scroll": {**quad(16 * PX, 160 * PX, "scroll-track"), "type": "UIScrollPanel",
                                    "width": 16 * PX, "height": 160 * PX}},
          "nodes": [
              {"id": 1610, "name": "Thumb", "position": vec3(0.0, 2.0, -0.01), "render_order": 12,
               "components": {"scroll": {**quad(20 * PX, 32 * PX, "scroll-thumb"), "type": "UIScrollButton",
                                         "width": 20 * PX, "height": 32 * PX},
                              "scroll_button": {}}},
          ]},
     ]},
], [
    karaoke(1650, 1602),
    {"id": 1651, "type": "Move", "object": 1605, "objects": [1606], "time": 8.0, "loop": True, "autostart": True},
    # A tap on the night wishes it good night.
    tap(1652, [1612], "chime", [relation(1653, "Start", "Start")]),
    {"id": 1653, "type": "ToolTip", "text": "Good night, sea!", "time": 2.0, "position": "bottom",
     "size": 28, "color": color([255, 246, 208, 255]), "has_border": True},
])


# ---- The wide beach: the view pans under a finger and zooms; a crab, starfish and a wheel ----

BEACH_W = 1280  # picture pixels: two screens wide, the first one shown at the start


def beach_pixel(x, y, z=0.0):
    """World position of a pixel of the wide beach picture, whose left edge is the page's."""
    return vec3(round(x * PX - 8.0, 3), round(4.5 - y * PX, 3), z)


BEACH_ZOOM_IN = 0.248
BUCKET_AT = (440, 262)
CRAB_AT = (250, 285)
CRAB_GOAL = (440, 228)


def beach_sprite(node_id, name, key, x, y, order):
    w, h = SPRITE_SIZES[key]
    return {"id": node_id, "name": name, "position": beach_pixel(x, y, -0.05), "render_order": order,
            "components": {"mesh": quad(w * PX, h * PX, key)}}


beach = page(17, "Page 7", [
    # The zoom button rides on the camera, so it stays in view while the beach pans under it.
    {**camera(1700), "nodes": [
        button(1707, "Zoom", "NONE", "button-zoom", 1.2, 1.2, vec3(4.4, 0.4, 9.8), order=15)]},
    {"id": 1701, "name": "Picture", "position": vec3(8.0, 0.0, 0.0), "render_order": 0,
     "components": {"mesh": quad(32.0, 9.0, "beach")}},
    narrated_text(1702, "At the beach Nori met a crab who had lost his bucket, and a wheel that opened a door.",
                  "beach-audio", TEXT_Y, 6, lines=3),
    # Dragging anywhere on the sand or the sea pans the view; it never shows past the beach.
    {"id": 1703, "name": "Pan", "position": vec3(8.0, 0.0, -0.01), "render_order": 1,
     "scale": vec3(3.2, 0.9, 1.0), "components": {"tapzone": {}}},
    beach_sprite(1704, "Kite", "kite", 170, 190, 3),
    beach_sprite(1705, "Bucket", "bucket", *BUCKET_AT, 4),
    beach_sprite(1706, "Crab", "crab", *CRAB_AT, 5),
    beach_sprite(1708, "Wheel", "wheel", 790, 240, 4),
    # The hut's door, in front of its dark doorway; the wheel slides it open.
    beach_sprite(1709, "Door", "door", 1010, 265, 4),
], [
    karaoke(1750, 1702),
    # Swipes first: it sees a release before the screen tap below arms it again.
    *swipe(1751, 18, 16),
    # Every release arms the swipe again after a drag of the crab or a turn of the wheel.
    {"id": 1754, "type": "ScreenTap", "autostart": True, "relations": [relation(1751, "Start", "MouseUp")]},
    {"id": 1755, "type": "CameraZone", "object": 1703, "autostart": True},
    bounce(1756, [1704], "whoosh"),
    # The zoom button takes the view in to the crab and the bucket and out again, in turns.
    tap(1757, [1707], "pop", [relation(1758, "Start", "Start")]),
    {"id": 1758, "type": "Sequence", "loop": True,
     "relations": [relation(1759, "Start", "Start"), relation(1760, "Start", "Start")]},
    {"id": 1759, "type": "Camera", "object": 1700, "time": 0.6, "ease_type": "easeInOut", "ease_function": "Sine",
     "target_zoom": BEACH_ZOOM_IN, "target_vector": vec3(0.5, -0.9, -10.0)},
    {"id": 1760, "type": "Camera", "object": 1700, "time": 0.6, "ease_type": "easeInOut", "ease_function": "Sine",
     "target_zoom": 0.31, "target_vector": vec3(0.0, 0.0, -10.0)},
    # The crab goes into the bucket; dropped anywhere else it scuttles back. While it is carried
    # the page does not turn.
    {"id": 1761, "type": "Drag", "objects": [1706], "autostart": True, "time": 0.3,
     "target_vector": beach_pixel(*CRAB_GOAL), "min_distance": 2.4,
     "relations": [relation(1751, "Stop", "Start"), relation(1762, "Start", "Complete")]},
    {"id": 1762, "type": "Audio", "tag": "SoundFX", "audio": {"key": "chime"}},
    # Half a turn of the wheel slides the door all the way open; a whole turn closes it again.
    {"id": 1763, "type": "Influence", "object": 1708, "autostart": True, "influence_type": "spin",
     "friction": 0.9, "max_velocity": 1.0, "min_for_stop": 0.01,
     "relations": [relation(1764, "Update", "Update"), relation(1751, "Stop", "Start")]},
    {"id": 1764, "type": "Transform", "objects": [1709], "transform_type": "position", "is_offset": True,
     "time": 1.0, "ease_type": "easeNone", "ease_function": "Power0", "target_vector": vec3(1.5, 0.0, 0.0)},
])

# ---- The beach hut: a sand box that opens over the page, a gull's tip, a way back to the
# harbour and a fleet of paper boats ----

def label(node_id, name, key, x, y, scale=0.5):
    return button(node_id, name, "NONE", key, 288 * PX * scale, 96 * PX * scale, at_pixel(x, y, -0.2))


hut = page(18, "Page 8", [
    camera(1800), picture(1801, "hut"),
    narrated_text(1802, "At the hut Nori played in the sand box and sailed paper boats with the gull.",
                  "hut-audio", TEXT_Y, 6, lines=3),
    sprite(1803, "Kite", "kite", 175, 215, 3),
    label(1804, "SandBox", "button-sand-box", 330, 165),
    label(1805, "ToHarbour", "button-harbour", 330, 225),
    label(1806, "MoreBoats", "button-more-boats", 330, 285),
    sprite(1807, "Gull", "gull", 500, 165, 4),
    sprite(1808, "Boat", "boat", 450, 255, 4),
], [
    karaoke(1850, 1802),
    *swipe(1851, 20, 17),
    bounce(1854, [1803], "whoosh"),
    # The sand box opens over the page; its Done button closes it as done, with a chime.
    tap(1855, [1804], "pop", [relation(1856, "Start", "Start")]),
    {"id": 1856, "type": "Popup", "scene": 19, "relations": [relation(1867, "Start", "Complete")]},
    {"id": 1867, "type": "Audio", "tag": "SoundFX", "audio": {"key": "chime"}},
    # The gull has a tip.
    tap(1857, [1807], "pop", [relation(1858, "Start", "Start")]),
    {"id": 1858, "type": "ToolTip", "text": "The harbour is that way!", "time": 2.0, "position": "bottom",
     "size": 28, "color": color([255, 246, 208, 255]), "has_border": True},
    tap(1859, [1805], "whoosh", [relation(1860, "Start", "Start")]),
    {"id": 1860, "type": "ChangeScene", "scene": 15},
    # Each press of "More boats" sets one more paper boat sailing off to the left; it sinks out
    # of sight when its trip ends.
    tap(1861, [1806], "pop", [relation(1862, "Start", "Start")]),
    {"id": 1862, "type": "InstantiateGroup", "action": 1863},
    {"id": 1863, "type": "Component", "relations": [relation(1862, "Destroy", "Complete")], "actions": [
        {"id": 1864, "type": "ComponentIn", "relations": [relation(1865, "Start", "Start")]},
        {"id": 1865, "type": "Transform", "objects": [1808], "transform_type": "position", "is_offset": True,
         "time": 3.0, "ease_type": "easeInOut", "ease_function": "Sine", "target_vector": vec3(-5.0, 0.3, 0.0),
         "relations": [relation(1866, "Start", "Complete")]},
        {"id": 1866, "type": "ComponentOut"},
    ]},
])

# The sand box, a popup over the hut: every tap on the sand stamps a starfish, ten at most (the
# eleventh takes the oldest away). Each screen tap action stamps once and hands on to the next one
# at the release; eleven take turns, so that the one whose starfish has gone is free again when
# its turn comes. They are listed last to first, so that none sees the release that armed it.
STAMPERS = 11


def stampers(first_id, spawner_id, timer_id):
    actions = []
    for i in range(STAMPERS):
        rels = [relation(spawner_id, "Return", "MouseDown"), relation(first_id + i, "Stop", "MouseUp")]
        # The last one hands back to the first through a short timer: the first is updated after
        # the last and would take the same release.
        rels.append(relation(timer_id if i == STAMPERS - 1 else first_id + i + 1, "Start", "MouseUp"))
        action = {"id": first_id + i, "type": "ScreenTap", "relations": rels}
        if i == 0:
            action["autostart"] = True
        actions.append(action)
    return list(reversed(actions)) + [
        {"id": timer_id, "type": "Timer", "time": 0.05, "relations": [relation(first_id, "Start", "Complete")]}]


sand_box = {
    "id": 19, "name": "SandBox", "type": "popup", "popup": "custom",
    "nodes": [
        camera(1900),
        {"id": 1901, "name": "Panel", "position": vec3(0.0, -0.2, -0.1), "render_order": 20,
         "components": {"mesh": quad(480 * PX, 280 * PX, "sand-box")}},
        # The stamp lies in the sand until the first tap, which takes it up; its copies go under
        # the finger.
        {"id": 1902, "name": "Starfish", "position": vec3(0.0, 0.0, -0.2), "render_order": 22,
         "components": {"mesh": quad(64 * PX, 64 * PX, "starfish")}},
        button(1903, "Done", "NONE", "button-done", 288 * PX * 0.45, 96 * PX * 0.45, vec3(4.0, -2.6, -0.3), order=24),
    ],
    "actions": [
        # Not "unique": that would take the autostart of this very action away, as it aims at the stamp.
        {"id": 1950, "type": "Instantiate", "object": 1902, "autostart": True},
        *stampers(1951, 1950, 1962),
        tap(1963, [1903], "pop", [relation(1964, "Complete", "Start")]),
        {"id": 1964, "type": "PopupComplete"},
    ],
}

# ---- The colouring page: paint pots, a flower that a tap fills with the chosen paint and a kite
# painted with a finger. It does not turn with a swipe: a finger on it paints. ----

def grid(w, h, key, columns, rows):
    """A textured rectangle of w x h world units cut into columns x rows cells: a brush paints only
    the triangles whose corners are near the finger."""
    vertices, uvs, indices = [], [], []
    for j in range(rows + 1):
        for i in range(columns + 1):
            u, v = i / columns, j / rows
            vertices.append([round(w * (u - 0.5), 4), round(h * (v - 0.5), 4), 0.0])
            uvs.append([round(u, 4), round(v, 4)])
    for j in range(rows):
        for i in range(columns):
            a = j * (columns + 1) + i
            indices += [a, a + 1, a + columns + 2, a, a + columns + 2, a + columns + 1]
    return {"materials": [{"key": key}], "vertices": {"$vec3[]": vertices}, "uv0": {"$vec2[]": uvs},
            "indices": [{"$int[]": indices}]}


PAINTS = [("Red", "paint-red", [232, 69, 60, 255]), ("Yellow", "paint-yellow", [255, 210, 60, 255]),
          ("Green", "paint-green", [76, 175, 80, 255]), ("Blue", "paint-blue", [61, 123, 224, 255])]
PAINT_X = [-2.1, -0.7, 0.7, 2.1]


def paints(first_node):
    return [{"id": first_node + i, "name": name, "position": vec3(PAINT_X[i], 3.0, -0.1), "render_order": 5,
             "components": {"mesh": quad(0.8, 0.8, key)}} for i, (name, key, _) in enumerate(PAINTS)]


def paint_taps(first_action, first_node):
    """A tap on a pot chooses its paint."""
    actions = []
    for i, (_, _, rgba) in enumerate(PAINTS):
        tap_id = first_action + 2 * i
        actions.append(tap(tap_id, [first_node + i], "pop", [relation(tap_id + 1, "Start", "Start")]))
        actions.append({"id": tap_id + 1, "type": "SetColor", "color": color(rgba)})
    return actions


colouring = page(20, "Page 9", [
    camera(2000), picture(2001, "colouring"),
    {"id": 2002, "name": "Flower", "position": vec3(-3.5, 0.0, -0.05), "render_order": 3,
     "components": {"mesh": quad(3.6, 3.6, "colour-flower")}},
    # Cells of 0.3 units, 24 pixels on a 1280 x 720 screen: near enough for the brush's 28.
    {"id": 2003, "name": "Kite", "position": vec3(3.0, 0.0, -0.05), "render_order": 3,
     "components": {"mesh": grid(4.8, 3.6, "colour-kite", 16, 12)}},
    *paints(2004),
], [
    {"id": 2050, "type": "Coloring", "objects": [2002], "autostart": True},
    {"id": 2051, "type": "Coloring", "objects": [2003], "brush": True, "autostart": True},
    {"id": 2052, "type": "SetBrush", "radius": 28, "hardness": 8, "autostart": True},
    *paint_taps(2053, 2004),
])

# ---- The playroom: four buttons, each opening a game over the page (memory cards, a pipe
# puzzle, a jigsaw and a maze); a game that is played to its end closes by itself. ----

sys.path.insert(0, os.path.join(HERE, "games"))
import jigsaw  # noqa: E402
import maze  # noqa: E402
import memory  # noqa: E402
import pipe  # noqa: E402

GAMES = [(22, "Memory", memory, "button-memory", 230, 150), (23, "Pipes", pipe, "button-tiles", 410, 150),
         (24, "Jigsaw", jigsaw, "button-jigsaw", 230, 230), (25, "Maze", maze, "button-maze", 410, 230)]
GAME_BADGES = {22: "popup-memory", 23: "popup-pipes", 24: "popup-jigsaw", 25: "popup-maze"}


def game_openers(first_node, first_action):
    nodes, actions = [], []
    for i, (scene_id, name, _, key, x, y) in enumerate(GAMES):
        nodes.append(label(first_node + i, name, key, x, y))
        tap_id = first_action + 2 * i
        actions.append(tap(tap_id, [first_node + i], "pop", [relation(tap_id + 1, "Start", "Start")]))
        actions.append({"id": tap_id + 1, "type": "Popup", "scene": scene_id,
                        "relations": [relation(first_action + 20, "Start", "Complete")]})
    # A game won: a chime.
    actions.append({"id": first_action + 20, "type": "Audio", "tag": "SoundFX", "audio": {"key": "chime"}})
    return nodes, actions


game_nodes, game_actions = game_openers(2102, 2150)
games = page(21, "Page 10", [camera(2100), picture(2101, "games"), *game_nodes], game_actions)
game_scenes = [{**module.popup_scene(scene_id, name), "popup-button": GAME_BADGES[scene_id]}
               for scene_id, name, module, _, _, _ in GAMES]

# Every file of the folder, those of sub-folders (the jigsaw's template and atlas) as relative paths.
files = sorted(os.path.relpath(os.path.join(root, name), os.path.join(HERE, "files")).replace(os.sep, "/")
               for root, _, names in os.walk(os.path.join(HERE, "files")) for name in names)

book = {
    "converter_version": 2,
    "uuid": "6f1d2c3e-8a7b-4c5d-9e0f-1a2b3c4d5e6f",
    "id": 0,
    "name": "Nori's Windy Day",
    "type": "2d",
    "built_at": {"$date": "2024-06-01T09:00:00Z"},
    "files": files,
    "groups": {},
    "settings": {},
    "scenes": [cover, hud, page1, page2, page3, page4, harbour, lamp_room, beach, hut, colouring, games, page5,
               sand_box, *game_scenes],
}

with open(os.path.join(HERE, "book.json"), "w", encoding="utf-8") as f:
    json.dump(book, f, indent=1)
    f.write("\n")
print("book.json written")
