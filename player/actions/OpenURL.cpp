/*
 * Listens for clicks on the target's mesh from Start until StopPlaying, with `eventAssigned`
 * recording that a handler is registered. Click drops drags and distant releases, passes the
 * trimmed link to the player's store binding if there is one, and then fires both exits.
 */
#include "player/actions/OpenURL.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/input/EventTrigger.h"
#include "engine/input/PointerEventData.h"
#include "player/Player.h"
#include "player/PlayerStoreBinding.h"
#include "player/components/MeshComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Actions {

namespace {

// The listener's identity on the target's event trigger.
constexpr int kClickHandler = 1;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

OpenURLSettings OpenURLSettings::Read(const MapPtr& data, const BaseAction&) { return {BookData::String(data, "url")}; }

std::string OpenURL::TrimmedUrl() const {
    std::size_t begin = 0;
    std::size_t end = url.size();
    while (begin < end && IsSpace(url[begin])) ++begin;
    while (end > begin && IsSpace(url[end - 1])) --end;
    return url.substr(begin, end - begin);
}

void OpenURL::StopPlaying() {
    // Removal names the same owner and handler id as the registration. The flag is cleared even if
    // the node or its mesh is gone by now.
    if (eventAssigned) {
        Node* node = targetNode.Get();
        if (auto* mesh = node ? node->Get<Components::MeshComponent>() : nullptr)
            mesh->RemoveEvent(Engine::EventTriggerType::PointerClick, {this, kClickHandler});
        eventAssigned = false;
    }
    BaseAction::StopPlaying();
}

void OpenURL::Start() {
    // Drops an earlier registration first, so a repeated start does not leave two handlers that
    // both answer one tap.
    StopPlaying();
    Node* node = targetNode.Get();
    auto* mesh = node ? node->Get<Components::MeshComponent>() : nullptr;
    if (!mesh) return;
    std::weak_ptr<BaseAction> weak = weak_from_this();
    mesh->AddEvent(Engine::EventTriggerType::PointerClick, {this, kClickHandler}, [weak](Engine::BaseEventData& e) {
        if (auto me = std::static_pointer_cast<OpenURL>(weak.lock())) me->Click(e);
    });
    eventAssigned = true;
}

void OpenURL::Click(Engine::BaseEventData& eventData) {
    auto* pointer = dynamic_cast<Engine::PointerEventData*>(&eventData);
    if (!pointer) return;
    Engine::GameObject* pressed = pointer->pointerPress.Get();
    Node* node = pressed ? pressed->GetComponent<Node>() : nullptr;
    if (!node || pointer->dragging) return;
    // Both sides are squared: a shift of 20 by 10 pixels gives 500 and passes, 20 by 15 gives 625
    // and does not. The negated comparison also turns away a distance that is not a number.
    if (!((pointer->pressPosition - pointer->position).sqrMagnitude() < kMaxTapDistanceSquared)) return;
    const std::string link = TrimmedUrl();
    if (!link.empty()) {
        Player* p = player.Get();
        if (PlayerStoreBinding* binding = p ? p->setup.playerStoreBinding.Get() : nullptr) binding->OpenURL(link);
    }
    // Reached for every accepted tap, even when the link is blank or no store binding took it.
    InvokeRelations("Start");
    InvokeRelations("Complete");
}

}  // namespace ZozuVeradi::Actions
