/*
 * Detaches the camera and switches the popup canvas and the dimming canvas off; canvas references
 * that are not set are skipped.
 */
#include "player/switch/PopupCanvas.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace ZozuVeradi {

void PopupCanvas::Conceal() {
  if (Engine::Canvas* c = canvas.Get()) c->SetWorldCamera(nullptr);
  gameObject()->SetActive(false);
  if (Engine::Canvas* c = fadeCanvas.Get()) c->gameObject()->SetActive(false);
}

}  // namespace ZozuVeradi
