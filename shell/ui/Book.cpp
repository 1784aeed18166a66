/*
 * Fills a store tile from its book data. Start sets the title, asks the assets manager for the
 * cover and sets the corner label; when the cover arrives it takes the title's place. The label is
 * worked out afresh after opening the book and on each progress update. Every visual part is
 * optional.
 */
#include "shell/ui/Book.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Localization.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "shell/ui/Cover.h"
#include "shell/ui/TextCase.h"

namespace VodoZadud::UI {

void Book::AttachCover() {
  Engine::RawImage* image = coverImage.Get();
  if (!image) return;
  Cover* handler = image->gameObject()->GetComponent<Cover>();
  // An existing handler is reused, which lets Awake and Start both call this without adding a
  // second one.
  if (!handler) handler = image->gameObject()->AddComponent<Cover>();
  handler->book = Engine::Ref<Book>(this);
}

void Book::Awake() { AttachCover(); }

void Book::Start() {
  // Tried again because the cover image may have been set after Awake, when the first call
  // returned early.
  AttachCover();
  if (!bookData) return;
  vodoZadud.Resolve();
  if (Engine::Text* t = titleText.Get()) t->SetText(bookData->title);
  if (AssetsManager* assets = vodoZadud.assetsManager.Get()) {
    Engine::Ref<Book> self(this);
    const std::string path = "/covers/" + bookData->key + vodoZadud.retinaSuffix + ".jpg";
    assets->Load(path, bookData->version, [self](std::shared_ptr<Engine::Texture2D> texture) {
      Book* tile = self.Get();
      // The load can finish after the tile is gone. A null texture also ends here, so the title
      // stays visible.
      if (!tile || tile->destroyed || !texture) return;
      tile->cover = std::move(texture);
      if (Engine::RawImage* image = tile->coverImage.Get()) image->SetTexture(tile->cover);
      if (Engine::Text* t = tile->titleText.Get()) t->gameObject()->SetActive(false);
    });
  }
  UpdateLabel();
}

void Book::OnDestroy() {
  destroyed = true;
  cover.reset();
}

void Book::OpenBook() {
  if (bookData && bookData->IsNew()) {
    bookData->SetIsNew(false);
    // The label does not always vanish: a book that is also updated now shows that instead.
    UpdateLabel();
  }
}

void Book::UpdateDownloadProgress(bool visible, float progress) {
  if (Engine::GameObject* bar = downloadProgressBar.Get()) bar->SetActive(visible);
  // Progress is a fraction: 0.25 puts the right anchor at a quarter of the parent's width.
  if (Engine::RectTransform* rect = downloadProgress.Get()) rect->SetAnchorMax(Engine::Vector2(progress, 1.0f));
  if (Engine::GameObject* button = downloadGo.Get()) {
    AssetsManager* assets = vodoZadud.assetsManager.Get();
    // Without an assets manager or book data the book counts as not downloaded, so the button
    // stays shown.
    const bool downloaded = assets && bookData && assets->IsBookDownloaded(bookData.get());
    button->SetActive(!downloaded);
  }
  UpdateLabel();
}

void Book::UpdateLabel() {
  Engine::UI::Image* bar = labelBar.Get();
  const bool isNew = bookData && bookData->IsNew();
  // New wins when a book is both new and updated.
  const bool isUpdated = !isNew && bookData && bookData->IsUpdated();
  if (!isNew && !isUpdated) {
    if (bar) bar->gameObject()->SetActive(false);
    return;
  }
  if (bar) {
    bar->gameObject()->SetActive(true);
    bar->SetColor(Engine::Color(isNew ? kNewColor : kUpdatedColor));
  }
  if (Engine::Text* t = labelText.Get())
    t->SetText(TextCase::Upper(Engine::Localization::Instance().Translate(isNew ? "new" : "updated")));
}

}  // namespace VodoZadud::UI
