/*
 * Plays a looping clip whose loudness is the product of maxVolume, taken from the settings, and
 * volume, moved by the fades. Play creates the audio source if there is none, and both Play and
 * Stop end in FadeTo, which replaces the fade in progress.
 */
#include "shell/ui/BackgroundMusic.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "foundation/tween/Tween.h"
#include "services/prefs/Preferences.h"

namespace VodoZadud::Misc {

Preferences* BackgroundMusic::Settings() const {
  return preferences ? preferences.Get() : Preferences::instance();
}

void BackgroundMusic::ApplyVolume() {
  // A setting of 0.8 halfway through a fade gives 0.8 * 0.5 = 0.4, so a settings change does not
  // disturb the fade.
  if (Engine::AudioSource* s = audioSource.Get()) s->SetVolume(maxVolume * volume);
}

void BackgroundMusic::Play() {
  Preferences* settings = Settings();
  if (!audioSource) {
    auto* source = gameObject()->AddComponent<Engine::AudioSource>();
    source->SetPlayOnAwake(false);
    source->SetClip(audioClip);
    source->SetLoop(true);
    source->SetVolume(0.0f);
    audioSource = source;
    if (settings) {
      // Remembered because Settings() may return another object by the time the handler is
      // removed.
      subscribedTo_ = settings;
      Engine::Ref<BackgroundMusic> self(this);
      volumeHandler_ = settings->onAudioVolumeChange.Add(this, [self] {
        BackgroundMusic* m = self.Get();
        Preferences* p = m ? m->subscribedTo_.Get() : nullptr;
        if (!p) return;
        m->maxVolume = p->MusicVolume();
        m->ApplyVolume();
      });
    }
  }
  if (settings) maxVolume = settings->MusicVolume();
  Engine::AudioSource* source = audioSource.Get();
  // Music still fading out skips this block and rises again from its present volume instead of
  // restarting.
  if (source && !source->isPlaying()) {
    volume = 0.0f;
    source->SetVolume(0.0f);
    source->Play();
  }
  FadeTo(1.0f, false);
}

void BackgroundMusic::Stop() {
  if (!audioSource) return;
  FadeTo(0.0f, true);
}

void BackgroundMusic::FadeTo(float to, bool stopAtEnd) {
  // Without this, an earlier fade-out could go on lowering the volume and stop the source after a
  // new Play.
  Tween::Stop(Tween::Key(this));
  Engine::Ref<BackgroundMusic> self(this);
  auto fade = Tween::Value(kFadeTime);
  // Starts from the current volume: a Stop at 0.4 goes from 0.4 to 0, still over the full
  // kFadeTime.
  fade->From(volume).To(to).OnUpdate([self](float v) {
    if (BackgroundMusic* m = self.Get()) {
      m->volume = v;
      m->ApplyVolume();
    }
  });
  if (stopAtEnd)
    fade->OnComplete([self] {
      BackgroundMusic* m = self.Get();
      if (Engine::AudioSource* s = m ? m->audioSource.Get() : nullptr) s->Stop();
    });
  fade->Start(this);
}

void BackgroundMusic::OnDestroy() {
  if (Preferences* p = subscribedTo_.Get()) p->onAudioVolumeChange.Remove(volumeHandler_);
}

}  // namespace VodoZadud::Misc
