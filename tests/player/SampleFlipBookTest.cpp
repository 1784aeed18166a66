// The hardcover sample book as the player opens it without the 3D book object (no template is
// set here): it loads as a 3D book, its pages are the ones authored, the textures its settings
// name are in the book, and the layers of every read page agree with each other and with the
// narration's word timings.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/input/PointerEventData.h"
#include "engine/io/ImageCodec.h"
#include "engine/render/Texture2D.h"
#include "player/BookReport.h"
#include "player/Player.h"
#include "player/assets/AssetsManager.h"
#include "player/components/ButtonComponent.h"
#include "player/components/KaraokeComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "tests/player/PackagedBookTest.h"

namespace {

using namespace ZozuVeradi;

constexpr int kSpreadWidth = 1024;
constexpr int kSpreadHeight = 768;
constexpr int kPageButton = 1101;
constexpr int kButtonPage = 11;
constexpr int kPopUpPage = 13;

struct PageCase {
  int id;
  Scene::Type type;
};
// The pages in reading order.
const PageCase kPages[] = {{10, Scene::Type::ReadPage}, {11, Scene::Type::ReadPage}, {12, Scene::Type::ReadPage},
                           {13, Scene::Type::Scene3D},  {14, Scene::Type::ReadPage}, {15, Scene::Type::ReadPage}};

const char* const kSettingsKeys[] = {"cover-front", "cover-back", "cover-inside-left",
                                     "cover-inside-right", "cover-binding", "cover-page-side",
                                     "background", "table", "floor"};

class SampleFlipBookTest : public booktest::PackagedBookTest {
 protected:
  static std::string FlipBook() { return std::string(PB_BINARY_DIR) + "/assets/flip"; }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::Null, 1024, 768));
    ASSERT_TRUE(BookReport::Load(*app_, *player_, FlipBook()).loaded);
    ASSERT_TRUE(Settled());
  }

  Project& Book() const { return *player_->project(); }
  Scene* SceneById(int id) const {
    for (const auto& s : Book().scenes)
      if (s && s->id == id) return s.Get();
    return nullptr;
  }
  bool Settled() {
    return StepUntilWall([&] { return !player_->loading && !player_->busy && !player_->assetsManager()->Loading(); },
                         20.0, 1.0f / 60.0f);
  }

  // The picture a key names, decoded from the book folder as the asset manager reads it.
  std::optional<Engine::Image> Picture(const std::string& key) {
    if (!player_->assetsManager()->HasResource(key)) {
      ADD_FAILURE() << key << " is not in the book";
      return std::nullopt;
    }
    std::ifstream in(FlipBook() + "/" + key + ".png", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto image = Engine::ImageCodec::Decode(bytes, &error);
    if (!image) ADD_FAILURE() << key << ": " << error;
    else *image = image->Converted(4);
    return image;
  }

  // A texture key of the scene's data, or "" when it has none.
  static std::string KeyOf(const Scene& scene, const char* entry) { return BookData::String(scene.data, entry); }
};

TEST_F(SampleFlipBookTest, OpensAsAThreeDimensionalBookOnItsFirstPageWithThePagesInReadingOrder) {
  EXPECT_TRUE(Book().Is3D());
  EXPECT_FALSE(Book().IsAugmentedReality);
  // Without a template the player makes no book object; the project is 3D all the same.
  EXPECT_EQ(player_->flipBook(), nullptr);
  // The hardcover is the cover: there is no cover screen, the book opens on its first page.
  EXPECT_EQ(Book().mainMenuScene.Get(), nullptr);
  ASSERT_NE(Book().hudScene.Get(), nullptr);
  ASSERT_NE(player_->GetCurrentScene(), nullptr);
  EXPECT_EQ(player_->GetCurrentScene()->id, kPages[0].id);

  ASSERT_EQ(Book().pages.size(), std::size(kPages));
  for (std::size_t i = 0; i < std::size(kPages); ++i) {
    const Scene* page = Book().pages[i].Get();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->id, kPages[i].id) << "page " << i;
    EXPECT_EQ(page->type, kPages[i].type) << "page " << i;
  }
  EXPECT_EQ(log_->Count("Action not found"), 0u);
}

TEST_F(SampleFlipBookTest, TheTexturesItsSettingsNameAreLoadedWithTheBook) {
  const MapPtr settings = BookData::Map(Book().data, "settings");
  ASSERT_TRUE(settings);
  for (const char* entry : kSettingsKeys) {
    SCOPED_TRACE(entry);
    const std::string key = BookData::String(settings, entry);
    ASSERT_FALSE(key.empty());
    ASSERT_TRUE(player_->assetsManager()->HasResource(key));
    // The project holds them from the load on: a new subscriber of the project gets each at once.
    std::shared_ptr<Engine::Texture2D> got;
    int calls = 0;
    auto handle = player_->assetsManager()->Register<std::shared_ptr<Engine::Texture2D>>(
        &Book(), key, [&](std::shared_ptr<Engine::Texture2D> t) {
          got = std::move(t);
          ++calls;
        });
    ASSERT_TRUE(handle);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(got);
    const auto picture = Picture(key);
    ASSERT_TRUE(picture);
    EXPECT_EQ(got->width(), picture->width);
    EXPECT_EQ(got->height(), picture->height);
    player_->assetsManager()->UnRegister(handle);
  }
}

TEST_F(SampleFlipBookTest, EveryPageHasBothPicturesAndEveryReadPageASpreadWideTextAndKaraokeLayer) {
  for (const PageCase& c : kPages) {
    SCOPED_TRACE("page " + std::to_string(c.id));
    const Scene* page = SceneById(c.id);
    ASSERT_NE(page, nullptr);
    for (const char* side : {"left_page", "right_page"}) {
      const auto picture = Picture(KeyOf(*page, side));
      ASSERT_TRUE(picture) << side;
      // A page is half the spread: two wide by three high.
      EXPECT_EQ(picture->width * 3, picture->height * 2) << side;
    }
    if (c.type != Scene::Type::ReadPage) continue;
    for (const char* layer : {"text", "karaoke"}) {
      const auto picture = Picture(KeyOf(*page, layer));
      ASSERT_TRUE(picture) << layer;
      EXPECT_EQ(picture->width, kSpreadWidth) << layer;
      EXPECT_EQ(picture->height, kSpreadHeight) << layer;
    }
  }
}

// The karaoke layer codes every word of a text as (text ordinal, word position); the words the
// narration times must be exactly the words coded there, each over ink of the text layer.
TEST_F(SampleFlipBookTest, TheKaraokeLayerCodesEachTimedWordOverItsInk) {
  for (const PageCase& c : kPages) {
    if (c.type != Scene::Type::ReadPage) continue;
    SCOPED_TRACE("page " + std::to_string(c.id));
    const Scene* page = SceneById(c.id);
    const auto code = Picture(KeyOf(*page, "karaoke"));
    const auto text = Picture(KeyOf(*page, "text"));
    ASSERT_TRUE(code && text);

    Node* narration = Book().GetNode(c.id * 100);
    ASSERT_NE(narration, nullptr);
    auto* karaoke = narration->Get<Components::KaraokeComponent>();
    ASSERT_NE(karaoke, nullptr);
    ASSERT_FALSE(karaoke->items.empty());
    karaoke->UpdateMaterial(0.0f, 0.0f);  // works out the text's ordinal on the page
    const int ordinal = karaoke->karaokeIndex;
    EXPECT_EQ(ordinal, 1);

    std::map<int, int> wordPixels, wordInk;
    const std::size_t pixels = static_cast<std::size_t>(code->width) * code->height;
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint8_t* p = &code->pixels[i * 4];
      if (p[3] != 255 || p[0] == 0) continue;
      EXPECT_EQ(p[0], ordinal) << "pixel " << i;
      ++wordPixels[p[1]];
      if (text->pixels[i * 4 + 3] > 128) ++wordInk[p[1]];
    }
    ASSERT_EQ(wordPixels.size(), karaoke->items.size());
    int expected = 0;
    for (const auto& [word, count] : wordPixels) {
      EXPECT_EQ(word, expected++);
      // The code is the word drawn a little bolder: most of it lies on the word's ink.
      EXPECT_GT(wordInk[word] * 2, count) << "word " << word;
    }
  }
}

TEST_F(SampleFlipBookTest, ThePageButtonIsCodedWhereItLiesOnTheSpreadAndJumpsToThePopUpPage) {
  Node* node = Book().GetNode(kPageButton);
  ASSERT_NE(node, nullptr);
  auto* button = node->Get<Components::ButtonComponent>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->type, Components::ButtonComponent::Type::Contents);
  EXPECT_EQ(button->targetScene, kPopUpPage);

  // On its page, where the node stands as the book reads it.
  player_->SwitchToPage(1);
  ASSERT_TRUE(StepUntil([&] { return player_->GetCurrentScene() && player_->GetCurrentScene()->id == kButtonPage; }, 900));
  ASSERT_TRUE(Settled());
  const Engine::Vector3 at = node->transform()->localPosition();
  const Engine::Vector3 size = node->transform()->localScale();
  const int x0 = int(at.x), y0 = int(at.y), x1 = int(at.x + size.x), y1 = int(at.y + size.y);
  ASSERT_GE(x0, kSpreadWidth / 2) << "on the right page";
  ASSERT_GT(x1, x0);
  ASSERT_GT(y1, y0);
  ASSERT_LE(x1, kSpreadWidth);
  ASSERT_GE(y0, 0);
  ASSERT_LE(y1, kSpreadHeight);

  // The button shares the page's numbering with the narrated text, after it.
  const int ordinal = button->GetKaraokeIndex();
  EXPECT_EQ(ordinal, 2);
  const Scene* page = SceneById(kButtonPage);
  ASSERT_NE(page, nullptr);
  const auto code = Picture(KeyOf(*page, "karaoke"));
  const auto active = Picture(KeyOf(*page, "active"));
  ASSERT_TRUE(code && active);
  int inside = 0, outside = 0, pressedLook = 0;
  for (int y = 0; y < code->height; ++y)
    for (int x = 0; x < code->width; ++x) {
      const std::uint8_t* p = &code->pixels[(static_cast<std::size_t>(y) * code->width + x) * 4];
      const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
      const bool coded = p[3] == 255 && p[2] == ordinal;
      if (in && coded) ++inside;
      if (!in && p[3] == 255 && p[2] != 0) ++outside;
      if (active->pixels[(static_cast<std::size_t>(y) * active->width + x) * 4 + 3] > 128) pressedLook += in ? 1 : -1;
    }
  EXPECT_EQ(inside, (x1 - x0) * (y1 - y0));
  EXPECT_EQ(outside, 0);
  EXPECT_GT(pressedLook, (x1 - x0) * (y1 - y0) / 2) << "the pressed look is drawn where the button is";

  // A click on it goes to the pop-up page instead of the next one.
  Engine::PointerEventData click;
  button->OnPointerClick(click);
  ASSERT_TRUE(StepUntil([&] { return player_->GetCurrentScene() && player_->GetCurrentScene()->id == kPopUpPage; }, 900));
  EXPECT_EQ(player_->GetCurrentScene()->type, Scene::Type::Scene3D);
  EXPECT_EQ(player_->GetCurrentPageIndex(), 3);
}

}  // namespace
