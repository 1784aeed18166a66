/*
 * Takes one book at a time through loading, reading and unloading. LoadFromAssets and LoadBook
 * check the id, build a folder or an address and meet in StartLoad, which prepares the player and
 * the store handlers. OnLoaded then records the id, fills the contents list and fades the book in.
 * UnloadBook goes the other way: it saves the state before clearing the id and unloads only after
 * the screen has faded out. bookId_ ties these steps together, since nothing is saved while it is
 * empty. Callbacks that finish later hold a Ref to the scene object and do nothing once it is
 * gone.
 */
#include "shell/dev/PlayerTest.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/io/ImageCodec.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "foundation/platform/ShareImage.h"
#include "foundation/prefs/Prefs.h"
#include "foundation/widgets/BuildDate.h"
#include "player/Player.h"
#include "player/PlayerStoreBinding.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "services/locale/LanguageUtils.h"

namespace PlayerTest {

using ZozuVeradi::Player;
using ZozuVeradi::Scene;

namespace {

constexpr float kFadeSeconds = 0.5f;
// Added to the folder or address only, never to the id, so both resolutions of a book share one
// reading state.
constexpr const char* kLowRes = "-lowres";

// With "  out \n" first is 2 and last is 4, so three characters are kept: "out". Text of nothing
// but white space gives npos and returns early, because substr would throw on that position.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(first, last - first + 1);
}

void SetActive(const Engine::Ref<Engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

// The length is compared first: for a text shorter than the tail the unsigned subtraction would
// wrap round to a huge position.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Gives for example "Mar 05 09:07:02 2021", which is 20 characters and fits the buffer well. Zero
// ticks stand for an unknown time and give an empty text.
std::string FormatBuilt(const DateTime& t) {
  if (t.ticks == 0) return {};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const DateTime::Parts p = t.ToParts();
  char text[48];
  std::snprintf(text, sizeof text, "%s %02d %02d:%02d:%02d %04d", kMonths[(p.month - 1) % 12], p.day, p.hour,
                p.minute, p.second, p.year);
  return text;
}

// Null when nothing was saved under the id or the saved value is not a map. The key must be built
// just as in SaveBookState, or a book would not find its own state again.
MapPtr SavedState(const std::string& id) {
  Value saved = Prefs::defaultPrefs()[std::string(PlayerTest::kStatePrefix) + id];
  return saved.IsMap() ? saved.AsMap() : nullptr;
}

}  // namespace

// A slash fails the character test and the leading dot test rules out "." and "..", so an accepted
// id stays a single path component. 128 characters pass, 129 do not.
bool PlayerTest::IsSafeBookId(const std::string& id) {
  if (id.empty() || id.size() > 128 || id[0] == '.') return false;
  // Read as unsigned char because isalnum is undefined for negative values, which bytes above 127
  // would have as plain char where that is signed.
  for (unsigned char c : id)
    if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.')) return false;
  return true;
}

std::vector<std::string> PlayerTest::ListBooks(const std::string& folder) {
  std::vector<std::string> books;
  std::error_code ec;
  // A folder that cannot be opened sets ec, so the body is never entered and the list comes back
  // empty. An error while stepping on ends the loop with the books found so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // "cat-lowres" is left out because LoadFromAssets adds that ending itself when low quality is
    // on.
    if (!IsSafeBookId(name) || EndsWith(name, kLowRes)) continue;
    // Symlinks are followed on purpose: a book maker may link a book in from elsewhere.
    if (!it->is_directory(ec)) continue;
    const std::string dir = folder + "/" + name;
    if (Engine::Files::FileExists(dir + "/out.datalzf") || Engine::Files::FileExists(dir + "/out.data"))
      books.push_back(name);
  }
  // Directory iteration has no defined order, so the names are sorted to give the same list each
  // time.
  std::sort(books.begin(), books.end());
  return books;
}

void PlayerTest::Start() {
  Engine::App::RequireCurrent().SetTargetFrameRate(30);
  // Must come before the multitouch toggle is set below, which shows the input system's current
  // value and so starts as off.
  Engine::Input::SetMultiTouchEnabled(false);
  SetActive(contents, false);
  SetActive(uiBook, false);
  SetActive(uiGo, true);
  if (fadeScreen) {
    // The screen starts fully covered; the first book is revealed by the fade in OnLoaded.
    fadeScreen->gameObject()->SetActive(true);
    fadeScreen->SetAlpha(1.0f);
  }
  Player* p = player.Get();
  if (p) p->SetLocale(locale);
  ShowLanguage();
  // Toggles are set without notice here: they show a value that already holds and must not report
  // it as a user's change.
  if (p && defaultArPaintToggle) defaultArPaintToggle->SetIsOnWithoutNotify(p->setup.arDefaultPainting);
  if (multitouchToggle) multitouchToggle->SetIsOnWithoutNotify(Engine::Input::multiTouchEnabled());
  if (ZozuVeradi::PlayerStoreBinding* binding = playerStoreBinding.Get()) {
    // Cleared first so that one screenshot opens the share sheet once. This handler lasts as long
    // as the scene does; EmptyBinding leaves it alone when a book closes.
    binding->onScreenshot.Clear();
    binding->onScreenshot += [](const std::string& path) {
      Engine::Log::Info("Screenshot " + path);
      ShareScreenshot(path);
    };
  }
}

void PlayerTest::OnApplicationQuit() { SaveBookState(); }

void PlayerTest::OnDestroy() { SaveBookState(); }

// Goes from file to bytes to picture and back to a new PNG file. Each step that fails logs its
// error and returns false before anything is shared. The PNG has a fixed name, so each share
// replaces the one before.
bool PlayerTest::ShareScreenshot(const std::string& path) {
  std::string error;
  auto bytes = Engine::Files::ReadAll(path, &error);
  if (!bytes) {
    Engine::Log::Error("Screenshot cannot be read: " + error);
    return false;
  }
  auto image = Engine::ImageCodec::Decode(*bytes, &error);
  if (!image || image->empty()) {
    Engine::Log::Error("Screenshot cannot be decoded: " + error);
    return false;
  }
  // The share sheet is told it gets a PNG picture, whatever the capture was saved as.
  const std::string png = Engine::Folders::temporaryCachePath() + "/screenshot-share.png";
  if (!Engine::Files::WriteAtomic(png, Engine::ImageCodec::EncodePng(*image), &error)) {
    Engine::Log::Error("Screenshot cannot be written: " + error);
    return false;
  }
  VodoZadud::ShareImage::Share(kShareText, png, "", "");
  return true;
}

void PlayerTest::SetLanguage(const std::string& code) {
  locale = code;
  if (player) player->SetLocale(code);
  ShowLanguage();
}

std::vector<std::string> PlayerTest::LanguageCodes() {
  std::vector<std::string> codes = {"default"};
  for (const auto& [code, name] : LanguageUtils::languagesDictionary()) codes.push_back(code);
  return codes;
}

void PlayerTest::ShowLanguage() {
  if (!language) return;
  const std::string name = LanguageToggleName(locale);
  // Without notice: showing the locale must not set it again. A code without a toggle shows
  // none. The toggles are looked up under the group, which knows only those that are shown.
  const std::vector<Engine::Toggle*> toggles = language->gameObject()->GetComponentsInChildren<Engine::Toggle>(true);
  // The other toggles go off before the matching one goes on, so two are not shown on at the same
  // time.
  for (Engine::Toggle* t : toggles)
    if (t->gameObject()->name() != name) t->SetIsOnWithoutNotify(false);
  for (Engine::Toggle* t : toggles)
    if (t->gameObject()->name() == name) t->SetIsOnWithoutNotify(true);
}

// Carries the toggle's value to the player's setup; Start and UnloadBook carry it the opposite
// way.
void PlayerTest::ToggleDefaultArPaint() {
  if (player && defaultArPaintToggle) player->setup.arDefaultPainting = defaultArPaintToggle->isOn();
}

void PlayerTest::LoadDefault() { LoadFromAssets("out"); }

void PlayerTest::LoadFromAssets(const std::string& id) {
  if (!IsSafeBookId(id)) {
    Engine::Log::Error("Not a book name: " + id);
    return;
  }
  SetActive(contents, false);
  SetActive(uiBook, false);
  SetActive(uiGo, false);
  std::string folder = assetsFolder + "/" + id;
  // With the assets folder "books" and the id "cat" this gives "books/cat-lowres", while the id
  // handed to StartLoad stays "cat".
  if (lowQuality && lowQuality->isOn()) folder += kLowRes;
  StartLoad(id, folder, true);
}

// An empty field opens the packaged book. The id and the server are checked before the start
// screen is hidden, so a refused request leaves that screen as it was.
void PlayerTest::LoadBook() {
  const std::string text = inputField ? Trim(inputField->text()) : std::string();
  if (text.empty()) {
    LoadDefault();
    return;
  }
  // The id becomes part of an address and of a preference key.
  if (!IsSafeBookId(text)) {
    Engine::Log::Error("Not a book id: " + text);
    return;
  }
  if (buildServer.empty()) {
    Engine::Log::Error("No build server is set (--build-server or PICTUREBOOK_BUILD_SERVER)");
    return;
  }
  std::string address = buildServer + "/builds/out/" + text;
  if (lowQuality && lowQuality->isOn()) address += kLowRes;
  SetActive(uiGo, false);
  StartLoad(text, address, false);
}

// Locale, setup, touch mode and store handlers are all in place before Load, which also gets the
// state saved under this id. With showStartOnFail the start screen returns at once after a
// failure; otherwise it returns when UnloadBook's fade and unload are done.
void PlayerTest::StartLoad(const std::string& id, const std::string& path, bool showStartOnFail) {
  Player* p = player.Get();
  if (!p) return;
  // The locale is given again for each load: a book may have changed it while it was open.
  p->SetLocale(locale);
  p->setup.developerMode = true;
  Engine::Input::SetMultiTouchEnabled(multitouchToggle && multitouchToggle->isOn());
  FillBinding();
  Engine::Ref<PlayerTest> self(this);
  p->Load(
      id, path, [self, id] {
        if (self) self->OnLoaded(id);
      },
      [self, showStartOnFail](Player::Error) {
        PlayerTest* me = self.Get();
        if (!me) return;
        // Takes back the store handlers added by FillBinding and lets the player unload whatever
        // it had already opened.
        me->UnloadBook();
        if (showStartOnFail) {
          SetActive(me->uiGo, true);
          if (me->fadeScreen) me->fadeScreen->gameObject()->SetActive(true);
        }
      },
      SavedState(id));
}

void PlayerTest::OnLoaded(const std::string& id) {
  Player* p = player.Get();
  if (!p) return;
  // From here on SaveBookState has a key to save under; a quit during a first load saves nothing.
  bookId_ = id;
  // The id is also written into the state itself, so it is saved along with it.
  if (p->state()) p->state()->Set(Value("id"), Value(id));
  UpdateContents();
  // A book without a build time sets an empty suffix, which removes the one left by the book
  // before.
  if (buildDate) buildDate->SetSuffix(p->builtTime().ticks != 0 ? ", Book: " + FormatBuilt(p->builtTime()) : "");
  Engine::Ref<PlayerTest> self(this);
  StartRoutine(Fade(1.0f, 0.0f, [self] {
    PlayerTest* me = self.Get();
    if (!me) return;
    if (me->fadeScreen) me->fadeScreen->gameObject()->SetActive(false);
    // The reading controls appear only after the fade, once the covering screen has been switched
    // off.
    SetActive(me->uiBook, true);
  }));
}

// Moves the alpha in a straight line over half a second and then runs onDone. Fading from 1 to 0,
// 0.1 seconds give f = 0.2 and an alpha of 0.8. The cap at 1 makes a long last frame end exactly
// on the target value.
Engine::Routine PlayerTest::Fade(float from, float to, std::function<void()> onDone) {
  float t = 0.0f;
  if (fadeScreen) fadeScreen->SetAlpha(from);
  while (t < kFadeSeconds) {
    co_await Engine::NextFrame{};
    t += Engine::Time::unscaledDeltaTime();
    const float f = std::min(1.0f, t / kFadeSeconds);
    if (fadeScreen) fadeScreen->SetAlpha(from + (to - from) * f);
  }
  if (onDone) onDone();
}

// Does nothing without a player, an open book or a state, so quit, destroy and unload may each
// call it. Exceptions are logged and go no further, so a failed save does not stop the unload or
// the shutdown.
void PlayerTest::SaveBookState() {
  Player* p = player.Get();
  if (!p || bookId_.empty() || !p->state()) return;
  try {
    Prefs::defaultPrefs().Set(std::string(kStatePrefix) + bookId_, Value(p->state()));
    Prefs::defaultPrefs().Save();
  } catch (...) {
    Engine::Log::Exception(std::current_exception(), "saving the reading state");
  }
}

void PlayerTest::UnloadBook() {
  SetActive(uiBook, false);
  EmptyBinding();
  // Must run before the id is cleared, as the id is part of the key, and before Unload is asked
  // for below.
  SaveBookState();
  bookId_.clear();
  if (fadeScreen) {
    fadeScreen->gameObject()->SetActive(true);
    fadeScreen->SetAlpha(0.0f);
  }
  Engine::Ref<PlayerTest> self(this);
  // The player keeps the book until the screen is covered, so the book does not vanish in plain
  // view.
  StartRoutine(Fade(0.0f, 1.0f, [self] {
    PlayerTest* me = self.Get();
    if (!me || !me->player) return;
    me->player->Unload([self] {
      // Looked up again, because the unload may finish after the scene has gone.
      PlayerTest* me = self.Get();
      if (!me) return;
      if (me->player && me->defaultArPaintToggle)
        me->defaultArPaintToggle->SetIsOnWithoutNotify(me->player->setup.arDefaultPainting);
      // Clears the old book's buttons; without a project no new ones are made.
      me->UpdateContents();
      SetActive(me->uiGo, true);
      if (me->inputField) me->inputField->SetText("");
    });
  }));
}

// Emptied first, so that loading twice in a row does not leave each handler in its list twice. The
// rating answer starts again as false for every load.
void PlayerTest::FillBinding() {
  ZozuVeradi::PlayerStoreBinding* binding = playerStoreBinding.Get();
  if (!binding) return;
  EmptyBinding();
  isRated = false;
  Engine::Ref<PlayerTest> self(this);
  binding->isRated.Add([self] { return self && self->IsRated(); });
  binding->onRate.Add([self](std::function<void()> done) {
    if (self) self->OnRate(done);
  });
  binding->onOpenSocialPage.Add([self](const std::string& url, std::function<void()> done) {
    if (self) self->OnOpenSocialPage(url, done);
  });
  binding->onOpenUrl.Add([self](const std::string& url) {
    if (self) self->OnOpenUrl(url);
  });
  bindingFilled_ = true;
}

void PlayerTest::EmptyBinding() {
  ZozuVeradi::PlayerStoreBinding* binding = playerStoreBinding.Get();
  // The flag keeps a second call, or one before the first fill, from clearing lists this object
  // has not filled.
  if (!binding || !bindingFilled_) return;
  // This scene is the only store side while it runs, so the three lists hold its handlers only.
  binding->isRated.Clear();
  binding->onRate.Clear();
  binding->onOpenSocialPage.Clear();
  binding->onOpenUrl.Clear();
  bindingFilled_ = false;
}

void PlayerTest::OnRate(const std::function<void()>& onComplete) {
  // Set before the callback, so that a question about the rating asked from within it is answered
  // with true.
  isRated = true;
  if (onComplete) onComplete();
}

void PlayerTest::OnOpenSocialPage(const std::string& url, const std::function<void()>& onComplete) {
  Engine::UrlOpener::OpenURL(Trim(url));
  // Reported as done right after the page is asked for, without waiting for the reader to come
  // back.
  if (onComplete) onComplete();
}

void PlayerTest::OnOpenUrl(const std::string& url) { Engine::UrlOpener::OpenURL(Trim(url)); }

void PlayerTest::ShowContents() {
  SetActive(contents, true);
  Player* p = player.Get();
  ZozuVeradi::Project* project = p ? p->project() : nullptr;
  if (!project || !contentsWrapper) return;
  const Scene* current = p->GetCurrentScene();
  const Scene* popup = p->GetCurrentPopup();
  Engine::Transform* wrapper = contentsWrapper->transform();
  // Starts at 1 because child 0 is taken to be the template button; child 1 is then matched with
  // scenes[0].
  for (int k = 1; k < wrapper->childCount(); ++k) {
    Engine::Transform* child = wrapper->GetChild(k);
    const std::string& name = child->gameObject()->name();
    // UpdateContents names each button after its scene's id, and that name is compared here. The
    // buttons of the scene and popup now on screen cannot be pressed.
    const bool onScreen = (current && name == std::to_string(current->id)) || (popup && name == std::to_string(popup->id));
    if (auto* button = child->gameObject()->GetComponent<Engine::Button>()) button->SetInteractable(!onScreen);
    const size_t index = static_cast<size_t>(k - 1);
    const Scene* scene = index < project->scenes.size() ? project->scenes[index].Get() : nullptr;
    const bool page = scene && (scene->type == Scene::Type::Scene3D || scene->type == Scene::Type::Scene2D);
    if (child->childCount() > 1)
      if (auto* state = child->GetChild(1)->gameObject()->GetComponent<Engine::Text>())
        state->SetText(page && !scene->isEnabled ? "disabled" : "");
  }
}

void PlayerTest::HideContents() { SetActive(contents, false); }

void PlayerTest::UpdateContents() {
  if (!contentsWrapper || !contentsButton) return;
  contentsButton->SetActive(false);
  Engine::Transform* wrapper = contentsWrapper->transform();
  // Runs backwards because taking a child out moves the later ones down by one. The template is
  // kept for the copies below.
  for (int k = wrapper->childCount() - 1; k >= 0; --k) {
    Engine::GameObject* child = wrapper->GetChild(k)->gameObject();
    if (child == contentsButton.Get()) continue;
    // Out of the list at once, so that the new buttons take their places.
    child->transform()->SetParent(nullptr);
    Engine::Object::Destroy(child);
  }
  Player* p = player.Get();
  ZozuVeradi::Project* project = p ? p->project() : nullptr;
  if (!project) return;
  for (const Engine::Ref<Scene>& ref : project->scenes) {
    Scene* scene = ref.Get();
    if (!scene) continue;
    std::string label = scene->gameObject()->name();
    if (scene->type == Scene::Type::HUD || scene->type == Scene::Type::HUDPopup)
      label = "<color=#ff0000>" + label + "</color>";
    else if (scene->type == Scene::Type::Popup)
      label = "<color=#c0c000>" + label + "</color>";
    Engine::GameObject* copy = Engine::Instantiate(contentsButton.Get(), wrapper);
    copy->SetName(std::to_string(scene->id));
    copy->transform()->SetLocalScale(Engine::Vector3(1, 1, 1));
    copy->transform()->SetLocalPosition(Engine::Vector3(0, 0, 0));
    if (copy->transform()->childCount() > 0)
      if (auto* text = copy->transform()->GetChild(0)->gameObject()->GetComponent<Engine::Text>()) text->SetText(label);
    // The template was switched off above, so each copy is switched on by itself.
    copy->SetActive(true);
    if (auto* button = copy->GetComponent<Engine::Button>()) {
      Engine::Ref<PlayerTest> self(this);
      // Holds the scene as a Ref, so a click after the scene has gone finds null in
      // OnContentsClick and is ignored.
      button->onClick().Add([self, ref] {
        if (self) self->OnContentsClick(ref);
      });
    }
  }
}

void PlayerTest::OnContentsClick(Engine::Ref<Scene> ref) {
  HideContents();
  Player* p = player.Get();
  Scene* scene = ref.Get();
  if (!p || !scene) return;
  // While a popup is open a click only closes it, whichever scene was chosen.
  if (p->GetCurrentPopup())
    p->HidePopup();
  else if (scene->type == Scene::Type::Popup)
    p->ShowPopup(scene);
  else
    p->SwitchToScene(scene, {}, false);
}

}  // namespace PlayerTest
