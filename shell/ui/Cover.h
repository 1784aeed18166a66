#pragma once
// Touches on a book tile's cover: a click opens the book; holding for a second runs the long
// press, which this edition leaves empty.

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "foundation/tween/Tween.h"

namespace VodoZadud::UI {

class Book;

class Cover : public Engine::Behaviour,
              public Engine::IPointerDownHandler,
              public Engine::IPointerUpHandler,
              public Engine::IPointerExitHandler,
              public Engine::IPointerClickHandler {
 public:
  static constexpr float LONG_TAP_DURATION = 1.0f;

  Engine::Ref<Book> book;
  std::shared_ptr<Tween::Base> tween;

  void LongTap() {}
  bool LongPressPending() const;

  void OnPointerDown(Engine::PointerEventData& eventData) override;
  void OnPointerUp(Engine::PointerEventData& eventData) override;
  void OnPointerExit(Engine::PointerEventData& eventData) override;
  void OnPointerClick(Engine::PointerEventData& eventData) override;
  void OnDisable() override;

 private:
  void StopTimer();
};

}  // namespace VodoZadud::UI
