/*
 * Replaces the page swap of the base effect with a turn or an opening of the book, and runs the
 * base swap once that has ended. The work may span frames, so the callbacks hold references and
 * look everything up again when they run.
 */
#include "player/switch/Flip3DBookEffect.h"

#include "foundation/tween/Tween.h"
#include "player/switch/IFlipBook.h"
#include "player/Player.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/switch/SceneSwitchServices.h"

namespace ZozuVeradi::SceneSwitchEffects {

void Flip3DBookEffect::Process(Callback onComplete) {
  Player* p = player.Get();
  IFlipBook* book = p ? p->flipBook() : nullptr;
  Scene* next = newScene.Get();
  if (!book || !next) {
    BaseEffect::Process(std::move(onComplete));
    return;
  }
  // Stays -1 when the project does not list the new scene; the book gets that value as it is.
  int pageIndex = -1;
  if (Project* project = p->project()) {
    for (size_t i = 0; i < project->pages.size(); ++i)
      if (project->pages[i].Get() == next) {
        pageIndex = static_cast<int>(i);
        break;
      }
  }

  Engine::Ref<Flip3DBookEffect> self(this);
  // If the effect is gone by the time the book finishes, the caller's callback still runs, so the
  // switch is not left waiting.
  auto then = [self, onComplete] {
    if (Flip3DBookEffect* e = self.Get()) e->BaseEffect::Process(onComplete);
    else if (onComplete) onComplete();
  };
  auto* cover = dynamic_cast<IFlipBookTransition*>(book);
  // Progress 0 is the cover lying open; any other value counts as closed.
  const bool coverClosed = cover && cover->CoverProgress() != 0.0f;
  Scene* old = oldScene.Get();
  if (coverClosed || !old) {
    // Turning a sheet needs the old scene's pages; without an old scene the cover opens.
    auto open = [self, pageIndex, then] {
      Flip3DBookEffect* e = self.Get();
      Player* pl = e ? e->player.Get() : nullptr;
      IFlipBook* b = pl ? pl->flipBook() : nullptr;
      Scene* target = e ? e->newScene.Get() : nullptr;
      if (!b || !target) {
        then();
        return;
      }
      b->OpenBook(pageIndex, target->LeftPage(), target->RightPage(), then);
    };
    // Only a closed cover waits; an open book without an old scene opens its pages at once.
    if (coverClosed) Tween::Delay(kOpenDelay, open)->Start();
    else open();
    return;
  }
  // Any direction but Backward turns the sheet from right to left.
  const IFlipBook::FlipSide side = direction == ISceneSwitch::Direction::Backward ? IFlipBook::FlipSide::left2right
                                                                                  : IFlipBook::FlipSide::right2left;
  book->FlipPage(pageIndex, side, old->LeftPage(), old->RightPage(), next->LeftPage(), next->RightPage(), then);
}

}  // namespace ZozuVeradi::SceneSwitchEffects
