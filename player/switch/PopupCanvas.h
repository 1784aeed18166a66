#pragma once
// The canvases, dimming layer and mini-game boards that popup scenes use; everything is set on
// the player's scene when the app is put together.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace Engine {
class Canvas;
class CanvasGroup;
class RectTransform;
}  // namespace Engine

namespace ZozuVeradi {

class PopupCanvas : public Engine::Behaviour {
 public:
  // The canvas on which popup scenes show their views: its world camera is the popup's camera
  // while a popup is shown.
  Engine::Ref<Engine::Canvas> canvas;
  // The canvas of the dimming layer behind a popup, and the dimming layer itself.
  Engine::Ref<Engine::Canvas> fadeCanvas;
  Engine::Ref<Engine::CanvasGroup> fade;
  Engine::Ref<Engine::RectTransform> window;
  // The mini-game boards (jigsaw, tile-rotation, memory cards, maze).
  Engine::Ref<Engine::Component> jigsaw;
  Engine::Ref<Engine::Component> pipe;
  Engine::Ref<Engine::Component> matchGame;
  Engine::Ref<Engine::Component> maze;

  // The book is gone: the popup camera leaves the canvas, and the popup and dimming canvases
  // are hidden.
  void Conceal();
};

}  // namespace ZozuVeradi
