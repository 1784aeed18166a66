/*
 * Builds the book's object tree in code, in two stages. Create makes an inactive root with the
 * room, the default textures and page materials, the particles and the sound, and stores them on
 * the Book component. BuildParts then adds the cover and the camera rig to a given book, each just
 * when it is still absent, so it can run again on a finished book. The stages meet in the child
 * named BookHolder, which the first makes and the second looks up by name.
 */
#include "flipbook/BookTemplate.h"

#include <array>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/io/Folders.h"
#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "flipbook/Book.h"
#include "flipbook/CameraControl.h"
#include "flipbook/CameraRig.h"
#include "flipbook/Cover.h"
#include "flipbook/CoverTemplate.h"
#include "flipbook/IPageTurnParticles.h"
#include "player/PhysicsRaycaster2D.h"

namespace FlipBook {

using Engine::Vector3;

namespace {

constexpr const char* kPageShader = "FlipBook/PageText";
constexpr const char* kRoomShader = "FlipBook/Room";
// Appended directly to the resources folder, hence the leading slash.
constexpr const char* kPageTurnSound = "/sounds/page-turn.wav";

// A flat rectangle of the given size around the origin, facing +y (horizontal) or -z
// (upright, toward the camera).
std::shared_ptr<Engine::Mesh> Quad(const std::string& name, float width, float depth, bool upright) {
  auto mesh = Engine::Mesh::Create(name);
  const float w = width * 0.5f;
  const float d = depth * 0.5f;
  std::array<Vector3, 4> corners;
  // Corners run from the lower left up, across and down, which is clockwise seen from the facing
  // side. The texture coordinates follow the same order, so changing one list means changing the
  // other.
  if (upright) corners = {Vector3(-w, -d, 0.0f), Vector3(-w, d, 0.0f), Vector3(w, d, 0.0f), Vector3(w, -d, 0.0f)};
  else corners = {Vector3(-w, 0.0f, -d), Vector3(-w, 0.0f, d), Vector3(w, 0.0f, d), Vector3(w, 0.0f, -d)};
  const std::array<Engine::Vector2, 4> uvs = {Engine::Vector2(0, 0), Engine::Vector2(0, 1), Engine::Vector2(1, 1),
                                              Engine::Vector2(1, 0)};
  const std::array<Engine::Color32, 4> colors = {Engine::Color32(255, 255, 255, 255), Engine::Color32(255, 255, 255, 255),
                                                 Engine::Color32(255, 255, 255, 255), Engine::Color32(255, 255, 255, 255)};
  // Two triangles share the diagonal from corner 0 to corner 2. Reversing their order would turn
  // the face away from the viewer.
  const std::array<int, 6> triangles = {0, 1, 2, 0, 2, 3};
  mesh->SetVertices(corners);
  mesh->SetUV(uvs);
  mesh->SetColors(colors);
  mesh->SetTriangles(std::span<const int>(triangles));
  return mesh;
}

// A small two-tone texture, so that an untextured room still reads as wall, table and floor.
std::shared_ptr<Engine::Texture2D> Solid(const std::string& name, const Engine::Color& a, const Engine::Color& b) {
  auto texture = Engine::Texture2D::Create(2, 2);
  texture->SetName(name);
  // The tones sit on opposite diagonals, which makes a tiny checkerboard.
  texture->SetPixel(0, 0, a);
  texture->SetPixel(1, 1, a);
  texture->SetPixel(1, 0, b);
  texture->SetPixel(0, 1, b);
  texture->Apply();
  return texture;
}

std::shared_ptr<Engine::Material> RoomPart(Engine::Transform* room, const std::string& name, const Vector3& position,
                                           float width, float depth, bool upright) {
  Engine::GameObject* go = Engine::GameObject::Create(name, room);
  go->transform()->SetLocalPosition(position);
  go->AddComponent<Engine::MeshFilter>()->SetSharedMesh(Quad(name, width, depth, upright));
  // Each part gets a material of its own and hands it back, so the book can change the texture of
  // the table without touching the floor or the wall.
  auto material = Engine::Material::Create(kRoomShader);
  go->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
  return material;
}

}  // namespace

Engine::GameObject* BookTemplate::Create() {
  Engine::GameObject* root = Engine::GameObject::Create("FlipBook");
  // Switched off before any component is attached. Nothing here switches it on again; that is left
  // to the caller.
  root->SetActive(false);
  Engine::DontDestroyOnLoad(root);

  // BuildParts searches for this exact name and would make a second holder if it differed.
  Engine::GameObject* holder = Engine::GameObject::Create("BookHolder", root->transform());
  holder->transform()->SetLocalPosition(Vector3(0.0f, 0.0f, kBookZ));
  holder->transform()->SetLocalScale(Vector3(kBookScale, kBookScale, kBookScale));
  // Shares its parent with the cover, so the pose that Book::FollowSheet sets from the sheet's
  // corner is in the right space and scale.
  Engine::GameObject* particles = Engine::GameObject::Create("FlipParticles", holder->transform());

  Engine::GameObject* room = Engine::GameObject::Create("Room", root->transform());
  auto* book = root->AddComponent<Book>();
  // Slightly below the holder's height, so the table top does not coincide with the book's plane.
  book->tableMaterial = RoomPart(room->transform(), "Table", Vector3(0.0f, -0.05f, kBookZ), 150.0f, 110.0f, false);
  book->floorMaterial = RoomPart(room->transform(), "Floor", Vector3(0.0f, -40.0f, 60.0f), 600.0f, 600.0f, false);
  // The wall is 300 high around y = 60 and so reaches down to -90, well below the floor at -40,
  // which leaves no gap between them.
  book->backgroundMaterial =
      RoomPart(room->transform(), "Background", Vector3(0.0f, 60.0f, 160.0f), 520.0f, 300.0f, true);
  book->defaultTable = Solid("table", Engine::Color(0.62f, 0.43f, 0.27f, 1.0f), Engine::Color(0.58f, 0.40f, 0.25f, 1.0f));
  book->defaultFloor = Solid("floor", Engine::Color(0.45f, 0.33f, 0.24f, 1.0f), Engine::Color(0.40f, 0.29f, 0.21f, 1.0f));
  book->defaultBackground =
      Solid("background", Engine::Color(0.80f, 0.86f, 0.93f, 1.0f), Engine::Color(0.76f, 0.83f, 0.91f, 1.0f));

  book->defaultLeftPage_ = Engine::Material::Create(kPageShader);
  book->defaultRightPage_ = Engine::Material::Create(kPageShader);
  book->flipParticles = particles->AddComponent<PageTurnParticles>();
  const std::string sound = Engine::Folders::resourcesPath() + kPageTurnSound;
  book->pageFlipSound = Engine::AudioClip::Load(sound);
  // A missing sound is reported but does not stop the book from being made; pageFlipSound then
  // stays null.
  if (!book->pageFlipSound) Engine::Log::Error("The page-turn sound is missing: " + sound);
  return root;
}

// The cover comes first because the camera rig is given a pointer to it.
void BookTemplate::BuildParts(Book& book) {
  Engine::Transform* root = book.transform();
  if (!book.cover) {
    // A book that was not made by Create may have no holder; it gets one with the same place and
    // scale.
    Engine::Transform* holder = root->Find("BookHolder");
    if (!holder) {
      holder = Engine::GameObject::Create("BookHolder", root)->transform();
      holder->SetLocalPosition(Vector3(0.0f, 0.0f, kBookZ));
      holder->SetLocalScale(Vector3(kBookScale, kBookScale, kBookScale));
    }
    // If no cover can be made, book.cover stays empty and Book::LateUpdate returns early.
    if (Cover* cover = CreateCover(holder)) {
      // Lying open on the table: the page height runs away from the viewer, the insides up.
      cover->transform()->SetLocalEulerAngles(Vector3(90.0f, 0.0f, 0.0f));
      // The book arrives closed, front cover up; the first page's transition swings it open.
      cover->progress = 1.0f;
      cover->Setup();
      // The drag area: the open book's extent, level with the boards.
      if (!cover->GetComponent<Engine::BoxCollider>()) {
        // Must sit on the cover's own object, since Book::CastPointer accepts drags just from a
        // collider there.
        auto* area = cover->gameObject()->AddComponent<Engine::BoxCollider>();
        // With the cover tilted by 90 degrees, local -z points up, so this raises the area by one
        // board's thickness.
        area->SetCenter(Vector3(0.0f, 0.0f, -Cover::COVER_THICKNESS));
        // The width is the spine plus a board on either side. The zero depth makes it a flat
        // sheet, enough for a ray from above.
        area->SetSize(Vector3(2.0f * (Cover::THICKNESS * 0.5f + Cover::PAGE_WIDTH * Cover::COVER_SCALE),
                              Cover::PAGE_HEIGHT * Cover::COVER_SCALE, 0.0f));
      }
      book.cover = cover;
    }
  }
  if (!book.cameraControl) {
    if (CameraControl* control = CreateCameraRig(root)) {
      control->cover = book.cover.Get();
      book.cameraControl = control;
    }
  }
  if (CameraControl* control = book.cameraControl.Get()) {
    // A rig that was set on the book beforehand may not know the cover yet; one that already has a
    // cover keeps it.
    if (!control->cover) control->cover = book.cover.Get();
    // Book scenes drawn by the book camera take their touches through it.
    if (Engine::Camera* camera = control->rayCamera.Get())
      if (!camera->GetComponent<ZozuVeradi::Misc::PhysicsRaycaster2D>())
        camera->gameObject()->AddComponent<ZozuVeradi::Misc::PhysicsRaycaster2D>();
  }
}

}  // namespace FlipBook
