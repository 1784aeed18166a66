/*
 * Turns a memory-card scene's data into settings for the board on the popup canvas. Initialize
 * builds a record for each card kind and subscribes to the pictures and sounds, which are stored
 * in the popup and its records as they arrive. PreparePlaying copies everything to the board,
 * deals and switches it on, and StopPlaying switches it off. Apart from that, the popup holds a
 * render-order entry while it is enabled.
 */
#include "minigames/memory/MatchGamePopup.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/render/Texture2D.h"
#include "minigames/memory/MatchGame.h"
#include "player/Player.h"
#include "player/RenderOrderManager.h"
#include "player/assets/AssetsManager.h"
#include "player/switch/PopupCanvas.h"
#include "player/tree/BookData.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Popups {

namespace {

using Clip = std::shared_ptr<Engine::AudioClip>;
using Picture = std::shared_ptr<Engine::Texture2D>;

// Falls back to the global player when there is no scene or the scene has no player; the result
// can still be null.
Player* PlayerOf(const Scene* s) { return s && s->player ? s->player.Get() : Player::instance.Get(); }

// Null when there is no player or its manager is of another type; registration is then skipped.
RenderOrderManager* OrdersOf(Player* p) {
    return p ? dynamic_cast<RenderOrderManager*>(p->renderOrderManager()) : nullptr;
}

// Subscribes `store` to the asset under `key`; pictures are set to clamp at their edges.
template <class T>
void Subscribe(AssetsManager& assets, Engine::Object* subscriber, const std::string& key,
               std::function<void(T)> store) {
    // A null asset skips the clamping but still reaches the store, so a delivery of null empties
    // the member.
    assets.Register<T>(subscriber, key, std::function<void(T)>([store = std::move(store)](T asset) {
                           if constexpr (std::is_same_v<T, Picture>) {
                               if (asset) asset->SetWrapMode(Engine::TextureWrapMode::Clamp);
                           }
                           store(std::move(asset));
                       }));
}

}  // namespace

// Looked up on each call rather than kept, and null if a link is missing or the canvas holds a
// board of another type.
MatchGame::MatchGame* MatchGamePopup::Board() const {
    Player* p = PlayerOf(scene.Get());
    PopupCanvas* canvas = p ? p->setup.popupCanvas.Get() : nullptr;
    return canvas ? dynamic_cast<MatchGame::MatchGame*>(canvas->matchGame.Get()) : nullptr;
}

void MatchGamePopup::Initialize() {
    Scene* s = scene.Get();
    Player* p = PlayerOf(s);
    AssetsManager* assets = p ? p->assetsManager() : nullptr;
    const MapPtr data = s ? s->data : MapPtr();
    Engine::Ref<MatchGamePopup> self(this);
    auto* me = static_cast<Engine::Object*>(this);
    auto audioKey = [this](const MapPtr& table, const char* key) {
        const Value* v = BookData::Find(table, key);
        return v ? GetAudioKey(*v) : std::string();
    };
    // Builds a setter from a member pointer, with the parameter type taken from the member, so one
    // helper serves clips and pictures alike. The Ref drops deliveries that come after the popup
    // is gone.
    auto field = [self](auto member) {
        using T = std::remove_reference_t<decltype(std::declval<MatchGamePopup&>().*member)>;
        return std::function<void(T)>([self, member](T asset) {
            if (MatchGamePopup* popup = self.Get()) popup->*member = std::move(asset);
        });
    };
    if (assets) {
        Subscribe<Clip>(*assets, me, audioKey(data, "victory_audio"), field(&MatchGamePopup::victoryAudio));
        Subscribe<Clip>(*assets, me, audioKey(data, "match_audio"), field(&MatchGamePopup::matchAudio));
        Subscribe<Clip>(*assets, me, audioKey(data, "rotation_audio"), field(&MatchGamePopup::rotationAudio));
        Subscribe<Picture>(*assets, me, BookData::String(data, "image"), field(&MatchGamePopup::backgroundTexture));
        Subscribe<Picture>(*assets, me, BookData::String(data, "card_backside"), field(&MatchGamePopup::backside));
    }

    cards.clear();
    if (ListPtr kinds = BookData::List(data, "cards")) {
        for (const Value& entry : *kinds) {
            // Entries that are not maps get no record, so a kind's number is its place among the
            // valid entries, not in the book's list.
            if (!entry.IsMap()) continue;
            const MapPtr& table = entry.AsMap();
            auto record = std::make_shared<Card>();
            record->winning = BookData::Bool(table, "winning", false);
            // Added before its assets arrive. Create copies the record's pictures and sounds into
            // the cards, so what is delivered after the deal does not show on cards already dealt.
            cards.push_back(record);
            if (!assets) continue;
            // The weak pointer keeps a subscription from holding the record alive; once cards has
            // been cleared, a late delivery finds nothing and is dropped.
            std::weak_ptr<Card> weak = record;
            auto into = [weak](auto member) {
                using T = std::remove_reference_t<decltype(std::declval<Card&>().*member)>;
                return std::function<void(T)>([weak, member](T asset) {
                    if (auto r = weak.lock()) (*r).*member = std::move(asset);
                });
            };
            Subscribe<Clip>(*assets, me, audioKey(table, "match_audio"), into(&Card::matchAudio));
            Subscribe<Clip>(*assets, me, audioKey(table, "audio1"), into(&Card::audio1));
            Subscribe<Clip>(*assets, me, audioKey(table, "audio2"), into(&Card::audio2));
            Subscribe<Picture>(*assets, me, BookData::String(table, "image"), into(&Card::image));
        }
    }
    // When no kind is marked as winning, all of them are, so under the "one" rule the first pair
    // found ends the game. If one kind of three is marked, only its pair does so.
    if (std::none_of(cards.begin(), cards.end(), [](const std::shared_ptr<Card>& c) { return c->winning; }))
        for (const std::shared_ptr<Card>& c : cards) c->winning = true;
}

void MatchGamePopup::PreparePlaying() {
    MatchGame::MatchGame* board = Board();
    Scene* s = scene.Get();
    if (!board || !s) return;
    const MapPtr& data = s->data;
    // A missing or non-integer value counts as 1. An integer is taken as it is, so 0 columns gets
    // through here and is refused by Create.
    auto intOr1 = [&data](const char* key) {
        const Value* v = BookData::Find(data, key);
        return v && v->IsInteger() ? BookData::ToInt(*v, 1) : 1;
    };
    // The board is shared and may hold another scene's settings; Create works out the layout from
    // these fields, so they are written before the call.
    board->columns = intOr1("columns");
    board->rows = intOr1("rows");
    board->padding = intOr1("padding");
    board->cardWidth = BookData::Float(data, "card_width", 0.0f);
    board->cardHeight = BookData::Float(data, "card_height", 0.0f);
    const std::string rule = BookData::IsString(data, "win_condition") ? BookData::String(data, "win_condition") : "all";
    if (rule == "all") board->winCondition = WinCondition::All;
    else if (rule == "one") board->winCondition = WinCondition::One;
    board->matchAudio = matchAudio;
    board->rotationAudio = rotationAudio;
    board->victoryAudio = victoryAudio;
    board->backgroundTexture = backgroundTexture;
    board->backside = backside;
    Engine::Ref<MatchGamePopup> self(this);
    // The board keeps this callback beyond the call, so it reaches the popup through a Ref and
    // does nothing once the popup is gone.
    board->Create(cards, [self] {
        if (MatchGamePopup* me = self.Get()) me->PopupComplete();
    });
    // Activation runs the board's OnEnable, which starts the preview with the cards just dealt, so
    // it must follow Create.
    board->gameObject()->SetActive(true);
}

void MatchGamePopup::StopPlaying() {
    // This also ends the game: the board's OnDisable stops its delays and sounds and destroys the
    // cards, so playing again needs a new PreparePlaying.
    if (MatchGame::MatchGame* board = Board()) board->gameObject()->SetActive(false);
}

void MatchGamePopup::UpdateRenderOrder(int32_t sortingOrder) {
    if (MatchGame::MatchGame* board = Board()) board->SetSortingOrder(sortingOrder);
}

void MatchGamePopup::OnEnable() {
    // Held for the layer's place in the allocation; no canvas of the game follows it.
    renderOrder30 = std::make_unique<RenderOrder>(kLayer, [](int32_t) {});
    // The manager is given a raw pointer while the popup keeps ownership, so the entry must stay
    // alive for as long as it is registered.
    if (RenderOrderManager* orders = OrdersOf(PlayerOf(scene.Get()))) orders->Register(renderOrder30.get());
}

void MatchGamePopup::OnDisable() {
    // Nothing to undo if the entry was never made or is already released.
    if (!renderOrder30) return;
    if (RenderOrderManager* orders = OrdersOf(PlayerOf(scene.Get()))) orders->UnRegister(renderOrder30.get());
    // Freed only after UnRegister, which still needs the pointer.
    renderOrder30.reset();
}

}  // namespace ZozuVeradi::Popups
