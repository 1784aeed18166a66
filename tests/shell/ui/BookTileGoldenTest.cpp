// A picture of a store book tile: a new book whose cover has not arrived yet (its title
// shows), its corner label and a download under way, against a reviewed golden.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/text/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "services/prefs/UserPreferences.h"
#include "shell/ShellUIFactory.h"
#include "shell/ui/Book.h"
#include "tests/shell/ShellFixture.h"
#include "tests/shell/ShellGoldenFixture.h"

namespace {


// Builds a store book tile by hand from rectangles, images and labels, hands the parts to a Book
// component, and compares the rendered result with a stored picture. Rect creates a placed object,
// and Fill and Label add an image or a text to one. The test wires the tile while it is inactive,
// switches it on, lets some frames pass, reports a download and takes the picture. The private
// folders have to be open before the shell starts and are closed after it has been torn down.
Engine::RectTransform* Rect(const std::string& name, Engine::Transform* parent, Engine::Vector2 size,
                            Engine::Vector2 position) {
  auto* go = Engine::GameObject::Create<Engine::RectTransform>(name, parent);
  // Takes over the parent's layer, so everything built below the canvas ends up on the canvas's
  // own layer.
  go->SetLayer(parent->gameObject()->layer());
  auto* rt = static_cast<Engine::RectTransform*>(go->transform());
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  return rt;
}

Engine::UI::Image* Fill(const std::string& name, Engine::Transform* parent, Engine::Vector2 size,
                        Engine::Vector2 position, Engine::Color colour) {
  auto* image = Rect(name, parent, size, position)->gameObject()->AddComponent<Engine::UI::Image>();
  image->SetColor(colour);
  return image;
}

Engine::Text* Label(const std::string& name, Engine::Transform* parent, Engine::Vector2 size, Engine::Vector2 position,
                    int fontSize, Engine::Color colour) {
  auto* text = Rect(name, parent, size, position)->gameObject()->AddComponent<Engine::Text>();
  // Without a default font the text keeps whatever font it was created with.
  if (auto font = Engine::Font::Default()) text->SetFont(font);
  text->SetFontSize(fontSize);
  text->SetAlignment(Engine::TextAnchor::MiddleCenter);
  text->SetColor(colour);
  return text;
}

class BookTileGoldenTest : public ShellTest::ShellGoldenFixture {
 protected:
  void SetUp() override {
    // Opened before the shell starts, so that the shell's start already runs with these folders in
    // place.
    folders_.Open("pb-tile");
    StartShell(Engine::Color(0.93f, 0.90f, 0.84f, 1));
  }
  void TearDown() override {
    // The reverse of SetUp: the shell stops first, while its folders still exist.
    ShellGoldenFixture::TearDown();
    folders_.Close();
  }

  ShellTest::PrivateFolders folders_;
};

TEST_F(BookTileGoldenTest, ANewBookWhileItDownloads) {
  Engine::Transform* root = canvas->transform();
  Engine::RectTransform* tileRect = Rect("tile", root, {520, 700}, {0, 0});
  // Kept inactive until the Book component has its data and all its parts, so it does not go live
  // half wired.
  tileRect->gameObject()->SetActive(false);
  Fill("frame", tileRect, {520, 700}, {0, 0}, Engine::Color(1, 1, 1, 1));
  // No texture is given, which leaves a plain blue area with the title on top, as for a cover that
  // has not arrived.
  auto* coverImage = Rect("cover", tileRect, {460, 460}, {0, 90})->gameObject()->AddComponent<Engine::RawImage>();
  coverImage->SetColor(Engine::Color(0.30f, 0.45f, 0.75f, 1));
  auto* title = Label("title", coverImage->transform(), {440, 200}, {0, 0}, 56, Engine::Color(1, 1, 1, 1));
  Engine::UI::Image* bar = Fill("progress", tileRect, {460, 40}, {0, -230}, Engine::Color(0.8f, 0.8f, 0.8f, 1));
  Engine::UI::Image* fill = Fill("fill", bar->transform(), {0, 0}, {0, 0}, Engine::Color(0.95f, 0.55f, 0.1f, 1));
  auto* fillRect = static_cast<Engine::RectTransform*>(fill->transform());
  // Anchors from corner to corner make the size of {0, 0} mean "as large as the bar", so the fill
  // starts at the full 460 by 40.
  fillRect->SetAnchors(Engine::Vector2(0, 0), Engine::Vector2(1, 1));
  // The pivot on the left edge keeps that side fixed when the width changes.
  fillRect->SetPivot(Engine::Vector2(0, 0.5f));
  Engine::UI::Image* labelBar = Fill("label", tileRect, {220, 70}, {-150, 300}, Engine::Color(1, 1, 1, 1));
  auto* labelText = Label("label text", labelBar->transform(), {220, 70}, {0, 0}, 44, Engine::Color(1, 1, 1, 1));

  auto* tile = tileRect->gameObject()->AddComponent<VodoZadud::UI::Book>();
  // The map is written as alternating keys and values, so this book has the key "moon", the title
  // "Moon Trip" and version 2.
  tile->bookData = std::make_shared<VodoZadud::Structure::Book>(
      *Value::Map({"key", "moon", "title", "Moon Trip", "version", 2}).AsMap());
  tile->coverImage = coverImage;
  tile->titleText = title;
  tile->downloadProgressBar = bar->gameObject();
  tile->downloadProgress = fillRect;
  tile->labelBar = labelBar;
  tile->labelText = labelText;
  tileRect->gameObject()->SetActive(true);
  // Four steps of 1/64 s give the tile 0.0625 s to set itself up before the progress is reported.
  for (int i = 0; i < 4; ++i) app->Step(1.0f / 64.0f);
  // A download under way at 40 percent; the steps after it let the bar take that state before the
  // picture.
  tile->UpdateDownloadProgress(true, 0.4f);
  for (int i = 0; i < 4; ++i) app->Step(1.0f / 64.0f);

  // The texts are checked before the picture, so a wrong title or label fails with a readable
  // message instead of a pixel difference.
  ASSERT_EQ(title->text(), "Moon Trip");
  ASSERT_EQ(labelText->text(), "NEW");
  EXPECT_TRUE(Matches("book-tile.png"));
}

}  // namespace
