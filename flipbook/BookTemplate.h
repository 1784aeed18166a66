#pragma once
// The 3D book object as the player copies it for three-dimensional books, built in code:
//
//   "FlipBook"            the Book behaviour (inactive template; the player's copy is switched
//     |                   on by the scene transitions while a book page is shown)
//     +- "BookHolder"     places and scales the book on the table; the page-turn emitter
//     |    +- "Cover"     the book geometry, lying open with its pages facing up
//     +- "CameraRotator"  the camera rig with the camera control and the ray camera
//     +- "Room"           background wall, table and floor quads
//
// The geometry and the rig are made on the copy (Book::SetPlayer and Awake ask for them), so
// that every copy has its own meshes, colliders and instance materials.

#include "engine/core/GameObject.h"

namespace FlipBook {

class Book;

class BookTemplate {
 public:
  // The book object's scale: the boards (6.8 x 4.725 units) become 51 x 35.4, which the rig's
  // Top framing shows whole on a 4:3 screen.
  static constexpr float kBookScale = 7.5f;
  // Where the book lies: under the Top framing's look-at point.
  static constexpr float kBookZ = -2.9f;

  // The whole template object (inactive, kept across engine-scene loads).
  static Engine::GameObject* Create();

  // Makes what a copy of the template still lacks: the cover under the book holder and the
  // camera rig under the book's object. Does nothing for parts already there.
  static void BuildParts(Book& book);
};

}  // namespace FlipBook
