#pragma once
// What the player and its asset manager call on the managers and neighbours that live beside
// them: the transition pipeline, the HUD, the audio tags, render order, the material pool,
// screen orientation and the user's state. Each is an interface so that the player runs with
// whichever of them the app has put in place; a missing one is skipped.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace Engine {
class AudioMixerGroup;
class Font;
}  // namespace Engine

namespace ZozuVeradi {

class AssetsManager;
class Node;
class Scene;

// The transition pipeline (SceneSwitch) as the player drives it.
class ISceneSwitch {
 public:
  enum class Direction : int32_t { Forward = 0, Backward = 1 };
  // The player's default transition (set on the player's object).
  enum class Effect : int32_t { Fade = 0, FlipBook = 1, FlipScreen = 2 };

  virtual ~ISceneSwitch() = default;
  // Readies the pipeline for the book just built, before its assets load.
  virtual void Initialize() = 0;
  // From oldScene (may be null) to newScene (may be null, may equal oldScene). onMiddle runs
  // once the new scene is in place, onComplete at the very end; each exactly once.
  virtual void Switch(Scene* oldScene, Scene* newScene, Direction direction,
                      std::function<void()> onMiddle, std::function<void()> onComplete) = 0;
};

// The HUD's loading bar and life cycle.
class IHUD {
 public:
  virtual ~IHUD() = default;
  virtual void SetLoading(bool loading) = 0;
  virtual void SetLoadingProgress(float progress) = 0;
  virtual void Initialize() = 0;
  virtual void Unload() = 0;
  virtual void HideHint() = 0;
};

// The player's audio tags and one-shot sounds.
class IAudioManager {
 public:
  virtual ~IAudioManager() = default;
  virtual void Initialize() = 0;
  virtual void Set(const std::string& tag, bool on) = 0;
  virtual void RemoveAll() = 0;
  virtual void RemoveEvents() = 0;
  virtual void StopSoundShots() = 0;
  virtual void SetSoundFXVolume(float volume) = 0;
  virtual void SetMusicVolume(float volume) = 0;
  // What the book's sounds follow. The defaults: every tag on at full volume, no switches.
  virtual bool Get(const std::string& tag) const { (void)tag; return true; }
  virtual float VolumeByTag(const std::string& tag) const { (void)tag; return 1.0f; }
  virtual float SoundFXVolume() const { return 1.0f; }
  // Raised with (tag, on) when a tag is switched; null when tags never switch.
  virtual Engine::Event<const std::string&, bool>* TagChanged() { return nullptr; }
};

class IRenderOrderManager {
 public:
  virtual ~IRenderOrderManager() = default;
  virtual void RemoveAll() = 0;
};

class IMaterialPool {
 public:
  virtual ~IMaterialPool() = default;
  virtual void RemoveAll() = 0;
};

class IScreenOrientationManager {
 public:
  virtual ~IScreenOrientationManager() = default;
  virtual int32_t GetOrientation() const = 0;
  virtual void SetOrientation(int32_t orientation) = 0;
};

// The two values of the user's preferences that the player reads.
class IUserPreferences {
 public:
  virtual ~IUserPreferences() = default;
  // The user's interface language; empty when none was chosen.
  virtual std::string Language() const = 0;
  virtual bool IsTutorialHandHintComplete() const = 0;
};

// A message receiver action as the player's CallMethod sees it.
class IMessageReceiver {
 public:
  virtual ~IMessageReceiver() = default;
  virtual const std::string& ReceiverMethod() const = 0;
  // Set from the action's start until it stops or is reset.
  virtual bool ReceiverActive() const = 0;
  // Runs the receiver's "Complete" relations.
  virtual void RunReceiver() = 0;
};

// A HUD button that pages through the book, as the player's UpdateHudState sees it.
class IPageButton {
 public:
  enum class Kind { Other, Next, Previous };
  virtual ~IPageButton() = default;
  virtual Kind PageButtonKind() const = 0;
  virtual Node* PageButtonNode() const = 0;
};

// A text that every copy of one context reads: the copies share it, so that copying a
// context for each action costs no allocation however long the text is. Never changes.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text)
      : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}
  const std::string& str() const { return text_ ? *text_ : Empty(); }
  operator const std::string&() const { return str(); }
  bool empty() const { return !text_; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }

 private:
  static const std::string& Empty() {
    static const std::string none;
    return none;
  }
  std::shared_ptr<const std::string> text_;
};

// What a book's components and actions use of the player's services, handed to them when
// they are made (BaseBehaviour::ContextOf), so that they need not reach through the player.
// A service the app has not put in place reads as null.
struct BookContext {
  Engine::Ref<AssetsManager> assets;
  Engine::Ref<IAudioManager> audio;
  Engine::Ref<IRenderOrderManager> renderOrder;
  Engine::Ref<IMaterialPool> materials;
  // The tag of the scene's action tweens (pause and resume go by it); empty without a scene.
  SharedText tweenScope;
  // The language the book is read in.
  std::string locale = "default";
  std::vector<std::shared_ptr<Engine::Font>> fonts;
  // Where the sounds of pages and of popups are mixed; null: straight to the output.
  std::shared_ptr<Engine::AudioMixerGroup> sceneAudioGroup;
  std::shared_ptr<Engine::AudioMixerGroup> popupAudioGroup;
  // The book is painted in augmented reality with its default textures.
  bool arDefaultPainting = false;
};

// One book context shared by everything that was made with it (a scene's build hands the
// same one to all its components and actions), so that holding it costs one pointer and
// one count rather than a copy of every service. Never changes once made; reads as the
// empty context until one is set.
class SharedBookContext {
 public:
  SharedBookContext() = default;
  SharedBookContext(BookContext context) : context_(std::make_shared<const BookContext>(std::move(context))) {}
  const BookContext& operator*() const { return context_ ? *context_ : Empty(); }
  const BookContext* operator->() const { return &**this; }
  // Whether a context was set.
  explicit operator bool() const { return context_ != nullptr; }

 private:
  static const BookContext& Empty() {
    static const BookContext none;
    return none;
  }
  std::shared_ptr<const BookContext> context_;
};

// Hooks that libraries above the player fill at start-up.
struct PlayerHooks {
  // Clears the mesh components' shared colour and vertex caches.
  static inline std::function<void()> clearMeshCache;
};

}  // namespace ZozuVeradi
