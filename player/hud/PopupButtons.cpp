/*
 * Builds one hidden button per qualifying popup scene and changes its look by scene id. Initialize
 * has to run first, as the other calls find no buttons before it; SetTexture then makes a button
 * visible, and ResetAll, SetEnabled and SetPassed move it through its states. Each change of state
 * is followed by UpdateState, because the button's setters don't redraw. Ids without a button are
 * ignored.
 */
#include "player/hud/PopupButtons.h"

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "engine/render/Texture.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "player/Player.h"
#include "player/hud/PopupButton.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::UI {

void PopupButtons::Initialize() {
    // The map exists from here on, even if there is no project and it stays empty. This drops
    // earlier entries but not their game objects, so call Unload before initializing again.
    buttons.emplace();
    Player* p = player.Get();
    Project* project = p ? p->project() : nullptr;
    if (!project) return;
    for (const auto& ref : project->scenes) {
        Scene* scene = ref.Get();
        if (!scene || scene->type != Scene::Type::Popup || !scene->data || !scene->data->Contains("popup-button"))
            continue;
        auto* go = Engine::GameObject::Create<Engine::RectTransform>("popup-" + std::to_string(scene->id), transform());
        go->transform()->SetLocalScale(Engine::Vector3::one);
        go->transform()->SetLocalPosition(Engine::Vector3::zero);
        // Stays inactive until SetTexture brings a picture.
        go->SetActive(false);
        auto* layout = go->AddComponent<Engine::LayoutElement>();
        layout->SetMinWidth(kButtonSize);
        layout->SetMinHeight(kButtonSize);
        auto* button = go->AddComponent<PopupButton>();
        button->player = player;
        button->popup = scene;
        (*buttons)[scene->id] = button;
    }
}

void PopupButtons::Unload() {
    // The children are gathered first, so that destroying them cannot disturb the walk by index.
    // This takes every child of the transform, not just those in the map.
    std::vector<Engine::GameObject*> children;
    for (int i = 0; i < transform()->childCount(); ++i) children.push_back(transform()->GetChild(i)->gameObject());
    for (Engine::GameObject* child : children) Engine::Destroy(child);
    buttons.reset();
}

PopupButton* PopupButtons::Get(int32_t sceneId) const {
    if (!buttons) return nullptr;
    auto it = buttons->find(sceneId);
    return it == buttons->end() ? nullptr : it->second.Get();
}

void PopupButtons::SetTexture(int32_t sceneId, std::shared_ptr<Engine::Texture> texture) {
    PopupButton* button = Get(sceneId);
    if (!button) return;
    // Has to be read before the move below, which leaves texture null.
    const bool shown = texture != nullptr;
    button->SetTexture(std::move(texture));
    button->UpdateState();
    button->gameObject()->SetActive(shown);
}

void PopupButtons::ResetAll() {
    if (!buttons) return;
    for (auto& [id, ref] : *buttons) {
        PopupButton* button = ref.Get();
        if (!button) continue;
        button->SetPassed(false);
        // Dim until SetEnabled is called for this scene.
        button->SetDisabled(true);
        button->UpdateState();
    }
}

void PopupButtons::SetEnabled(int32_t sceneId) {
    if (PopupButton* button = Get(sceneId)) {
        button->SetDisabled(false);
        button->UpdateState();
    }
}

void PopupButtons::SetPassed(int32_t sceneId) {
    if (PopupButton* button = Get(sceneId)) {
        button->SetPassed(true);
        button->UpdateState();
    }
}

}  // namespace ZozuVeradi::UI
