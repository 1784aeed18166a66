#pragma once
// One book tile of a store shelf: the cover picture (the title until it arrives), the download
// progress and the corner label saying whether the book is new or updated.

#include <cstdint>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "shell/ui/StoreController.h"
#include "store/catalogue/Book.h"

namespace Engine {
class GameObject;
namespace UI {
class Image;
}
class RawImage;
class RectTransform;
class Text;
class Texture2D;
}  // namespace Engine

namespace VodoZadud::UI {

class Book : public Engine::Behaviour {
 public:
  static constexpr Engine::Color32 kNewColor{38, 181, 23, 255};
  static constexpr Engine::Color32 kUpdatedColor{12, 178, 255, 255};

  std::shared_ptr<Structure::Book> bookData;
  Engine::Ref<Engine::RawImage> coverImage;
  Engine::Ref<Engine::Text> titleText;
  Engine::Ref<Engine::GameObject> downloadProgressBar;
  Engine::Ref<Engine::RectTransform> downloadProgress;
  Engine::Ref<Engine::UI::Image> labelBar;
  Engine::Ref<Engine::Text> labelText;
  Engine::Ref<Engine::GameObject> downloadGo;
  Engine::Ref<Engine::GameObject> deleteGo;
  Engine::Ref<Engine::GameObject> demoGo;
  Engine::Ref<Engine::GameObject> updatedGo;
  StoreController vodoZadud;
  int32_t listingOrder = 0;
  std::shared_ptr<Engine::Texture2D> cover;
  bool destroyed = false;

  void OpenBook();
  // Kept for the shelf's layout; a tile deletes nothing itself.
  void DeleteBook() {}
  void UpdateDownloadProgress(bool visible, float progress);
  virtual void UpdateLabel();

  // Wires the cover's touch handler; also done on Awake when the cover image is already set.
  void AttachCover();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

}  // namespace VodoZadud::UI
