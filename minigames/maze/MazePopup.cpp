/*
 * Connects a maze scene to the maze board that lives on the popup canvas. Initialize subscribes to
 * the picture, PreparePlaying passes it to the board with the grid data and switches the board on,
 * and StopPlaying switches it off. The popup does not hold the board but looks it up for each
 * step, and does without it when there is none.
 */
#include "minigames/maze/MazePopup.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Texture2D.h"
#include "minigames/maze/Maze.h"
#include "player/Player.h"
#include "player/assets/AssetsManager.h"
#include "player/switch/PopupCanvas.h"
#include "player/tree/BookData.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Popups {

namespace {

// Prefers the scene's own player and falls back to the global instance; a missing link or a board
// of another type gives null, which callers must check.
Maze::Maze* Board(Scene* s) {
    Player* p = s ? s->player.Get() : nullptr;
    if (!p) p = Player::instance.Get();
    PopupCanvas* canvas = p ? p->setup.popupCanvas.Get() : nullptr;
    return canvas ? dynamic_cast<Maze::Maze*>(canvas->maze.Get()) : nullptr;
}

}  // namespace

void MazePopup::Initialize() {
    BasePopup::Initialize();
    Scene* s = scene.Get();
    if (!s || !BookData::IsString(s->data, "image")) return;
    AssetsManager* assets = s->Context()->assets.Get();
    if (!assets) return;
    // Delivery may come after the popup is gone, so the callback goes through a Ref and drops the
    // texture then.
    Engine::Ref<MazePopup> self(this);
    assets->Register<std::shared_ptr<Engine::Texture2D>>(
        static_cast<Engine::Object*>(this), BookData::String(s->data, "image"),
        std::function<void(std::shared_ptr<Engine::Texture2D>)>([self](std::shared_ptr<Engine::Texture2D> texture) {
            MazePopup* me = self.Get();
            if (!me) return;
            if (texture) texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
            me->image = std::move(texture);
        }));
}

void MazePopup::PreparePlaying() {
    BasePopup::PreparePlaying();
    Scene* s = scene.Get();
    Maze::Maze* board = Board(s);
    if (!s || !board) return;
    Engine::Ref<MazePopup> self(this);
    board->Create(s, image, BookData::Int(s->data, "columns", 0), BookData::Int(s->data, "rows", 0),
                  BookData::Map(s->data, "map"), BookData::Bool(s->data, "joystick", false), [self] {
                      if (MazePopup* me = self.Get()) me->PopupComplete();
                  });
    // Create comes first, so the board already has this scene's data when it becomes active.
    board->gameObject()->SetActive(true);
}

void MazePopup::StopPlaying() {
    BasePopup::StopPlaying();
    if (Maze::Maze* board = Board(scene.Get())) board->gameObject()->SetActive(false);
}

}  // namespace ZozuVeradi::Popups
