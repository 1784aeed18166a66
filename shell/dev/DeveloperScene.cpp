/*
 * Puts together a screen for trying out books and then drives the app with it. Create builds one
 * canvas holding a start panel, a bar for the open book and a contents list, and hands each widget
 * it needs to a PlayerTest component on a separate, inactive object. Button and toggle callbacks
 * hold a checked reference to that component and forward to its methods, so the behaviour itself
 * lives there. The object is switched on only after the last reference is set. Run calls Create,
 * prints the books it lists, and then steps a fixed number of frames or hands over to the app's
 * own loop.
 */
#include "shell/dev/DeveloperScene.h"

#include <cstdio>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/render/ScreenCapture.h"
#include "engine/text/Font.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "foundation/widgets/BuildDate.h"
#include "player/Player.h"
#include "player/PlayerStoreBinding.h"
#include "shell/ShellUIFactory.h"
#include "shell/dev/PlayerTest.h"
#include "services/locale/LanguageUtils.h"

namespace PlayerTest {

namespace {

using Engine::Color;
using Engine::GameObject;
using Engine::RectTransform;
using Engine::Vector2;

const Color kPanel(0.12f, 0.14f, 0.2f, 0.92f);
const Color kButton(0.25f, 0.45f, 0.75f, 1.0f);

RectTransform* Rect(const std::string& name, Engine::Transform* parent, Vector2 size, Vector2 position) {
  return ShellUIFactory::CreateRect(name, parent, size, position);
}

// Anchoring to opposite corners of the parent makes the rectangle follow the parent's size, so the
// zero size passed at creation is only a placeholder.
RectTransform* FullScreen(const std::string& name, Engine::Transform* parent) {
  RectTransform* rt = Rect(name, parent, {0, 0}, {0, 0});
  rt->SetAnchors(Vector2(0, 0), Vector2(1, 1));
  rt->FillParent();
  return rt;
}

Engine::Text* Label(const std::string& name, Engine::Transform* parent, const std::string& text, Vector2 size,
                    Vector2 position, int fontSize = 44) {
  return ShellUIFactory::CreateLabel(name, parent, text, fontSize, size, position, Color::white);
}

// The coloured image is both the button's face and its target graphic. The label is a child of the
// same size, so its text is centred on the face.
Engine::Button* MakeButton(const std::string& name, Engine::Transform* parent, const std::string& text, Vector2 size,
                           Vector2 position) {
  RectTransform* rt = Rect(name, parent, size, position);
  auto* face = rt->gameObject()->AddComponent<Engine::UI::Image>();
  face->SetColor(kButton);
  auto* button = rt->gameObject()->AddComponent<Engine::Button>();
  button->SetTargetGraphic(face);
  Label("Label", rt, text, size, {0, 0});
  return button;
}

// The row is laid out from the left as margin, mark, text. At the default width of 560 the mark is
// 60 wide and centred at -280 + 20 + 30 = -230, and the text gets 560 - 60 - 60 = 440 units
// centred at 60 - 10 = 50, so it runs from -170 to 270.
Engine::Toggle* MakeToggle(const std::string& name, Engine::Transform* parent, const std::string& text,
                           Vector2 position, float width = 560) {
  RectTransform* rt = Rect(name, parent, {width, 90}, position);
  auto* back = rt->gameObject()->AddComponent<Engine::UI::Image>();
  back->SetColor(Color(0.2f, 0.2f, 0.25f, 1.0f));
  auto* toggle = rt->gameObject()->AddComponent<Engine::Toggle>();
  toggle->SetTargetGraphic(back);
  // Narrow toggles (a row of them) get a smaller mark and text, so that a word fits on one line.
  const bool narrow = width < 400;
  const float box = narrow ? 36.0f : 60.0f;
  const float margin = narrow ? 10.0f : 20.0f;
  RectTransform* mark = Rect("Checkmark", rt, {box, box}, {-width / 2 + margin + box / 2, 0});
  auto* check = mark->gameObject()->AddComponent<Engine::UI::Image>();
  check->SetColor(Color(0.4f, 0.9f, 0.4f, 1.0f));
  // The mark lies over the background, so it must let presses through to the toggle beneath it.
  check->SetRaycastTarget(false);
  toggle->SetGraphic(check);
  const float textWidth = width - box - 3 * margin;
  Label("Label", rt, text, {textWidth, 90}, {(width - textWidth) / 2 - margin / 2, 0}, narrow ? 28 : 36);
  return toggle;
}

}  // namespace

PlayerTest* DeveloperScene::Create(ZozuVeradi::Player& player, const DeveloperSettings& settings) {
  // An existing store binding is reused. A new one is also stored in the player's setup, so player
  // and scene share one component and a second call finds it there.
  ZozuVeradi::PlayerStoreBinding* binding = player.setup.playerStoreBinding.Get();
  if (!binding) {
    binding = player.gameObject()->AddComponent<ZozuVeradi::PlayerStoreBinding>();
    player.setup.playerStoreBinding = binding;
  }
  Engine::Canvas* canvas = ShellUIFactory::CreateCanvas("DeveloperCanvas", ShellUIFactory::kSortingOrder);
  Engine::Transform* root = canvas->transform();
  // The behaviour goes on last, once its references are set, so that it starts with them.
  GameObject* host = GameObject::Create("PlayerTest");
  // On an inactive object the component can be added now, and its references filled in as the
  // widgets are made, without it starting. Code added to this method must keep the final
  // SetActive(true) after the last assignment.
  host->SetActive(false);
  auto* scene = host->AddComponent<PlayerTest>();
  scene->player = &player;
  scene->playerStoreBinding = binding;
  scene->assetsFolder = settings.assetsFolder;
  scene->buildServer = settings.buildServer;

  RectTransform* fade = FullScreen("FadeScreen", root);
  auto* dim = fade->gameObject()->AddComponent<Engine::UI::Image>();
  dim->SetColor(Color(0.05f, 0.05f, 0.08f, 1.0f));
  scene->fadeScreen = fade->gameObject()->AddComponent<Engine::CanvasGroup>();

  // The start panel: the books of the assets folder, the build server's book id, toggles.
  RectTransform* go = Rect("UIGo", root, {1400, 1460}, {0, 0});
  go->gameObject()->AddComponent<Engine::UI::Image>()->SetColor(kPanel);
  scene->uiGo = go->gameObject();
  Label("Title", go, "Books", {1300, 90}, {0, 650}, 56);
  const std::vector<std::string> books = PlayerTest::ListBooks(settings.assetsFolder);
  // Rows go down from 540 in steps of 110 and stop once the next one would be below -130. That
  // gives at most seven buttons, the last at -120, which leaves room for the id field at -240.
  // Changing the step or the limit means checking that gap again.
  float y = 540;
  for (const std::string& id : books) {
    Engine::Button* b = MakeButton("Book-" + id, go, id, {800, 90}, {0, y});
    Engine::Ref<PlayerTest> self(scene);
    // The id is captured by copy because the press comes long after the loop and its list are
    // gone. An empty reference makes the press do nothing.
    b->onClick().Add([self, id] {
      if (self) self->LoadFromAssets(id);
    });
    y -= 110;
    if (y < -130) break;
  }
  RectTransform* field = Rect("BookId", go, {600, 90}, {-180, -240});
  field->gameObject()->AddComponent<Engine::UI::Image>()->SetColor(Color(0.9f, 0.9f, 0.9f, 1.0f));
  auto* input = field->gameObject()->AddComponent<Engine::InputField>();
  Engine::Text* inputText = Label("Text", field, "", {580, 90}, {0, 0});
  inputText->SetColor(Color::black);
  input->SetTextComponent(inputText);
  Engine::Text* hint = Label("Placeholder", field, "Book id on the build server", {580, 90}, {0, 0}, 34);
  hint->SetColor(Color(0.45f, 0.45f, 0.5f, 1.0f));
  input->SetPlaceholder(hint);
  scene->inputField = input;
  scene->loadButton = MakeButton("Load", go, "Load", {300, 90}, {320, -240});
  {
    Engine::Ref<PlayerTest> self(scene);
    // No id is passed along: the scene holds the input field itself, as set just above.
    scene->loadButton->onClick().Add([self] {
      if (self) self->LoadBook();
    });
  }
  // This toggle and the multi-touch one get no callback here; the scene only receives references
  // to them. The AR paint toggle calls the scene on each change, without passing the new state.
  scene->lowQuality = MakeToggle("LowQuality", go, "Low quality", {-300, -350});
  scene->defaultArPaintToggle = MakeToggle("DefaultArPaint", go, "Default AR paint", {300, -350});
  {
    Engine::Ref<PlayerTest> self(scene);
    scene->defaultArPaintToggle->onValueChanged().Add([self](bool) {
      if (self) self->ToggleDefaultArPaint();
    });
  }
  scene->multitouchToggle = MakeToggle("Multitouch", go, "Multi-touch", {-300, -460});

  // The language row: one toggle a locale, at most one on.
  RectTransform* languages = Rect("Languages", go, {1340, 90}, {0, -570});
  auto* group = languages->gameObject()->AddComponent<Engine::ToggleGroup>();
  // Nothing is switched on by the group itself: the scene shows its locale at its start.
  group->SetAllowSwitchOff(true);
  scene->language = group;
  const std::vector<std::string> codes = PlayerTest::LanguageCodes();
  // The row's width is shared equally. Five codes give a step of 268, toggles 258 wide and centres
  // at -536, -268, 0, 268 and 536. From four codes up the width falls below 400, so the narrow
  // style applies.
  const float step = 1340.0f / static_cast<float>(codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    const std::string& code = codes[i];
    // A code without an entry in the language dictionary keeps this text.
    std::string text = "Default";
    for (const auto& [known, name] : LanguageUtils::languagesDictionary())
      if (known == code) text = name;
    Engine::Toggle* t = MakeToggle(PlayerTest::LanguageToggleName(code), languages, text,
                                   {-670 + step * (static_cast<float>(i) + 0.5f), 0}, step - 10);
    // The initial state is set silently and before the listener is added, so building the row
    // never calls SetLanguage.
    t->SetIsOnWithoutNotify(code == scene->locale);
    t->SetGroup(group);
    Engine::Ref<PlayerTest> self(scene);
    Engine::Ref<Engine::ToggleGroup> groupRef(group);
    // Switching from one language to another also reports "off" for the old toggle. That call
    // finds another toggle on and does nothing, so the language is set once, by the new toggle.
    // Only when none is left on is the current locale applied again.
    t->onValueChanged().Add([self, groupRef, code](bool on) {
      PlayerTest* me = self.Get();
      if (!me) return;
      if (on) me->SetLanguage(code);
      // The toggle that is on was clicked again: it stays the one shown.
      else if (groupRef && !groupRef->AnyTogglesOn()) me->SetLanguage(me->locale);
    });
  }

  auto* date = Rect("BuildDate", go, {1300, 60}, {0, -670})->gameObject()->AddComponent<Widgets::BuildDate>();
  if (auto font = Engine::Font::Default()) date->SetFont(font);
  date->SetFontSize(30);
  date->SetColor(Color::white);
  scene->buildDate = date;

  // Over a loaded book: the contents and unload buttons.
  RectTransform* book = Rect("UIBook", root, {700, 120}, {0, 680});
  scene->uiBook = book->gameObject();
  Engine::Button* show = MakeButton("Contents", book, "Contents", {330, 110}, {-180, 0});
  Engine::Button* unload = MakeButton("Unload", book, "Unload", {330, 110}, {180, 0});
  {
    Engine::Ref<PlayerTest> self(scene);
    show->onClick().Add([self] {
      if (self) self->ShowContents();
    });
    unload->onClick().Add([self] {
      if (self) self->UnloadBook();
    });
  }

  // The contents panel: one button per scene under the wrapper, the template first.
  RectTransform* list = Rect("Contents", root, {1000, 1400}, {0, 0});
  list->gameObject()->AddComponent<Engine::UI::Image>()->SetColor(kPanel);
  scene->contents = list->gameObject();
  Engine::Button* close = MakeButton("Close", list, "Close", {300, 90}, {0, 640});
  {
    Engine::Ref<PlayerTest> self(scene);
    close->onClick().Add([self] {
      if (self) self->HideContents();
    });
  }
  RectTransform* wrapper = Rect("Wrapper", list, {960, 1200}, {0, -50});
  auto* layout = wrapper->gameObject()->AddComponent<Engine::VerticalLayoutGroup>();
  layout->SetSpacing(8);
  // With size control off, the rows keep their own 900 x 70. At a spacing of 8, fifteen rows take
  // 1162 of the wrapper's 1200 units.
  layout->SetChildControlWidth(false);
  layout->SetChildControlHeight(false);
  scene->contentsWrapper = wrapper->gameObject();
  Engine::Button* item = MakeButton("Template", wrapper, "", {900, 70}, {0, 0});
  // The state text takes the right end of the row, from 240 to 440 of a half width of 450, beside
  // the button's own centred label.
  Label("State", item->transform(), "", {200, 70}, {340, 0}, 30);
  scene->contentsButton = item->gameObject();

  host->SetActive(true);
  return scene;
}

int DeveloperScene::Run(Engine::App& app, ZozuVeradi::Player& player, const DeveloperSettings& settings) {
  Create(player, settings);
  const std::vector<std::string> books = PlayerTest::ListBooks(settings.assetsFolder);
  std::string names;
  // The folder is listed again here, so the printed line names all the books, including those
  // beyond the last button.
  for (const std::string& id : books) names += (names.empty() ? "" : ", ") + id;
  std::printf("picturebook: developer scene: %zu books in %s%s%s\n", books.size(), settings.assetsFolder.c_str(),
              books.empty() ? "" : ": ", names.c_str());
  std::printf("picturebook: build server: %s\n", settings.buildServer.empty() ? "none" : settings.buildServer.c_str());
  // Flushed now so that the lines reach a pipe or log before the frames run.
  std::fflush(stdout);
  // A positive count runs that many frames and ends. With a screenshot path the result is 1 if the
  // capture fails and 0 otherwise; without one, each step is 1/30 s, so 90 frames make three
  // seconds, and a quit request ends it early. With zero or a negative count the screenshot path
  // is not used.
  if (settings.frames > 0) {
    if (!settings.screenshot.empty()) {
      if (!Engine::ScreenCapture::RenderFramesToFile(app, settings.frames, settings.screenshot)) return 1;
      std::printf("picturebook: wrote %s\n", settings.screenshot.c_str());
      return 0;
    }
    for (int i = 0; i < settings.frames && !app.quitRequested(); ++i) app.Step(1.0f / 30.0f);
    return app.exitCode();
  }
  return app.Run();
}

}  // namespace PlayerTest
