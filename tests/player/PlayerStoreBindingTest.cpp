/*
 * Checks the link between the player and the store around it. Calls go to the attached handlers in
 * turn, and a completion runs at once when no handler is there. With a handler attached the
 * completion is in its hands and may run later or not at all. Volumes work differently: they are
 * stored, and passed on to the player's audio manager only when the value is new and a player is
 * set.
 */
#include "player/PlayerStoreBinding.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "player/Player.h"
#include "tests/player/BookTestSupport.h"
#include "tests/player/PlayerTestAccess.h"

using namespace ZozuVeradi;

namespace {

// Records the two volume setters and leaves the rest of the interface empty. The volumes start at
// -1, which no test sets, so a missing call cannot look like a delivered value.
class CountingAudio : public Engine::Behaviour, public IAudioManager {
 public:
  void Initialize() override {}
  void Set(const std::string&, bool) override {}
  void RemoveAll() override {}
  void RemoveEvents() override {}
  void StopSoundShots() override {}
  void SetSoundFXVolume(float v) override {
    ++fxCalls;
    fx = v;
  }
  void SetMusicVolume(float v) override {
    ++musicCalls;
    music = v;
  }
  int fxCalls = 0, musicCalls = 0;
  float fx = -1, music = -1;
};

class PlayerStoreBindingTest : public booktest::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    binding_ = Engine::GameObject::Create("Store")->AddComponent<PlayerStoreBinding>();
  }
  PlayerStoreBinding* binding_ = nullptr;
};

TEST_F(PlayerStoreBindingTest, WrappersWithoutHandlersCompleteOrDoNothing) {
  int completions = 0;
  binding_->Rate([&] { ++completions; });
  binding_->OpenSocialPage("https://example.org", [&] { ++completions; });
  EXPECT_EQ(completions, 2);  // within the calls
  // With no handler to ask, the answer is false.
  EXPECT_FALSE(binding_->IsRated());
  binding_->OpenScene("book", 1, 3);
  binding_->OpenURL("https://example.org");
  binding_->SwitchBackToStore();
  binding_->Rate(nullptr);  // no completion given: nothing to run
}

TEST_F(PlayerStoreBindingTest, HandlersGetTheCallsAndDecideTheCompletion) {
  std::vector<std::string> calls;
  PlayerStoreBinding::Completion pending;
  binding_->onRate += [&](PlayerStoreBinding::Completion done) {
    calls.push_back("rate");
    // The copy outlives the call, so the test can finish the request later, as a dialog would.
    pending = done;
  };
  // This handler drops its completion. That is why the count below stops at 1 although two
  // completions were handed over.
  binding_->onOpenSocialPage += [&](const std::string& url, PlayerStoreBinding::Completion) { calls.push_back(url); };
  binding_->onOpenUrl += [&](const std::string& url) { calls.push_back("url " + url); };
  binding_->onOpenScene += [&](const std::string& id, int32_t page, int32_t total) {
    calls.push_back(id + " " + std::to_string(page) + "/" + std::to_string(total));
  };
  binding_->onSwitchBackToStore += [&] { calls.push_back("store"); };
  int completions = 0;
  binding_->Rate([&] { ++completions; });
  binding_->OpenSocialPage("social", [&] { ++completions; });
  EXPECT_EQ(completions, 0);
  ASSERT_TRUE(pending);
  pending();
  EXPECT_EQ(completions, 1);
  binding_->OpenURL("a");
  // A page of -1 is passed through unchanged and not treated as an error.
  binding_->OpenScene("single", -1, 4);
  binding_->SwitchBackToStore();
  EXPECT_EQ(calls, (std::vector<std::string>{"rate", "social", "url a", "single -1/4", "store"}));
}

TEST_F(PlayerStoreBindingTest, SeveralHandlersAllRunAndTheLastResultCounts) {
  int urls = 0;
  binding_->onOpenUrl += [&](const std::string&) { ++urls; };
  binding_->onOpenUrl += [&](const std::string&) { ++urls; };
  binding_->OpenURL("x");
  EXPECT_EQ(urls, 2);
  // Each handler's answer replaces the one before: true then false gives false, and a third
  // handler returning true turns the result to true.
  binding_->isRated += [] { return true; };
  binding_->isRated += [] { return false; };
  EXPECT_FALSE(binding_->IsRated());
  binding_->isRated += [] { return true; };
  EXPECT_TRUE(binding_->IsRated());
}

TEST_F(PlayerStoreBindingTest, InstanceIsSetAndCleared) {
  EXPECT_EQ(PlayerStoreBinding::instance.Get(), binding_);
  // The object is destroyed within the call, so the static reference can be checked on the next
  // line without stepping a frame.
  Engine::DestroyImmediate(binding_->gameObject());
  EXPECT_FALSE(PlayerStoreBinding::instance);
}

TEST_F(PlayerStoreBindingTest, VolumesReachTheAudioManagerOnlyWhenChanged) {
  auto* go = Engine::GameObject::Create("Player");
  auto* player = go->AddComponent<Player>();
  auto* audio = go->AddComponent<CountingAudio>();
  ZozuVeradi::PlayerTestAccess::SetAudioManager(*player, audio);
  // The binding finds the audio manager through this player, so both have to be in place before a
  // volume can be forwarded.
  binding_->player = player;
  binding_->SetSoundFXVolume(1.0f);  // the initial value
  binding_->SetMusicVolume(1.0f);
  EXPECT_EQ(audio->fxCalls, 0);
  EXPECT_EQ(audio->musicCalls, 0);
  binding_->SetSoundFXVolume(0.5f);
  binding_->SetMusicVolume(0.25f);
  // One change makes one call; the earlier 1.0 equalled the stored value and was not forwarded.
  EXPECT_EQ(audio->fxCalls, 1);
  EXPECT_FLOAT_EQ(audio->fx, 0.5f);
  EXPECT_FLOAT_EQ(audio->music, 0.25f);
  EXPECT_FLOAT_EQ(binding_->SoundFXVolume(), 0.5f);
  binding_->player = nullptr;
  binding_->SetSoundFXVolume(0.75f);  // no player: stored only
  EXPECT_EQ(audio->fxCalls, 1);
  EXPECT_FLOAT_EQ(binding_->SoundFXVolume(), 0.75f);
}

}  // namespace
