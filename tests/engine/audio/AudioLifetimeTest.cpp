#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "tests/engine/audio/AudioTestSupport.h"

// Clips and sources that outlive the audio system of their App. What these catch is a use
// after free or an OpenAL object freed twice, so they mean most under the address sanitizer
// (the asan preset).

using namespace Engine;

namespace {

std::shared_ptr<AudioClip> Tone(bool stream) {
    const int rate = 48000;
    auto clip = AudioClip::Create("tone", rate / 2, 1, rate, stream, [](std::span<float> d) {
        for (float& v : d) v = 0.25f;
    });
    return clip;
}

// Plays `clip` on a new object of the current App and mixes a frame of it.
AudioSource* PlayOnce(App& app, const std::shared_ptr<AudioClip>& clip) {
    auto* source = GameObject::Create("speaker")->AddComponent<AudioSource>();
    source->SetClip(clip);
    source->Play();
    app.Step(0.02f);
    return source;
}

struct Survivors {
    std::vector<std::shared_ptr<AudioClip>> clips;
    std::vector<std::unique_ptr<AudioSource>> sources;
};

TEST(AudioLifetime, ClipsAndSourcesThatOutliveTheAppFreeNothingOfIt) {
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "streamed" : "whole");
        auto clip = Tone(stream);
        std::unique_ptr<AudioSource> loose;
        {
            App app;
            AudioTest::MemoryDevice device;
            AudioSource* source = PlayOnce(app, clip);
            EXPECT_TRUE(source->isPlaying());
            EXPECT_EQ(clip->hasBuffer(), !stream);
            // A source on no object is listed by the system like any other.
            loose = std::make_unique<AudioSource>();
            EXPECT_EQ(device.system().sourceCount(), 2u);
        }
        EXPECT_FALSE(clip->hasBuffer());
        loose.reset();
        clip.reset();
    }
}

TEST(AudioLifetime, ClipsAndSourcesAliveAtExitFreeNothingOfTheGoneApps) {
    // Destroyed with the other statics when the process ends, long after every App.
    static Survivors survivors;
    for (int i = 0; i < 2; ++i) {
        App app;
        AudioTest::MemoryDevice device;
        auto clip = Tone(false);
        PlayOnce(app, clip);
        survivors.clips.push_back(clip);
        survivors.sources.push_back(std::make_unique<AudioSource>());
    }
    EXPECT_FALSE(survivors.clips.front()->hasBuffer());
}

TEST(AudioLifetime, ClipReuploadsAfterTheDeviceIsReopened) {
    App app;
    AudioTest::MemoryDevice device;
    auto clip = Tone(false);
    PlayOnce(app, clip);
    ASSERT_TRUE(clip->hasBuffer());
    AudioSystem::Open(AudioSystem::Backend::Memory).SetCapture(true);
    EXPECT_FALSE(clip->hasBuffer());
    AudioSource* again = PlayOnce(app, clip);
    EXPECT_TRUE(clip->hasBuffer());
    EXPECT_TRUE(again->isPlaying());
    EXPECT_GT(AudioTest::Rms(device.Take()), 0.1);
}

TEST(AudioLifetime, EachAppHasItsOwnAudioSystem) {
    AudioSystem* first = nullptr;
    {
        App app;
        first = &AudioSystem::Get();
        GameObject::Create("speaker")->AddComponent<AudioSource>();
        EXPECT_EQ(first->sourceCount(), 1u);
    }
    App next;
    EXPECT_FALSE(AudioSystem::isOpen());
    EXPECT_EQ(AudioSystem::Get().sourceCount(), 0u);
}

}  // namespace
