/*
 * Builds a textured quad whose one mesh serves both for drawing and for touch hits, and keeps a
 * lit flag mirrored in its material. Pointer events change the flag at once, but Update sets it
 * again from the player's current scene, so a press lights the item only briefly unless its page
 * is open. Pointer down also stores the place and time against which the later click is judged.
 */
#include "player/PagesPanelItem.h"

#include <array>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/PointerEventData.h"
#include "engine/math/Color32.h"
#include "engine/math/Vector3.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "player/Player.h"
#include "player/components/PagesPanelComponent.h"
#include "player/tree/Constants.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi {

void PagesPanelItem::Initialize(float width, float height) {
    material = Engine::Material::Create("ZozuVeradi/PagesPanelItem");
    // SetActive only records the flag while there is no material, so a value set before this point
    // is carried over here.
    material->SetFloat("_Active", active ? 1.0f : 0.0f);

    // Half sizes put the quad's centre on the object's origin: a width of 200 and a height of 100
    // give corners at x -100 and 100, y -50 and 50.
    const float w = width * 0.5f;
    const float h = height * 0.5f;
    const std::array<Engine::Vector3, 4> positions{Engine::Vector3(-w, -h, 0), Engine::Vector3(-w, h, 0),
                                                   Engine::Vector3(w, h, 0), Engine::Vector3(w, -h, 0)};
    const std::array<Engine::Vector2, 4> uvs{Engine::Vector2(0, 0), Engine::Vector2(0, 1), Engine::Vector2(1, 1),
                                             Engine::Vector2(1, 0)};
    const std::array<Engine::Color32, 4> colors{Engine::Color32(255, 255, 255, 255), Engine::Color32(255, 255, 255, 255),
                                                Engine::Color32(255, 255, 255, 255), Engine::Color32(255, 255, 255, 255)};
    // Two triangles share the diagonal from corner 0 to corner 2, wound the same way so that both
    // face the same side.
    const std::array<int, 6> triangles{0, 1, 2, 2, 3, 0};
    mesh = Engine::Mesh::Create(gameObject()->name());
    mesh->SetVertices(positions);
    mesh->SetUVs(0, uvs);
    mesh->SetColors(colors);
    mesh->SetTriangles(triangles, 0);

    auto* renderer = gameObject()->AddComponent<Engine::MeshRenderer>();
    renderer->SetSharedMaterials({material});
    if (Components::PagesPanelComponent* panel = panelComponent.Get()) renderer->SetSortingOrder(panel->sortingOrder);
    meshRenderer = renderer;
    gameObject()->AddComponent<Engine::MeshFilter>()->SetSharedMesh(mesh);

    // The touch raycaster masks its ray with its camera's culling mask, so the quad must lie on
    // the layer of its scene's kind to be seen and hit. Other scene kinds keep the object's
    // present layer.
    if (Scene* scene = GetScene()) {
        switch (scene->type) {
            case Scene::Type::HUD: gameObject()->SetLayer(static_cast<int>(Constants::Layer::HUD)); break;
            case Scene::Type::HUDPopup: gameObject()->SetLayer(static_cast<int>(Constants::Layer::HUDPopup)); break;
            case Scene::Type::Popup: gameObject()->SetLayer(static_cast<int>(Constants::Layer::Popup)); break;
            default: break;
        }
    }
    gameObject()->AddComponent<Engine::MeshCollider>()->SetSharedMesh(mesh);
}

void PagesPanelItem::SetActive(bool value) {
    // Update calls this every frame, and the early return spares the material a write when nothing
    // changed.
    if (value == active) return;
    if (material) material->SetFloat("_Active", value ? 1.0f : 0.0f);
    active = value;
}

void PagesPanelItem::SetImageTexture(std::shared_ptr<Engine::Texture> texture) {
    if (material) material->SetMainTexture(std::move(texture));
}

void PagesPanelItem::SetButtonTexture(std::shared_ptr<Engine::Texture> texture) {
    if (material) material->SetTexture("_ButtonTex", std::move(texture));
}

void PagesPanelItem::SetRenderSortingOrder(int32_t renderSortingOrder) {
    if (Engine::MeshRenderer* r = meshRenderer.Get()) r->SetSortingOrder(renderSortingOrder);
}

Scene* PagesPanelItem::GetScene() const {
    Node* n = node.Get();
    return n ? n->scene.Get() : nullptr;
}

int32_t PagesPanelItem::GetSortingOrder() const {
    const Components::PagesPanelComponent* panel = panelComponent.Get();
    // A panel at order 12 gives 13; without a panel the result is 1.
    return (panel ? panel->RendererSortingOrder() : 0) + 1;
}

void PagesPanelItem::OnPointerDown(Engine::PointerEventData& eventData) {
    SetActive(true);
    pressPosition = eventData.position;
    pressTime = Engine::Time::realtimeSinceStartup();
}

void PagesPanelItem::OnPointerUp(Engine::PointerEventData&) { SetActive(false); }
void PagesPanelItem::OnPointerEnter(Engine::PointerEventData&) { SetActive(false); }
void PagesPanelItem::OnPointerExit(Engine::PointerEventData&) { SetActive(false); }
void PagesPanelItem::OnBeginDrag(Engine::PointerEventData&) { SetActive(false); }

void PagesPanelItem::OnPointerClick(Engine::PointerEventData& eventData) {
    // Both limits are inclusive: a move of exactly 10 pixels within exactly 0.25 seconds still
    // turns the page.
    if ((eventData.position - pressPosition).magnitude() > kTapDistance) return;
    if (Engine::Time::realtimeSinceStartup() - pressTime > kTapTime) return;
    Node* n = node.Get();
    Project* project = n ? n->project.Get() : nullptr;
    Player* player = n ? n->player.Get() : nullptr;
    if (!project || !player) return;
    // The scene is looked up by id at the time of the tap, so an id that is no longer in the
    // project does nothing.
    for (const Engine::Ref<Scene>& r : project->scenes) {
        Scene* s = r.Get();
        if (s && s->id == sceneId) {
            player->SwitchToScene(s, {}, false);
            return;
        }
    }
}

void PagesPanelItem::Update() {
    Node* n = node.Get();
    Player* player = n ? n->player.Get() : nullptr;
    // Without a player the flag stays as the last pointer event left it.
    if (!player) return;
    Scene* current = player->GetCurrentScene();
    SetActive(current && current->id == sceneId);
}

void PagesPanelItem::OnDestroy() {
    // The renderer, filter and collider let go of the material and mesh before this item drops its
    // own references. Each is checked because it may already be gone when the object is being
    // destroyed.
    if (Engine::MeshRenderer* r = meshRenderer.Get()) r->SetSharedMaterials({});
    if (auto* f = gameObject() ? gameObject()->GetComponent<Engine::MeshFilter>() : nullptr) f->SetSharedMesh(nullptr);
    if (auto* c = gameObject() ? gameObject()->GetComponent<Engine::MeshCollider>() : nullptr) c->SetSharedMesh(nullptr);
    material.reset();
    mesh.reset();
}

}  // namespace ZozuVeradi
