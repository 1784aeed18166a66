/*
 * Checks two helpers that act on a behaviour's game object: PlaySound, which picks or adds an
 * AudioSource for a clip, and CreateInstance, which clones a component's object under the host.
 * The fixture gives each test a fresh app, audio device and host object. Sounds end only as the
 * app is stepped, so the clip lengths and step counts together decide which sources are idle at
 * each call.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "foundation/extensions/BehaviourExtensions.h"
#include "tests/engine/audio/AudioTestSupport.h"

using namespace Engine;

namespace {

class Host : public Behaviour {
public:
    ENGINE_CLONEABLE(Host)
};

// Its one field lets a test see that a clone carries the component's state and not just its type.
class Marker : public Behaviour {
public:
    ENGINE_CLONEABLE(Marker)
    int value = 0;
};

// The length is given in samples at 48 kHz mono, so 0.2 s becomes 9600 samples.
std::shared_ptr<AudioClip> Silence(float seconds) {
    return AudioClip::Create("quiet", static_cast<int>(seconds * 48000), 1, 48000, false);
}

class BehaviourExtensionsTest : public ::testing::Test {
protected:
    App app;
    AudioTest::MemoryDevice device;
    // Members are initialised in the order they are declared, so go must stay above host, which is
    // added to it.
    GameObject* go = GameObject::Create("host");
    Host* host = go->AddComponent<Host>();
};

TEST_F(BehaviourExtensionsTest, PlaySoundWithoutAClipDoesNothing) {
    EXPECT_EQ(BehaviourExtensions::PlaySound(host, nullptr, 1.0f), nullptr);
    // The null clip has to be caught before a source is added, or the object would keep a useless
    // one.
    EXPECT_TRUE(go->GetComponents<AudioSource>().empty());
}

TEST_F(BehaviourExtensionsTest, PlaySoundReusesIdleSourcesAndAddsOneWhenAllPlay) {
    auto* existing = go->AddComponent<AudioSource>();
    auto shortClip = Silence(0.2f);
    auto longClip = Silence(1.0f);

    // The source added by hand is idle, so it is taken and given the clip and volume instead of a
    // new one being made.
    AudioSource* first = BehaviourExtensions::PlaySound(host, longClip, 0.7f);
    EXPECT_EQ(first, existing);
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(first->clip(), longClip);
    EXPECT_FLOAT_EQ(first->volume(), 0.7f);

    // The only source is busy for a full second, so this call has to add another.
    AudioSource* second = BehaviourExtensions::PlaySound(host, shortClip, 0.4f);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->playOnAwake());
    EXPECT_TRUE(second->isPlaying());
    EXPECT_EQ(go->GetComponents<AudioSource>().size(), 2u);

    // Once the short sound is over its source is taken again; the first still plays.
    for (int i = 0; i < 30; ++i) app.Step(0.01f);
    // 30 steps of 0.01 s make 0.3 s: past the 0.2 s clip but well inside the 1 s clip.
    EXPECT_FALSE(second->isPlaying());
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(BehaviourExtensions::PlaySound(host, shortClip, 1.0f), second);
    EXPECT_EQ(go->GetComponents<AudioSource>().size(), 2u);

    // Both busy: a third source appears.
    AudioSource* third = BehaviourExtensions::PlaySound(host, shortClip, 1.0f);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(go->GetComponents<AudioSource>().size(), 3u);

    // When all are done, the first in order is used.
    for (int i = 0; i < 110; ++i) app.Step(0.01f);
    // Another 1.1 s has passed, so even the 1 s clip is over. With three idle sources the choice
    // falls on the earliest component, not the one used last.
    EXPECT_EQ(BehaviourExtensions::PlaySound(host, shortClip, 1.0f), first);
}

TEST_F(BehaviourExtensionsTest, PlaySoundOnAnObjectWithoutSourcesAddsOne) {
    AudioSource* s = BehaviourExtensions::PlaySound(host, Silence(0.1f), 0.5f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->gameObject(), go);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FALSE(s->playOnAwake());
}

TEST_F(BehaviourExtensionsTest, CreateInstancePlacesTheCopyAtTheParentsOrigin) {
    // Host and template get different, non-default placements, so anything carried over from the
    // template would show in the copy.
    go->transform()->SetPosition(Vector3(1.0f, 2.0f, 3.0f));
    go->transform()->SetLocalEulerAngles(Vector3(0.0f, 90.0f, 0.0f));
    go->transform()->SetLocalScale(Vector3(2.0f, 2.0f, 2.0f));

    GameObject* templ = GameObject::Create("template");
    templ->transform()->SetPosition(Vector3(5.0f, 6.0f, 7.0f));
    templ->transform()->SetLocalEulerAngles(Vector3(10.0f, 20.0f, 30.0f));
    templ->transform()->SetLocalScale(Vector3(3.0f, 4.0f, 5.0f));
    GameObject* child = GameObject::Create("child", templ->transform());
    auto* marker = templ->AddComponent<Marker>();
    marker->value = 42;

    Marker* copy = BehaviourExtensions::CreateInstance(host, static_cast<const Marker*>(marker));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, marker);
    EXPECT_EQ(copy->value, 42);
    Transform* t = copy->transform();
    EXPECT_EQ(t->parent(), go->transform());
    // The copy's local placement is reset, not its world placement. It therefore takes over the
    // host's position (1, 2, 3) and scale 2, and the template's scale of (3, 4, 5) is dropped.
    EXPECT_EQ(t->localPosition(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(t->localScale(), Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(t->localEulerAngles(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(t->position(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(t->lossyScale(), Vector3(2.0f, 2.0f, 2.0f));
    // The component's whole object is cloned, children included.
    EXPECT_EQ(t->childCount(), 1);
    EXPECT_EQ(t->GetChild(0)->name(), child->name());

    // The template keeps its own placement.
    EXPECT_EQ(templ->transform()->position(), Vector3(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(templ->transform()->localScale(), Vector3(3.0f, 4.0f, 5.0f));

    // The type is spelled out because it cannot be deduced from nullptr.
    EXPECT_EQ(BehaviourExtensions::CreateInstance<Marker>(host, nullptr), nullptr);
}

}  // namespace
