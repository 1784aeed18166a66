/*
 * Connects one scene's puzzle data to the board shared on the popup canvas. Initialize requests
 * the sounds and the picture, whose callbacks fill the fields; PreparePlaying copies what has
 * arrived to the board, builds the tiles and switches it on, so later deliveries do not reach a
 * running board. StopPlaying switches the board off, which also discards its tiles and completion
 * callback. While enabled, the popup keeps a render-order item that passes sorting orders on to
 * the board's canvas.
 */
#include "minigames/pipe/PipePopup.h"

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/render/Texture2D.h"
#include "minigames/pipe/Pipe.h"
#include "player/Player.h"
#include "player/RenderOrderManager.h"
#include "player/assets/AssetsManager.h"
#include "player/switch/PopupCanvas.h"
#include "player/tree/BookData.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Popups {

namespace {

// A scene without a player of its own falls back to the global instance.
Player* PlayerOf(const Scene* s) { return s && s->player ? s->player.Get() : Player::instance.Get(); }

RenderOrderManager* OrdersOf(Player* p) {
    return p ? dynamic_cast<RenderOrderManager*>(p->renderOrderManager()) : nullptr;
}

}  // namespace

Pipe::Pipe* PipePopup::Board() const {
    Player* p = PlayerOf(scene.Get());
    PopupCanvas* canvas = p ? p->setup.popupCanvas.Get() : nullptr;
    return canvas ? dynamic_cast<Pipe::Pipe*>(canvas->pipe.Get()) : nullptr;
}

void PipePopup::Initialize() {
    Scene* s = scene.Get();
    Player* p = PlayerOf(s);
    AssetsManager* assets = p ? p->assetsManager() : nullptr;
    if (!s || !assets) return;
    const MapPtr& data = s->data;
    Engine::Ref<PipePopup> self(this);
    using Clip = std::shared_ptr<Engine::AudioClip>;
    // The member pointer lets one helper serve all three sounds. The inner callback can run after
    // Initialize has returned, so it copies self and field instead of borrowing the locals.
    auto sound = [&](const char* key, Clip PipePopup::*field) {
        const Value* v = BookData::Find(data, key);
        assets->Register<Clip>(static_cast<Engine::Object*>(this), v ? GetAudioKey(*v) : std::string(),
                               std::function<void(Clip)>([self, field](Clip clip) {
                                   if (PipePopup* me = self.Get()) me->*field = std::move(clip);
                               }));
    };
    sound("victory_audio", &PipePopup::victoryAudio);
    sound("match_audio", &PipePopup::matchAudio);
    sound("rotation_audio", &PipePopup::rotationAudio);
    using Picture = std::shared_ptr<Engine::Texture2D>;
    assets->Register<Picture>(static_cast<Engine::Object*>(this), BookData::String(data, "image"),
                              std::function<void(Picture)>([self](Picture texture) {
                                  PipePopup* me = self.Get();
                                  if (!me) return;
                                  // Clamping keeps the tiles at the border from blending in colour
                                  // from the opposite edge of the picture.
                                  if (texture) texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
                                  me->image = std::move(texture);
                              }));
}

void PipePopup::PreparePlaying() {
    Pipe::Pipe* board = Board();
    Scene* s = scene.Get();
    if (!board || !s) return;
    board->victoryAudio = victoryAudio;
    board->matchAudio = matchAudio;
    board->rotationAudio = rotationAudio;
    const MapPtr& data = s->data;
    std::vector<int> ignored;
    if (ListPtr cells = BookData::List(data, "empty_cells")) {
        for (const Value& cell : *cells)
            if (cell.IsNumber()) ignored.push_back(BookData::ToInt(cell, 0));
    }
    Engine::Ref<PipePopup> self(this);
    // The tiles must exist before the board goes on, since enabling it starts the scramble. A
    // missing column or row count reads as 0, which Create refuses.
    board->Create(image, BookData::Int(data, "columns", 0), BookData::Int(data, "rows", 0),
                  BookData::Int(data, "width", 0), BookData::Int(data, "height", 0), ignored, [self] {
                      if (PipePopup* me = self.Get()) me->PopupComplete();
                  });
    board->gameObject()->SetActive(true);
}

void PipePopup::StopPlaying() {
    if (Pipe::Pipe* board = Board()) board->gameObject()->SetActive(false);
}

void PipePopup::OnEnable() {
    Engine::Ref<PipePopup> self(this);
    renderOrder5 = std::make_unique<RenderOrder>(kBoardLayer, [self](int32_t order) {
        PipePopup* me = self.Get();
        if (Pipe::Pipe* board = me ? me->Board() : nullptr) board->SetSortingOrder(order);
    });
    if (RenderOrderManager* orders = OrdersOf(PlayerOf(scene.Get()))) orders->Register(renderOrder5.get());
}

void PipePopup::OnDisable() {
    if (!renderOrder5) return;
    // The manager was given a raw pointer, so the item has to be unregistered before reset frees
    // it.
    if (RenderOrderManager* orders = OrdersOf(PlayerOf(scene.Get()))) orders->UnRegister(renderOrder5.get());
    renderOrder5.reset();
}

}  // namespace ZozuVeradi::Popups
