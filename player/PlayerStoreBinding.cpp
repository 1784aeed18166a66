/*
 * Passes the player's requests to whatever handlers the store side has added, and keeps the two
 * volume settings. A request with a completion still finishes when nobody handles it, because the
 * completion is then called directly. Volume changes are stored here first and then passed through
 * the player to its audio manager, if both exist.
 */
#include "player/PlayerStoreBinding.h"

#include "player/Player.h"

namespace ZozuVeradi {

void PlayerStoreBinding::Awake() { instance = this; }

void PlayerStoreBinding::OnDestroy() {
  // Cleared only while it still points here, so a binding that woke later stays current when this
  // one goes.
  if (instance.Get() == this) instance = nullptr;
}

bool PlayerStoreBinding::IsRated() const { return isRated ? isRated() : false; }

void PlayerStoreBinding::Rate(Completion onComplete) {
  if (onRate) onRate(std::move(onComplete));
  else if (onComplete) onComplete();
}

void PlayerStoreBinding::OpenScene(const std::string& id, int32_t page, int32_t totalPages) {
  if (onOpenScene) onOpenScene(id, page, totalPages);
}

void PlayerStoreBinding::OpenSocialPage(const std::string& url, Completion onComplete) {
  if (onOpenSocialPage) onOpenSocialPage(url, std::move(onComplete));
  else if (onComplete) onComplete();
}

void PlayerStoreBinding::OpenURL(const std::string& url) {
  if (onOpenUrl) onOpenUrl(url);
}

void PlayerStoreBinding::SwitchBackToStore() {
  if (onSwitchBackToStore) onSwitchBackToStore();
}

void PlayerStoreBinding::SetSoundFXVolume(float value) {
  // An unchanged value ends here, so the audio manager hears only of changes.
  if (value == soundFxVolume) return;
  soundFxVolume = value;
  if (Player* p = player.Get(); p && p->audioManager()) p->audioManager()->SetSoundFXVolume(value);
}

void PlayerStoreBinding::SetMusicVolume(float value) {
  if (value == musicVolume) return;
  musicVolume = value;
  if (Player* p = player.Get(); p && p->audioManager()) p->audioManager()->SetMusicVolume(value);
}

}  // namespace ZozuVeradi
