#pragma once
// The store's music: fades in on Play and out on Stop, and follows the music volume setting.

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace Engine {
class AudioClip;
class AudioSource;
}  // namespace Engine

namespace VodoZadud {
class Preferences;
}

namespace VodoZadud::Misc {

class BackgroundMusic : public Engine::Behaviour {
 public:
  static constexpr float kFadeTime = 0.5f;

  std::shared_ptr<Engine::AudioClip> audioClip;
  // The store settings; the process's settings when unset.
  Engine::Ref<Preferences> preferences;
  Engine::Ref<Engine::AudioSource> audioSource;
  float maxVolume = 1.0f;
  float volume = 1.0f;

  void Play();
  void Stop();

  void OnDestroy() override;

 private:
  Preferences* Settings() const;
  void FadeTo(float to, bool stopAtEnd);
  void ApplyVolume();
  Engine::EventHandle volumeHandler_{};
  Engine::Ref<Preferences> subscribedTo_;
};

}  // namespace VodoZadud::Misc
