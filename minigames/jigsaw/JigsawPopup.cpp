/*
 * Loads what one jigsaw popup needs and lends it to the shared board. Initialize sizes the atlas
 * slots and registers the sounds, template, picture and atlases, whose callbacks fill the members.
 * PreparePlaying makes the materials, has the board build its pieces and switches it on;
 * StopPlaying switches it off, which also destroys the pieces. A win comes back through the
 * callback given to Create. OnEnable and OnDisable register and withdraw two render orders that
 * are passed on to the board.
 */
#include "minigames/jigsaw/JigsawPopup.h"

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "foundation/formats/BOR.h"
#include "minigames/jigsaw/Jigsaw.h"
#include "player/Player.h"
#include "player/RenderOrderManager.h"
#include "player/assets/AssetsManager.h"
#include "player/switch/PopupCanvas.h"
#include "player/tree/BookData.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Popups {

namespace {

using ClipPtr = std::shared_ptr<Engine::AudioClip>;
using TexturePtr = std::shared_ptr<Engine::Texture>;

Player* PlayerOf(const Engine::Ref<Scene>& scene) {
    Scene* s = scene.Get();
    if (s && s->player) return s->player.Get();
    return Player::instance.Get();
}

RenderOrderManager* OrderManagerOf(Player* p) {
    return p ? dynamic_cast<RenderOrderManager*>(p->renderOrderManager()) : nullptr;
}

}  // namespace

// A refused count becomes 0, so the casts to size_t and the vectors sized from it never see a
// negative or oversized number.
int32_t JigsawPopup::CheckedAtlasCount(int32_t count, const char* what) {
    if (count >= 0 && count <= kMaxAtlases) return count;
    Engine::Log::Error(std::string("Jigsaw: refused ") + what + " " + std::to_string(count) + " (0 to " +
                       std::to_string(kMaxAtlases) + ")");
    return 0;
}

// Looked up afresh on each call, and null when there is no player, no popup canvas or no board of
// this type on it, so callers have to test it.
Jigsaw::Jigsaw* JigsawPopup::Board() const {
    Player* p = PlayerOf(scene);
    PopupCanvas* canvas = p ? p->setup.popupCanvas.Get() : nullptr;
    return canvas ? dynamic_cast<Jigsaw::Jigsaw*>(canvas->jigsaw.Get()) : nullptr;
}

void JigsawPopup::Initialize() {
    Scene* s = scene.Get();
    const MapPtr sceneData = s ? s->data : nullptr;
    jigsawType = BookData::IsString(sceneData, "jigsaw_type")
                     ? std::optional<std::string>(BookData::String(sceneData, "jigsaw_type"))
                     : std::nullopt;
    const int32_t atlasCount = CheckedAtlasCount(BookData::Int(sceneData, "jigsaw_atlas_count", 0), "jigsaw_atlas_count");
    // The slots must exist before an atlas arrives: the callback drops a texture whose number lies
    // outside the list.
    atlases.assign(static_cast<std::size_t>(atlasCount), nullptr);

    Player* p = PlayerOf(scene);
    AssetsManager* assets = p ? p->assetsManager() : nullptr;
    if (!assets) return;
    auto sound = [&](const char* key, ClipPtr JigsawPopup::*slot) {
        const Value* v = BookData::Find(sceneData, key);
        const std::string assetKey = v ? GetAudioKey(*v) : std::string();
        assets->Register<ClipPtr>(static_cast<Engine::Object*>(this), assetKey,
                                  std::function<void(ClipPtr)>([this, slot](ClipPtr clip) { this->*slot = clip; }));
    };
    sound("pick_audio", &JigsawPopup::pickAudio);
    sound("match_audio", &JigsawPopup::matchAudio);
    sound("rotation_audio", &JigsawPopup::rotationAudio);

    // A type of "cats" with two atlases asks for jigsaw/cats/data, jigsaw/cats/0 and
    // jigsaw/cats/1.
    const std::string prefix = "jigsaw/" + jigsawType.value_or(std::string()) + "/";
    assets->Register<BytesPtr>(static_cast<Engine::Object*>(this), prefix + "data",
                               std::function<void(BytesPtr)>([this](BytesPtr bytes) {
                                   // Cleared first, so an empty delivery or a root that is not a
                                   // map leaves no template rather than the previous one.
                                   data = nullptr;
                                   if (!bytes || bytes->empty()) return;
                                   Value root = BOR::Decode(*bytes);
                                   if (root.IsMap()) data = root.AsMap();
                               }));
    if (BookData::IsString(sceneData, "image"))
        assets->Register<TexturePtr>(static_cast<Engine::Object*>(this), BookData::String(sceneData, "image"),
                                     std::function<void(TexturePtr)>([this](TexturePtr t) { image = t; }));
    // n travels with the request and comes back as number, so each texture finds its slot in
    // whatever order they arrive.
    for (int32_t n = 0; n < atlasCount; ++n)
        assets->Register<TexturePtr, int32_t>(
            static_cast<Engine::Object*>(this), prefix + std::to_string(n),
            std::function<void(TexturePtr, int32_t)>([this](TexturePtr t, int32_t number) {
                if (number >= 0 && static_cast<std::size_t>(number) < atlases.size())
                    atlases[static_cast<std::size_t>(number)] = t;
            }),
            n);
}

void JigsawPopup::PreparePlaying() {
    Jigsaw::Jigsaw* board = Board();
    DestroyMaterials();
    // This count comes from the template, the number of atlas slots from the scene, and the two
    // may differ. With 3 here and 2 slots, the third material gets the picture but no _MainTex.
    const int32_t count = CheckedAtlasCount(BookData::Int(data, "atlas_count", 0), "atlas_count");
    atlasMaterials.assign(static_cast<std::size_t>(count), nullptr);
    for (int32_t i = 0; i < count; ++i) {
        auto m = std::make_shared<Engine::Material>(board ? board->shader : nullptr);
        if (static_cast<std::size_t>(i) < atlases.size()) m->SetTexture("_MainTex", atlases[static_cast<std::size_t>(i)]);
        m->SetTexture("_ImageTex", image);
        atlasMaterials[static_cast<std::size_t>(i)] = m;
    }
    if (!board) {
        Engine::Log::Error("Jigsaw: the popup canvas has no jigsaw board");
        return;
    }
    board->matchAudio = matchAudio;
    board->pickAudio = pickAudio;
    board->rotationAudio = rotationAudio;
    Engine::Ref<JigsawPopup> self(this);
    // The board is shared and may outlive this popup, so the callback holds a Ref and does nothing
    // once the popup is gone.
    board->Create(scene.Get(), image, data, atlasMaterials, [self] {
        if (JigsawPopup* popup = self.Get()) popup->PopupComplete();
    });
    // Switched on only after the pieces are in, so the short time OnEnable allows for fitting the
    // panel is not spent on an empty row.
    board->gameObject()->SetActive(true);
}

void JigsawPopup::StopPlaying() {
    if (Jigsaw::Jigsaw* board = Board()) board->gameObject()->SetActive(false);
}

void JigsawPopup::UpdateRenderOrder(int32_t sortingOrder) {
    if (Jigsaw::Jigsaw* board = Board()) board->SetSortingOrder(sortingOrder);
}

void JigsawPopup::OnEnable() {
    Engine::Ref<JigsawPopup> self(this);
    // false leads to the picture's canvas, true to those of the panel and the puzzle area. Popup
    // and board are both looked up when an order arrives, as either may be gone.
    auto give = [self](bool top) {
        return [self, top](int32_t order) {
            JigsawPopup* popup = self.Get();
            Jigsaw::Jigsaw* board = popup ? popup->Board() : nullptr;
            if (board) board->SetLayerOrder(top, order);
        };
    };
    renderOrder5 = std::make_unique<RenderOrder>(5, give(false));
    renderOrder10 = std::make_unique<RenderOrder>(10, give(true));
    if (RenderOrderManager* m = OrderManagerOf(PlayerOf(scene))) {
        m->Register(renderOrder5.get());
        m->Register(renderOrder10.get());
    }
}

void JigsawPopup::OnDisable() {
    // The manager was handed bare pointers, so they are withdrawn before the objects are freed.
    if (RenderOrderManager* m = OrderManagerOf(PlayerOf(scene))) {
        m->UnRegister(renderOrder5.get());
        m->UnRegister(renderOrder10.get());
    }
    renderOrder5.reset();
    renderOrder10.reset();
}

void JigsawPopup::OnDestroy() { DestroyMaterials(); }

void JigsawPopup::DestroyMaterials() {
    // The pieces of an earlier showing are gone with the board's switch-off; their materials
    // go with this set.
    atlasMaterials.clear();
}

}  // namespace ZozuVeradi::Popups
