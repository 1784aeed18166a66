/*
 * Highlights the items of a narrated text in time with the audio on the same node. Read turns the
 * timings into items, Update finds the item for the audio's current time, and UpdateMaterial
 * writes its index range to the materials as _From and _To. isPlaying and currentItem carry the
 * last seen state from one Update to the next, so that a call within the same item ends early.
 */
#include "player/components/KaraokeComponent.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "foundation/formats/HashtableExtensions.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"
#include "player/components/ButtonComponent.h"
#include "player/components/AudioComponent.h"
#include "player/components/MeshComponent.h"

namespace ZozuVeradi::Components {

KaraokeComponent::KaraokeComponent() = default;
KaraokeComponent::~KaraokeComponent() = default;

AudioComponent* KaraokeComponent::Audio() const {
    Node* n = node.Get();
    return n ? n->Get<Components::AudioComponent>() : nullptr;
}

KaraokeSettings KaraokeSettings::Read(const MapPtr& data, const BaseComponent& owner) {
    KaraokeSettings out;
    if (data) out.highlightColor = HashtableExtensions::GetColor32(data, "highlight_color", out.highlightColor, 1.0f);

    ListPtr list;
    if (const Value* timings = BookData::Find(data, "timings")) {
        if (timings->IsList()) {
            // A plain list serves all locales; a table holds a list per locale, with "default" as
            // the fallback.
            list = timings->AsList();
        } else if (timings->IsMap()) {
            const MapPtr& table = timings->AsMap();
            list = BookData::List(table, owner.context->locale);
            if (!list) list = BookData::List(table, "default");
        }
    }
    // Has to follow the last use of `timings`, which points into this table; `list` has its own
    // pointer to the entries.
    if (data) data->Remove("timings");

    if (!list) return out;
    out.items.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        KaraokeItem item;
        // The index is the position in the data; an entry that is not a table still uses one up,
        // so later items keep theirs.
        item.index = static_cast<int32_t>(i);
        const Value& entry = (*list)[i];
        if (entry.IsMap()) {
            item.from = BookData::Float(entry.AsMap(), "from", 0.0f);
            item.to = BookData::Float(entry.AsMap(), "to", 0.0f);
        }
        out.items.push_back(item);
    }
    return out;
}

void KaraokeComponent::Reset() {
    BaseComponent::Reset();
    isPlaying = false;
    currentItem.reset();
    // Dropped without being called: a reset does not count as a completed reading.
    onComplete = nullptr;
    UpdateMaterial(0.0f, 0.0f);
}

void KaraokeComponent::OnDisable() {
    // A narration still playing when the node comes back counts as a fresh start.
    isPlaying = false;
}

void KaraokeComponent::Update() {
    AudioComponent* audio = Audio();
    Node* n = node.Get();
    Scene* s = n ? n->scene.Get() : nullptr;
    if (!audio || (s && s->IsPaused())) return;

    // Starting is merely noted and the highlight follows at a later Update; stopping runs
    // onComplete.
    if (audio->IsPlaying() != isPlaying) {
        isPlaying = audio->IsPlaying();
        if (!isPlaying && onComplete) {
            // Cleared before the call: the callback may start the next reading.
            std::function<void()> done = std::move(onComplete);
            onComplete = nullptr;
            done();
        }
        return;
    }

    if (!audio->IsPlaying() || audio->IsPaused()) return;
    const float t = audio->GetTime();
    // The end is exclusive: for items 0 to 0.5 and 0.5 to 1.2, a time of 0.5 leaves the first and
    // finds the second.
    if (currentItem && currentItem->from <= t && t < currentItem->to) return;

    currentItem.reset();
    for (const Item& item : items) {
        if (item.from <= t && t < item.to) {
            currentItem = item;
            break;
        }
    }
    if (currentItem) {
        const float index = static_cast<float>(currentItem->index);
        // For index 2, Fill writes 0 to 3, covering what came before, and the other branch writes
        // 2 to 3.
        if (highlightType == HighlightType::Fill) UpdateMaterial(0.0f, index + 1.0f);
        else UpdateMaterial(index, index + 1.0f);
    } else if (highlightType == HighlightType::Word) {
        // A range that ends at 0 contains no item, as indices start at 0.
        UpdateMaterial(-1.0f, 0.0f);
    }
    // Fill mode between words keeps what was read so far.
}

// Numbers this component from 1 by what precedes it among the scene's children: after a karaoke
// child and a button child it gets 3. A preceding child with both counts twice.
void KaraokeComponent::ComputeKaraokeIndex() {
    Node* n = node.Get();
    Scene* s = n ? n->scene.Get() : nullptr;
    int32_t index = 1;
    if (s) {
        for (const Engine::Ref<BaseBehaviour>& ref : s->children) {
            BaseBehaviour* child = ref.Get();
            if (!child) continue;
            if (child->Get<Components::KaraokeComponent>() == this) break;
            if (child->Get<Components::KaraokeComponent>()) ++index;
            if (child->Get<Components::ButtonComponent>()) ++index;
        }
    }
    karaokeIndex = index;
}

void KaraokeComponent::UpdateMaterial(float from, float to) {
    Node* n = node.Get();
    if (!n) return;
    Scene* s = n->scene.Get();
    const Engine::Color color(highlightColor);
    if (s && s->type == Scene::Type::ReadPage) {
        if (karaokeIndex < 0) ComputeKaraokeIndex();
        for (const std::shared_ptr<Engine::Material>& page : {s->LeftPage(), s->RightPage()}) {
            if (!page) continue;
            page->SetColor("_HighlightColor", color);
            page->SetFloat("_Index", static_cast<float>(karaokeIndex));
            page->SetFloat("_From", from);
            page->SetFloat("_To", to);
        }
        return;
    }
    MeshComponent* mesh = n->Get<Components::MeshComponent>();
    if (!mesh) return;
    for (const std::shared_ptr<Engine::Material>& material : mesh->MaterialsClone()) {
        if (!material) continue;
        material->SetColor("_HighlightColor", color);
        material->SetFloat("_From", from);
        material->SetFloat("_To", to);
    }
}

}  // namespace ZozuVeradi::Components
