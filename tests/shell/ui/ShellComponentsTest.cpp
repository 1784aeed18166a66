// The shell's small behaviours: safe area, button fitting, click sound, per-language fonts
// and pictures, the language list, the privacy prompt and the store music.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Localization.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Screen.h"
#include "engine/text/Font.h"
#include "engine/ui/Button.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "shell/popups/LanguagesPoup.h"
#include "shell/ui/BackgroundMusic.h"
#include "shell/ui/PlatformDependentMainMenu.h"
#include "shell/ui/PrivacyPolicyAlert.h"
#include "shell/ui/ShellComponents.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/shell/ShellFixture.h"

namespace ShellTest {
namespace {

using VodoZadud::FontManager;

// Tests a group of small, unrelated shell components, each placed on a plain game object, given
// its fields by hand and driven by a frame step, a direct call or a language change. Components
// that read their fields when enabled are put together on an inactive object and then activated.
// Screen, network, URL opening and site address are process-wide settings, so the fixture resets
// them after each test. Creating the object with a RectTransform is what makes the cast in this
// helper valid.
Engine::RectTransform* Rect(const std::string& name, Engine::Transform* parent = nullptr) {
  return static_cast<Engine::RectTransform*>(Engine::GameObject::Create<Engine::RectTransform>(name, parent)->transform());
}

// The font is set explicitly because the width a label asks for depends on it, and the button test
// measures that width.
Engine::Text* Label(const std::string& name, Engine::Transform* parent = nullptr) {
  auto* t = Rect(name, parent)->gameObject()->AddComponent<Engine::Text>();
  t->SetFont(Engine::Font::Default());
  return t;
}

// One channel at 48000 samples a second, so 0.5 s becomes 24000 samples. The tests look at the
// state of the source and never at the sound, so zeros are enough.
std::shared_ptr<Engine::AudioClip> Silence(float seconds) {
  return Engine::AudioClip::Create("silence", static_cast<int>(seconds * 48000), 1, 48000, false,
                                   [](std::span<float> d) { std::fill(d.begin(), d.end(), 0.0f); });
}

class ShellComponentsTest : public ShellFixture {
 protected:
  // PrivacyPromptTest inherits this, and it matters there because its URL spawner captures the
  // fixture.
  void TearDown() override {
    Engine::Screen::ResetSafeArea();
    Engine::UrlOpener::ResetSpawner();
    Engine::DeviceInfo::ClearReachabilityOverride();
    PrivacyPolicyAlert::webSite.clear();
    ShellFixture::TearDown();
  }
};

TEST_F(ShellComponentsTest, PanelsTakeTheNewSafeAreaInTheFrameItChanges) {
  // Round numbers keep the anchors easy to check: a safe area from x 100 to 900 on a width of 1000
  // gives 0.1 and 0.9.
  Engine::Screen::SetResolution(1000, 500);
  auto* resizer = Engine::GameObject::Create("safe")->AddComponent<UISafeAreaResizer>();
  Engine::RectTransform* a = Rect("a");
  Engine::RectTransform* b = Rect("b");
  resizer->panels = {a, b};
  Engine::Screen::SetSafeArea(Engine::Rect(100, 0, 800, 500));
  // A single frame has to be enough; a second one would hide a layout that lags behind the screen.
  Step();
  for (Engine::RectTransform* p : {a, b}) {
    EXPECT_FLOAT_EQ(p->anchorMin().x, 0.1f);
    EXPECT_FLOAT_EQ(p->anchorMin().y, 0.0f);
    EXPECT_FLOAT_EQ(p->anchorMax().x, 0.9f);
    EXPECT_FLOAT_EQ(p->anchorMax().y, 1.0f);
  }
  // The notch moves to the other side.
  Engine::Screen::SetSafeArea(Engine::Rect(0, 50, 900, 450));
  Step();
  // The area now starts at the left edge, and its lower side is at 50 of 500, which gives 0.1. The
  // top is 50 + 450 = 500, the full height, hence 1.
  EXPECT_FLOAT_EQ(b->anchorMin().x, 0.0f);
  EXPECT_FLOAT_EQ(b->anchorMin().y, 0.1f);
  EXPECT_FLOAT_EQ(b->anchorMax().x, 0.9f);
  EXPECT_FLOAT_EQ(b->anchorMax().y, 1.0f);
  EXPECT_EQ(resizer->_lastSafeArea, Engine::Rect(0, 50, 900, 450));
}

TEST_F(ShellComponentsTest, AButtonFitsItsLabelPlusTheAddedWidth) {
  auto* resizer = Engine::GameObject::Create("fit")->AddComponent<Common::ButtonResizer>();
  Engine::RectTransform* button = Rect("button");
  // The width of 10 is far from any fitted result, while the height of 80 must survive the resize.
  button->SetSizeDelta(Engine::Vector2(10, 80));
  Engine::Text* label = Label("label", button);
  label->SetFontSize(40);
  resizer->text = label;
  resizer->rect = button;
  resizer->addedWidth = 60;
  label->SetText("Terms");
  resizer->Resize();
  const float shortWidth = button->rect().width;
  // The width is the label's own preferred width plus the 60 added units, so it follows the font
  // instead of a fixed number.
  EXPECT_FLOAT_EQ(shortWidth, label->preferredWidth() + 60.0f);
  EXPECT_FLOAT_EQ(button->rect().height, 80.0f) << "the height stays";
  label->SetText("Terms of use and more");
  resizer->Resize();
  EXPECT_GT(button->rect().width, shortWidth + 100.0f);
}

TEST_F(ShellComponentsTest, AClickPlaysOnTheParentsObjectUnlessTheButtonPlaysIt) {
  AudioTest::MemoryDevice device;
  preferences->SetSoundFXVolume(0.4f);
  // Any component would do as the parent; the sound uses only the object it sits on.
  auto* host = Engine::GameObject::Create("host")->AddComponent<FontManager>();
  auto* sound = Engine::GameObject::Create("button")->AddComponent<VodoZadud::Misc::ButtonSound>();
  sound->audioClip = Silence(0.5f);
  sound->parent = host;
  Engine::PointerEventData click(nullptr);
  // With this set the click handler must stay silent, and not even a source may be created.
  sound->tapBybutton = true;
  sound->OnPointerClick(click);
  EXPECT_TRUE(host->gameObject()->GetComponents<Engine::AudioSource>().empty());
  sound->tapBybutton = false;
  sound->OnPointerClick(click);
  // The source is created on the parent's object by the click itself, and it takes its volume from
  // the sound effects setting.
  auto sources = host->gameObject()->GetComponents<Engine::AudioSource>();
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_TRUE(sources[0]->isPlaying());
  EXPECT_FLOAT_EQ(sources[0]->volume(), 0.4f);
  EXPECT_TRUE(sound->gameObject()->GetComponents<Engine::AudioSource>().empty());
}

TEST_F(ShellComponentsTest, PerLanguageFontsAndPicturesFollowTheLanguage) {
  auto& loc = Engine::Localization::Instance();
  auto german = Engine::Font::CreateFromFile(std::string(PB_SOURCE_DIR) + "/resources/fonts/DejaVuSans.ttf", "german");
  Engine::GameObject* host = Engine::GameObject::Create("localised");
  host->SetActive(false);
  auto* font = host->AddComponent<LocalizeLabelFont>();
  font->text = Label("label");
  font->defaultSize = 30;
  // Two entries share the language on purpose. If the second won, the size would be 50 and the
  // font null.
  font->langTexts = {LangText{german, 44, "de"}, LangText{nullptr, 50, "de"}};
  auto* pictures = host->AddComponent<LocalizeTextImage>();
  Engine::GameObject* en = Engine::GameObject::Create("en picture");
  Engine::GameObject* de = Engine::GameObject::Create("de picture");
  pictures->langTextImages = {LangTextImage{en, "en"}, LangTextImage{de, "de"}};
  host->SetActive(true);
  // The list has no English entry, so the default size applies.
  EXPECT_EQ(font->text->fontSize(), 30);
  EXPECT_TRUE(en->activeSelf());
  EXPECT_FALSE(de->activeSelf());
  // Nothing is refreshed by hand here: both components must react to the language change
  // themselves.
  loc.SetCurrentLanguage("de");
  EXPECT_EQ(font->text->fontSize(), 44) << "the first entry of the language wins";
  EXPECT_EQ(font->text->font(), german);
  EXPECT_FALSE(en->activeSelf());
  EXPECT_TRUE(de->activeSelf());
  Engine::Object::Destroy(host);
  // Destroy takes effect at a later point in the frame, so a step is needed before the components
  // are really gone. If the picture switch were still called afterwards, the German picture would
  // turn off.
  Step();
  loc.SetCurrentLanguage("en");  // a destroyed switch is no longer called
  EXPECT_TRUE(de->activeSelf());
}

TEST_F(ShellComponentsTest, AButtonPictureFollowsTheLanguage) {
  auto makeSprite = [] { return Engine::Sprite::Create(Engine::Texture2D::Create(4, 4)); };
  // Three separate objects, so the comparisons below tell which one was chosen although the
  // pictures look alike.
  auto english = makeSprite(), german = makeSprite(), germanPressed = makeSprite();
  Engine::GameObject* go = Engine::GameObject::Create<Engine::RectTransform>("localised button");
  go->SetActive(false);
  auto* image = go->AddComponent<Engine::UI::Image>();
  auto* button = go->AddComponent<Engine::Button>();
  auto* switcher = go->AddComponent<LocalizeButtonImage>();
  switcher->langImages = {LangButtonImage{english, nullptr, "en"}, LangButtonImage{german, germanPressed, "de"}};
  go->SetActive(true);
  EXPECT_FALSE(image->sprite()) << "without its image and button set it leaves the picture alone";
  switcher->btnDefaultImage = image;
  switcher->button = button;
  // The image and the button were set after enabling, so the picture has to be refreshed once by
  // hand; the later language change needs no such call.
  switcher->Refresh();
  EXPECT_EQ(image->sprite(), english);
  Engine::Localization::Instance().SetCurrentLanguage("de");
  EXPECT_EQ(image->sprite(), german);
}

TEST_F(ShellComponentsTest, TheLanguageListMarksExactlyTheCurrentLanguage) {
  Engine::GameObject* root = Engine::GameObject::Create<Engine::RectTransform>("languages");
  root->SetActive(false);
  auto* popup = root->AddComponent<VodoZadud::LanguagesPoup>();
  for (const char* code : {"en", "de"}) {
    VodoZadud::LanguagesPoup::Button b;
    b.language = code;
    Engine::RectTransform* r = Rect(std::string("button ") + code, root->transform());
    r->gameObject()->AddComponent<Engine::UI::Image>();
    b.button = r->gameObject()->AddComponent<Engine::Button>();
    b.text = Label("label", r);
    b.activeBorder = Engine::GameObject::Create("border", r);
    popup->buttons.push_back(b);
  }
  popup->languageText = Label("current");
  Engine::Localization::Instance().SetCurrentLanguage("de");
  // The entries are marked when the popup is enabled, so the list and the language have to be
  // ready before this.
  root->SetActive(true);
  // References into the popup's list; they stay valid because nothing is added to it from here on.
  const auto& en = popup->buttons[0];
  const auto& de = popup->buttons[1];
  EXPECT_TRUE(de.activeBorder->activeSelf());
  EXPECT_FALSE(en.activeBorder->activeSelf());
  // The current language's button loses its background, pressed or not, and is marked by its
  // border and a greyer label instead.
  EXPECT_FLOAT_EQ(de.button->colors().normalColor.a, 0.0f);
  EXPECT_FLOAT_EQ(de.button->colors().pressedColor.a, 0.0f);
  EXPECT_FLOAT_EQ(en.button->colors().normalColor.a, 1.0f);
  // Compared as whole bytes, which avoids the rounding of floating-point colour channels.
  EXPECT_EQ(Engine::Color32(de.text->color()), Engine::Color32(213, 214, 215, 255));
  EXPECT_EQ(Engine::Color32(en.text->color()), Engine::Color32(255, 255, 255, 255));
  EXPECT_EQ(popup->languageText->text(), "German");
  // The store settings' language event re-marks the buttons.
  Engine::Localization::Instance().SetCurrentLanguage("en");
  // The popup listens to this event of the preferences, so the marks are read only after it has
  // been raised.
  preferences->onLanguageChange.Raise();
  EXPECT_TRUE(en.activeBorder->activeSelf());
  EXPECT_FALSE(de.activeBorder->activeSelf());
  EXPECT_EQ(popup->languageText->text(), "English");
}

class PrivacyPromptTest : public ShellComponentsTest {
 protected:
  PrivacyPolicyAlert* Make() {
    Engine::GameObject* go = Engine::GameObject::Create("privacy");
    // The prompt must find its labels and views in place when it is enabled.
    go->SetActive(false);
    auto* alert = go->AddComponent<PrivacyPolicyAlert>();
    alert->user_permission_title = Label("title");
    alert->user_permission_text = Label("text");
    alert->user_permission_terms_link = Label("terms");
    alert->user_permission_privacy_link = Label("privacy");
    alert->privacypolicy_permission_button = Label("button");
    alert->termOfUseView = Engine::GameObject::Create("terms view");
    alert->privacyPolicyView = Engine::GameObject::Create("privacy view");
    // Both views start hidden, so a visible one was opened by the prompt.
    alert->termOfUseView->SetActive(false);
    alert->privacyPolicyView->SetActive(false);
    go->SetActive(true);
    // Records the last argument, which is the address, and reports success without starting any
    // program.
    Engine::UrlOpener::SetSpawner([this](const std::vector<std::string>& argv) {
      opened.push_back(argv.back());
      return true;
    });
    return alert;
  }
  std::vector<std::string> opened;
};

TEST_F(PrivacyPromptTest, TheTextsStayEnglishUnderAGermanInterface) {
  Engine::Localization::Instance().SetCurrentLanguage("de");
  PrivacyPolicyAlert* alert = Make();
  // One frame lets the prompt fill in its texts before they are read.
  Step();
  const Engine::Localization& loc = Engine::Localization::Instance();
  EXPECT_EQ(loc.currentLanguageCode(), "de") << "the interface language comes back";
  EXPECT_EQ(alert->user_permission_title->text(), "Privacy policy");
  EXPECT_EQ(alert->privacypolicy_permission_button->text(), "I agree");
  // Without this the test could pass merely because German had no text of its own and fell back to
  // English.
  EXPECT_NE(loc.Translate("user_permission_title"), "Privacy policy") << "German has its own text";
}

TEST_F(PrivacyPromptTest, LinksOpenOnlineAndTheViewsShowOffline) {
  // The page names are appended to this address, as the two expected links show.
  PrivacyPolicyAlert::webSite = "https://pages.example.org";
  PrivacyPolicyAlert* alert = Make();
  Step();
  Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  alert->OpenTermOfUse();
  alert->OpenPrivacyOfPolicy();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://pages.example.org/terms.html",
                                              "https://pages.example.org/privacy.html"}));
  // An opened link must not bring up the built-in view as well.
  EXPECT_FALSE(alert->termOfUseView->activeSelf());
  Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::NotReachable);
  alert->OpenTermOfUse();
  EXPECT_TRUE(alert->termOfUseView->activeSelf());
  // Each link has its own view, so opening the terms must leave the privacy view hidden.
  EXPECT_FALSE(alert->privacyPolicyView->activeSelf());
  alert->OpenPrivacyOfPolicy();
  EXPECT_TRUE(alert->privacyPolicyView->activeSelf());
  // Still the two links from the online part: no address is opened without a connection.
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(PrivacyPromptTest, WithoutASiteTheOfflineViewShows) {
  PrivacyPolicyAlert* alert = Make();
  Step();
  // The network is reachable here, so it is not the connection that selects the built-in view.
  Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  alert->OpenPrivacyOfPolicy();
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(alert->privacyPolicyView->activeSelf());
}

TEST_F(ShellComponentsTest, StoreMusicFadesInFollowsTheSettingAndFadesOut) {
  AudioTest::MemoryDevice device;
  preferences->SetMusicVolume(0.5f);
  auto* music = Engine::GameObject::Create("music")->AddComponent<VodoZadud::Misc::BackgroundMusic>();
  music->audioClip = Silence(10.0f);
  // The source is created by the first Play, so a Stop before it has nothing to act on and must
  // not create one.
  music->Stop();
  EXPECT_FALSE(music->audioSource) << "a stop before the first play does nothing";
  music->Play();
  Engine::AudioSource* source = music->audioSource.Get();
  ASSERT_TRUE(source);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(source->loop());
  // The fade lasts 0.5 s. After 0.25 s half of the set volume 0.5 is reached, 0.25, and the
  // tolerance covers the extra frame.
  Step(Frames(0.25f) + 1);
  EXPECT_NEAR(source->volume(), 0.25f, 0.02f) << "half way to the music volume";
  Step(Frames(0.25f) + 1);
  EXPECT_FLOAT_EQ(source->volume(), 0.5f);
  // Once the fade in is over, a new setting reaches the source immediately, with no frame in
  // between.
  preferences->SetMusicVolume(0.8f);
  EXPECT_FLOAT_EQ(source->volume(), 0.8f);
  music->Stop();
  // Half way through the fade out the source must still be playing; it stops only when the volume
  // has come down to zero.
  Step(Frames(0.25f));
  EXPECT_TRUE(source->isPlaying());
  Step(Frames(0.25f) + 2);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->volume(), 0.0f);
  music->Play();
  EXPECT_TRUE(source->isPlaying()) << "the same source starts again";
  // Stop keeps the source for the next Play, so repeated use does not pile up components on the
  // object.
  EXPECT_EQ(music->gameObject()->GetComponents<Engine::AudioSource>().size(), 1u);
}

TEST_F(ShellComponentsTest, TheFontHolderAndTheMainMenuMarkerKeepTheirFields) {
  auto* holder = Engine::GameObject::Create("fonts")->AddComponent<FontManager>();
  EXPECT_EQ(FontManager::intstance.Get(), holder);
  auto* second = Engine::GameObject::Create("fonts 2")->AddComponent<FontManager>();
  // The first holder still exists, so the static reference simply moves to whichever holder came
  // last.
  EXPECT_EQ(FontManager::intstance.Get(), second) << "the newest holder";
  auto* menu = Engine::GameObject::Create("menu")->AddComponent<PlatformDependentMainMenu>();
  // The marker starts without a player; nothing fills the field in by itself.
  EXPECT_FALSE(menu->player);
}

}  // namespace
}  // namespace ShellTest
