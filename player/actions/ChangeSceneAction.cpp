/*
 * Queues a move on the player as a routine that waits frame by frame until the player is idle,
 * then resolves the scene id and makes the move, unless the book has changed meanwhile.
 */
#include "player/actions/ChangeSceneAction.h"

#include "engine/core/Routine.h"
#include "player/Player.h"
#include "player/switch/IFlipBook.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

namespace {

// The player went, or holds another book (or none) than the one the move was asked in.
bool BookGone(const Engine::Ref<Player>& player, const Engine::Ref<Project>& book) {
    Player* p = player.Get();
    return !p || !book || p->project() != book.Get();
}

bool Waiting(const Player& p) {
    if (p.loading || p.busy) return true;
    IFlipBook* flip = p.flipBook();
    return flip && flip->processing();
}

// The references are passed by value so that the coroutine frame keeps them across its waits.
Engine::Routine ChangeScene(Engine::Ref<Player> player, Engine::Ref<Project> book, int32_t sceneId) {
    while (!BookGone(player, book) && Waiting(*player.Get())) co_await Engine::NextFrame{};
    // The loop ends for either reason, so the book is checked again before the player is used.
    if (BookGone(player, book)) co_return;
    Player* p = player.Get();
    Scene* target = book->GetScene(sceneId);
    if (!target) p->NextPage();
    else if (target->type == Scene::Type::Popup) p->ShowPopup(target);
    else p->SwitchToScene(target);
}

}  // namespace

void ChangeSceneAction::Start() {
    Player* p = player.Get();
    Project* book = p ? p->project() : nullptr;
    if (!book) return;
    p->StartRoutine(ChangeScene(Engine::Ref<Player>(p), Engine::Ref<Project>(book), sceneId));
}

}  // namespace ZozuVeradi::Actions
