"""The tile-rotation popup scene of the packaged book, for make-book.py to add to its scenes.

The picture of the boat (files/pipe-picture.png, made by make-pipe-assets.sh) is cut into
3 x 3 tiles on a 900 x 675 board in the middle of the 1280 x 720 popup view; the middle tile
stays fixed.
"""


from popup_camera import camera


def popup_scene(scene_id, name):
    return {
        "id": scene_id,
        "name": name,
        "type": "popup",
        "popup": "pipe",
        "image": "pipe-picture",
        "columns": 3,
        "rows": 3,
        "width": 900,
        "height": 675,
        "empty_cells": [5],
        "rotation_audio": "whoosh",
        "match_audio": "pop",
        "victory_audio": "chime",
        "nodes": [camera(scene_id * 100)],
        "actions": [],
    }
