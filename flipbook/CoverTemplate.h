#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace FlipBook {

class Cover;

// Builds the book geometry's scene object: a "Cover" object holding the Cover behaviour with
// its children (cover mesh holder, the two page collider objects, the pages and flipping-page
// holders, the cover shadow and the page shadow quads) and template materials for every slot.
// The object is active on return and the Cover is set up (instance materials, renderers,
// meshes and colliders made). The object itself carries a flat BoxCollider, the book's drag
// area (10 x 6.5 local units on the table plane z = 0).
Cover* CreateCover(Engine::Transform* parent = nullptr);

}  // namespace FlipBook
