"""The memory-card popup scene of the packaged book, for make-book.py to add to its scenes.

Six cards (three pairs: a sun, a starfish and a boat, files/memory-card-*.png, made by
make-memory-assets.sh) in 3 columns and 2 rows of 3:4 cards over a sandy background, in the
1280 x 720 popup view; the game is won when every pair is found.
"""


from popup_camera import camera


def popup_scene(scene_id, name):
    return {
        "id": scene_id,
        "name": name,
        "type": "popup",
        "popup": "match_game",
        "image": "memory-background",
        "card_backside": "memory-back",
        "rotation_audio": "whoosh",
        "match_audio": "pop",
        "victory_audio": "chime",
        "columns": 3,
        "rows": 2,
        "padding": 1,
        "card_width": 3,
        "card_height": 4,
        "win_condition": "all",
        "cards": [
            {"image": "memory-card-1"},
            {"image": "memory-card-2"},
            {"image": "memory-card-3"},
        ],
        "nodes": [camera(scene_id * 100)],
        "actions": [],
    }
