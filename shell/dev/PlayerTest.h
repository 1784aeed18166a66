#pragma once
// The book makers' scene: opens a book from the assets folder or, by its id, from a build
// server, lists its scenes to jump to, unloads it again and shares screenshots. It stands in
// for the store side of the player with simple answers of its own.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "foundation/formats/Value.h"

namespace Engine {
class Button;
class CanvasGroup;
class GameObject;
class InputField;
class Toggle;
class ToggleGroup;
}  // namespace Engine
namespace Widgets {
class BuildDate;
}
namespace ZozuVeradi {
class Player;
class PlayerStoreBinding;
class Scene;
}  // namespace ZozuVeradi

namespace PlayerTest {

class PlayerTest : public Engine::Behaviour {
 public:
  static constexpr const char* kStatePrefix = "book-state-";
  static constexpr const char* kShareText = "Sharing text";

  Engine::Ref<Engine::CanvasGroup> fadeScreen;
  Engine::Ref<ZozuVeradi::Player> player;
  Engine::Ref<ZozuVeradi::PlayerStoreBinding> playerStoreBinding;
  Engine::Ref<Engine::GameObject> uiGo;
  Engine::Ref<Engine::GameObject> uiBook;
  Engine::Ref<Engine::Button> loadButton;
  Engine::Ref<Engine::InputField> inputField;
  Engine::Ref<Widgets::BuildDate> buildDate;
  // One toggle per language, each named LanguageToggleName(code).
  Engine::Ref<Engine::ToggleGroup> language;
  Engine::Ref<Engine::Toggle> lowQuality;
  Engine::Ref<Engine::Toggle> defaultArPaintToggle;
  Engine::Ref<Engine::Toggle> multitouchToggle;
  Engine::Ref<Engine::GameObject> contents;
  Engine::Ref<Engine::GameObject> contentsWrapper;
  Engine::Ref<Engine::GameObject> contentsButton;
  std::string locale = "default";
  bool isRated = false;

  // Where books are looked for ("out" is the packaged one) and the build server's base
  // address (empty: none; books by id cannot be fetched then).
  std::string assetsFolder;
  std::string buildServer;

  void Start() override;
  // The open book's reading state is kept when the app quits or the scene goes.
  void OnApplicationQuit() override;
  void OnDestroy() override;

  // The locale kept for the next load and given to the player now; its language toggle shows on.
  void SetLanguage(const std::string& code);
  // The language toggles' codes: the book's own default first, then the interface languages.
  static std::vector<std::string> LanguageCodes();
  static std::string LanguageToggleName(const std::string& code) { return "Language-" + code; }
  void ToggleDefaultArPaint();
  void LoadDefault();
  // A book folder of the assets folder, by its name.
  void LoadFromAssets(const std::string& id);
  void LoadBook();
  void UnloadBook();
  void ShowContents();
  void HideContents();
  void UpdateContents();

  // The names of the book folders in `folder` (those holding a book index), sorted; the
  // low-resolution variants go with their book.
  static std::vector<std::string> ListBooks(const std::string& folder);
  // A book id that can go into a folder name and an address: letters, digits, '-', '_', '.'
  // and no leading dot.
  static bool IsSafeBookId(const std::string& id);

  // The id of the open book, empty without one.
  const std::string& bookId() const { return bookId_; }

  // The store side's answers.
  bool IsRated() const { return isRated; }
  void OnRate(const std::function<void()>& onComplete);
  void OnOpenSocialPage(const std::string& url, const std::function<void()>& onComplete);
  void OnOpenUrl(const std::string& url);
  // Shares a saved screenshot as a PNG picture; false when it cannot be read or written.
  static bool ShareScreenshot(const std::string& path);

 private:
  void FillBinding();
  void EmptyBinding();
  void StartLoad(const std::string& id, const std::string& path, bool showStartOnFail);
  void OnLoaded(const std::string& id);
  void SaveBookState();
  void OnContentsClick(Engine::Ref<ZozuVeradi::Scene> scene);
  void ShowLanguage();
  Engine::Routine Fade(float from, float to, std::function<void()> onDone);

  std::string bookId_;
  bool bindingFilled_ = false;
};

}  // namespace PlayerTest
