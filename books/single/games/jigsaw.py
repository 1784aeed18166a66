"""The sample book's jigsaw popup scene: the meadow picture cut into eight pieces (4 x 2) that
wait in the panel under the faint picture. Its files come from make-jigsaw-assets.sh.

popup_scene(scene_id, name) gives the scene's table in the form make-book.py writes scenes; the
node and action ids are scene_id * 100 and up. Laid out for the 1280 x 720 popup view: the board
lies on the popup canvas, the scene itself holds only its camera.
"""


from popup_camera import camera


def popup_scene(scene_id, name):
    return {
        "id": scene_id,
        "name": name,
        "type": "popup",
        "popup": "jigsaw",
        "jigsaw_type": "meadow",
        "jigsaw_atlas_count": 1,
        "image": "jigsaw-picture",
        "background_opacity": 0.3,
        "pick_audio": "pop",
        "match_audio": "chime",
        "rotation_audio": "whoosh",
        "nodes": [camera(scene_id * 100)],
        "actions": [],
    }
