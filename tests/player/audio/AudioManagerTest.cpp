#include "player/audio/AudioManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "foundation/prefs/Prefs.h"
#include "player/PlayerStoreBinding.h"
#include "tests/player/ManagersFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace ZozuVeradi;

namespace {

// A silent mono clip of `seconds`.
std::shared_ptr<Engine::AudioClip> Clip(float seconds) {
    return Engine::AudioClip::Create("tone", static_cast<int>(seconds * 48000.0f), 1, 48000, false);
}

class AudioManagerTest : public managers::ManagersTest {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        player_->LoadSettings(nullptr);  // the "book-player" store in the temporary folder
        audio_ = playerObject_->AddComponent<AudioManager>();
        audio_->player = player_;
        ZozuVeradi::PlayerTestAccess::SetAudioManager(*player_, audio_);
        audio_->Initialize();
    }

    // Records every tag change as "tag=on|off".
    void Record() {
        audio_->onChange.Add([this](const std::string& tag, bool on) { changes_.push_back(tag + (on ? "=on" : "=off")); });
    }
    Value Saved(const std::string& tag) { return player_->settings->GetData()->Get("audio-manager-tag-" + tag); }

    AudioManager* audio_ = nullptr;
    std::vector<std::string> changes_;
};

TEST_F(AudioManagerTest, TagsCompareTrimmedAndInLowerCase) {
    EXPECT_TRUE(audio_->Get("SoundFX"));  // never set: on
    EXPECT_TRUE(audio_->Get(""));
    audio_->Set("  SoundFX ", false);
    for (const char* spelling : {"SoundFX", "soundfx", " SOUNDFX", "soundFX  "}) EXPECT_FALSE(audio_->Get(spelling)) << spelling;
    EXPECT_TRUE(audio_->Get("sound fx"));
    // Saved and reported under the tag as it was given.
    EXPECT_EQ(Saved("  SoundFX "), Value(false));
    audio_->Set("SOUNDFX", true);
    EXPECT_TRUE(audio_->Get("soundfx"));

    Record();
    audio_->Set("", false);  // an empty tag is ignored
    EXPECT_TRUE(audio_->Get(""));
    EXPECT_TRUE(changes_.empty());
}

TEST_F(AudioManagerTest, NarrationAndTipsAreNeverOnTogether) {
    Record();
    // Right after a load "narration" reads on without a stored state: nothing happens.
    audio_->Set("narration", true);
    EXPECT_TRUE(changes_.empty());
    EXPECT_TRUE(Saved("narration").IsNull());

    audio_->Set("narration", false);
    audio_->Set("tips", true);
    changes_.clear();
    audio_->Set("narration", true);
    EXPECT_EQ(changes_, (std::vector<std::string>{"narration=on", "tips=off"}));
    changes_.clear();
    audio_->Set("tips", true);
    EXPECT_EQ(changes_, (std::vector<std::string>{"tips=on", "narration=off"}));
    EXPECT_EQ(Saved("narration"), Value(false));
    EXPECT_EQ(Saved("tips"), Value(true));

    // Only the exact tags are coupled.
    changes_.clear();
    audio_->Set("Narration", true);
    EXPECT_EQ(changes_, (std::vector<std::string>{"Narration=on"}));
    EXPECT_TRUE(audio_->Get("tips"));
}

TEST_F(AudioManagerTest, SameStateRaisesAndWritesNothing) {
    audio_->Set("music", false);
    player_->settings->Set("audio-manager-tag-music", Value("untouched"));
    Record();
    audio_->Set("music", false);
    audio_->Set("MUSIC", false);
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(Saved("music"), Value("untouched"));
}

// Tags start on at every book load; what was switched stays written in the player's settings
// store, which a later load reads back from its file.
TEST_F(AudioManagerTest, SavedValuesOutliveALoadButTagsStartOn) {
    audio_->Set("music", false);
    audio_->Set("narration", false);
    Record();
    player_->UnloadSettings();
    EXPECT_FALSE(player_->settings);

    player_->LoadSettings(nullptr);  // the next load: the same store, read from disk
    ASSERT_TRUE(player_->settings);
    EXPECT_EQ(Saved("music"), Value(false));
    EXPECT_EQ(Saved("narration"), Value(false));
    audio_->Initialize();
    EXPECT_TRUE(audio_->Get("music"));
    EXPECT_TRUE(audio_->Get("narration"));
    // Subscribers of the previous book were dropped.
    audio_->Set("music", false);
    EXPECT_TRUE(changes_.empty());
    // The player turns tips off at every load; that is saved too.
    audio_->Set("tips", false);
    EXPECT_EQ(Saved("tips"), Value(false));
}

TEST_F(AudioManagerTest, VolumesByCategory) {
    int raised = 0;
    audio_->onAudioVolumeChange.Add([&] { ++raised; });
    audio_->SetMusicVolume(0.25f);
    audio_->SetSoundFXVolume(0.5f);
    EXPECT_EQ(raised, 2);
    audio_->SetSoundFXVolume(0.5f);  // the same value: nothing
    audio_->SetMusicVolume(0.25f);
    EXPECT_EQ(raised, 2);

    struct Case {
        const char* tag;
        float volume;
    };
    for (const Case& c : {Case{"music", 0.25f}, Case{"Music", 0.5f}, Case{" music", 0.5f}, Case{"narration", 0.5f},
                          Case{"SoundFX", 0.5f}, Case{"", 0.5f}})
        EXPECT_FLOAT_EQ(audio_->VolumeByTag(c.tag), c.volume) << '"' << c.tag << '"';
}

TEST_F(AudioManagerTest, VolumesComeFromTheStoreBinding) {
    auto* binding = playerObject_->AddComponent<PlayerStoreBinding>();
    binding->player = player_;
    player_->setup.playerStoreBinding = binding;
    binding->soundFxVolume = 0.3f;
    binding->musicVolume = 0.6f;
    audio_->Initialize();
    EXPECT_FLOAT_EQ(audio_->soundfxVolume, 0.3f);
    EXPECT_FLOAT_EQ(audio_->musicVolume, 0.6f);
    binding->SetMusicVolume(0.9f);
    EXPECT_FLOAT_EQ(audio_->MusicVolume(), 0.9f);
}

TEST_F(AudioManagerTest, SoundShotPlaysOnceThenCompletesAndGoes) {
    audio_->SetSoundFXVolume(0.5f);
    int completed = 0;
    Engine::AudioSource* source = audio_->PlaySoundShot(Clip(0.1f), 0.8f, [&] { ++completed; });
    ASSERT_TRUE(source);
    Engine::Ref<Engine::AudioSource> ref(source);
    EXPECT_FLOAT_EQ(source->volume(), 0.4f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->gameObject(), playerObject_);
    Step(3);  // 0.05 s
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(ref);
    Step(5);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(ref);
    Step(30);
    EXPECT_EQ(completed, 1);

    EXPECT_EQ(audio_->PlaySoundShot(nullptr, 1.0f, [&] { ++completed; }), nullptr);
    Step(10);
    EXPECT_EQ(completed, 1);
}

TEST_F(AudioManagerTest, RemoveAllSilencesSoundShotsWithoutCompleting) {
    int completed = 0;
    Engine::Ref<Engine::AudioSource> shot(audio_->PlaySoundShot(Clip(0.2f), 1.0f, [&] { ++completed; }));
    // Another part's sound on the same object goes too.
    auto* click = playerObject_->AddComponent<Engine::AudioSource>();
    click->SetClip(Clip(1.0f));
    click->Play();
    Engine::Ref<Engine::AudioSource> clickRef(click);
    Step(2);
    audio_->RemoveAll();
    EXPECT_FALSE(shot->clip());
    EXPECT_FALSE(shot->isPlaying());
    Step(1);
    EXPECT_FALSE(shot);
    EXPECT_FALSE(clickRef);
    Step(30);
    EXPECT_EQ(completed, 0);
}

}  // namespace
