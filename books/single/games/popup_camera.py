"""The camera of a game popup scene: the sky-blue background of the 1280 x 720 popup view."""


def camera(node_id):
    return {
        "id": node_id,
        "name": "Camera",
        "position": {"$vec3": [0.0, 0.0, -10.0]},
        "components": {
            "camera": {"projection": "orthographic", "zoom": 0.31, "background": {"$color": [143, 211, 255, 255]}}
        },
    }
