#pragma once
// The table of callbacks through which the book player reaches the store side: rating, links,
// social pages, returning to the store, the page shown and screenshots. The store side adds its
// handlers when it starts; a wrapper without a handler does nothing or completes at once, so the
// player runs unchanged without any store.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/AppLocal.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace ZozuVeradi {

class Player;

// A multicast callback: handlers added in order, each called in turn. Kept small on purpose:
// the binding's fields are filled by the store side and called by the player only.
template <class... Args>
class MulticastCallback {
 public:
  using Handler = std::function<void(Args...)>;
  void Add(Handler h) {
    if (h) handlers_.push_back(std::move(h));
  }
  void Clear() { handlers_.clear(); }
  bool IsSet() const { return !handlers_.empty(); }
  explicit operator bool() const { return IsSet(); }
  void operator()(Args... args) const {
    // A copy: a handler may add or clear handlers while it runs.
    auto handlers = handlers_;
    for (auto& h : handlers) h(args...);
  }
  MulticastCallback& operator+=(Handler h) {
    Add(std::move(h));
    return *this;
  }

 private:
  std::vector<Handler> handlers_;
};

// A multicast function: every handler runs, the result is the last one's.
template <class R>
class MulticastFunction {
 public:
  using Handler = std::function<R()>;
  void Add(Handler h) {
    if (h) handlers_.push_back(std::move(h));
  }
  void Clear() { handlers_.clear(); }
  bool IsSet() const { return !handlers_.empty(); }
  explicit operator bool() const { return IsSet(); }
  R operator()() const {
    auto handlers = handlers_;
    R result{};
    for (auto& h : handlers) result = h();
    return result;
  }
  MulticastFunction& operator+=(Handler h) {
    Add(std::move(h));
    return *this;
  }

 private:
  std::vector<Handler> handlers_;
};

class PlayerStoreBinding : public Engine::Behaviour {
 public:
  using Completion = std::function<void()>;

  MulticastFunction<bool> isRated;
  MulticastCallback<Completion> onRate;
  MulticastCallback<const std::string&, int32_t, int32_t> onOpenScene;
  MulticastCallback<const std::string&, Completion> onOpenSocialPage;
  MulticastCallback<const std::string&> onOpenUrl;
  MulticastCallback<> onSwitchBackToStore;
  MulticastCallback<const std::string&> onScreenshot;

  // The current App's binding.
  static inline Engine::AppLocal<Engine::Ref<PlayerStoreBinding>, PlayerStoreBinding> instance;

  Engine::Ref<Player> player;

  void Awake() override;
  void OnDestroy() override;

  bool IsRated() const;
  void Rate(Completion onComplete);
  void OpenScene(const std::string& id, int32_t page, int32_t totalPages);
  void OpenSocialPage(const std::string& url, Completion onComplete);
  void OpenURL(const std::string& url);
  void SwitchBackToStore();

  float SoundFXVolume() const { return soundFxVolume; }
  void SetSoundFXVolume(float value);
  float MusicVolume() const { return musicVolume; }
  void SetMusicVolume(float value);

  float soundFxVolume = 1.0f;
  float musicVolume = 1.0f;
};

}  // namespace ZozuVeradi
