/*
 * Assembles a player by hand around an in-memory audio back end, then lets a test write clips,
 * build a book from nested tables, show a scene and advance time frame by frame. Clips has to come
 * before Show, because Show loads a scene's sounds from the folder that Clips opened; Step and
 * StepUntil then drive the clock. The project pointer set by Build is shared state that the
 * lookups read. The second fixture layers action graphs on top: relations in the tables lead an
 * action's exits to probes, which write into a journal that Take drains.
 */
#pragma once
// Set-up shared by the narration tests (audio and karaoke components and actions): an App on
// the manual clock, sounds mixed into memory, folders under a fresh temporary directory, a
// player with its asset manager, audio manager, material pool and render-order manager, and
// a book folder of generated WAV clips that the scenes built from tables load their sounds from.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "foundation/formats/BOR.h"
#include "foundation/formats/Value.h"
#include "foundation/tween/Tween.h"
#include "player/assets/AssetsManager.h"
#include "player/audio/AudioManager.h"
#include "player/assets/MaterialPool.h"
#include "player/tree/Node.h"
#include "player/Player.h"
#include "player/tree/Project.h"
#include "player/RenderOrderManager.h"
#include "player/tree/Scene.h"
#include "player/actions/ActionTypes.h"
#include "tests/player/PlayerTestAccess.h"

namespace narration {

using ZozuVeradi::Node;
using ZozuVeradi::Player;
using ZozuVeradi::Project;
using ZozuVeradi::Scene;

// The clips' sample rate: the memory mixer's own, so that positions advance exactly.
constexpr int kRate = 48000;

// A table from alternating keys and values.
inline Value Table(std::initializer_list<Value> keysAndValues) { return Value::Map(keysAndValues); }

// Mono 16-bit PCM WAV bytes of a quiet tone.
inline std::vector<uint8_t> WavBytes(float seconds) {
    // Rounding keeps a product just under a whole number from losing a frame. For example 0.5 s
    // gives 24000 frames, 48000 data bytes and, with the 44-byte header, 48044 bytes in all.
    const uint32_t frames = static_cast<uint32_t>(std::lround(seconds * kRate));
    const uint32_t dataBytes = frames * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto put32 = [&out](uint32_t v) {
        // Low byte first, as RIFF wants, whatever the host's byte order: 48000 (0xBB80) goes out
        // as 80 BB 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&out](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&out](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    // The RIFF size leaves out the tag and the size field themselves, so of the 44 header bytes
    // only 36 count.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(kRate);
    // Bytes per second, followed by bytes per frame and bits per sample. The three must agree with
    // each other: 48000 frames x 2 bytes = 96000.
    put32(kRate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(dataBytes);
    // The peak is 1000 out of 32767, and 0.05 radians a sample is about 382 Hz. The cast goes
    // through int16_t because turning a negative double straight into an unsigned type is
    // undefined.
    for (uint32_t i = 0; i < frames; ++i)
        put16(static_cast<uint16_t>(static_cast<int16_t>(1000.0 * std::sin(i * 0.05))));
    return out;
}

// gtest makes a new fixture object for each test, so the members start afresh. The folder root,
// the action types and the audio system are reached through static calls instead, so SetUp has to
// set them again each time.
class NarrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/narration-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // The folders are redirected before the app and the managers exist, so that whatever they
        // look up while starting already lies under the temporary directory.
        Engine::Folders::UseRoot(root_);
        ZozuVeradi::Actions::ActionTypes::RegisterAll();
        app = std::make_unique<Engine::App>();
        Engine::AudioSystem::Open(Engine::AudioSystem::Backend::Memory);
        playerObject = Engine::GameObject::Create("player");
        player = playerObject->AddComponent<Player>();
        // The player is a component too and carries the same back link as the managers below, so
        // it points at itself.
        player->player = player;
        assets = playerObject->AddComponent<ZozuVeradi::AssetsManager>();
        assets->player = player;
        ZozuVeradi::PlayerTestAccess::SetAssetsManager(*player, assets);
        audio = playerObject->AddComponent<ZozuVeradi::AudioManager>();
        audio->player = player;
        ZozuVeradi::PlayerTestAccess::SetAudioManager(*player, audio);
        // Comes after the memory back end is open and the manager is linked with the player in
        // both directions.
        audio->Initialize();
        pool = playerObject->AddComponent<ZozuVeradi::MaterialPool>();
        player->setup.materialPool = pool;
        renderOrder = playerObject->AddComponent<ZozuVeradi::RenderOrderManager>();
        ZozuVeradi::PlayerTestAccess::SetRenderOrderManager(*player, renderOrder);
        mixer = Engine::AudioMixer::Create("book");
        player->setup.sceneAudioGroup = mixer->AddGroup("Scene");
        player->setup.popupAudioGroup = mixer->AddGroup("Popup");
    }

    void TearDown() override {
        // The app goes first, while its folders still exist; only then is the root reset and the
        // directory deleted.
        app.reset();
        Engine::Folders::Reset();
        std::filesystem::remove_all(root_);
    }

    // Writes the book folder: one WAV per clip (key -> seconds), and opens its index.
    void Clips(const std::map<std::string, float>& clips) {
        // The index is written after the WAV files it names, and lists them in key order because
        // the map is sorted. Initialize answers through callbacks, so the app is stepped until one
        // of them has fired.
        const std::string dir = root_ + "/book";
        Engine::Files::CreateDirectories(dir);
        Value files = Value::NewList();
        for (const auto& [key, seconds] : clips) {
            files.AsList()->push_back(Value(key + ".wav"));
            Engine::Files::WriteAtomic(dir + "/" + key + ".wav", WavBytes(seconds));
        }
        Engine::Files::WriteAtomic(dir + "/out.data",
                                   BOR::Encode(Value::Map({"converter_version", 2, "files", files})));
        bool done = false, failed = false;
        assets->Initialize(dir, [&](const MapPtr&) { done = true; }, [&] { failed = true; });
        // Failure also ends the wait, so a bad folder is reported at once by the next assertion
        // and not after all 120 frames. A failed ASSERT returns only from this helper, not from
        // the test that called it.
        ASSERT_TRUE(StepUntil([&] { return done || failed; }, 120));
        ASSERT_TRUE(done);
    }

    // Makes the project a child of the player and registers it there, so that both the player and
    // the lookups below find it. The scene tables are used in the order given.
    Project* Build(std::initializer_list<Value> scenes) {
        Value book = Value::Map({"uuid", "book-1", "scenes", Value::List(scenes)});
        project = player->CreateChild<Project>(book.AsMap());
        ZozuVeradi::PlayerTestAccess::SetProject(*player, project);
        return project;
    }

    // Shows a scene the way the player does and waits for its sounds.
    void Show(Scene* scene) {
        // The scene is reset, activated and made current before its load starts. The load gets 240
        // frames, four seconds of app time, to call back.
        scene->PreparePlaying();
        scene->gameObject()->SetActive(true);
        player->SetCurrentScene(scene);
        bool done = false;
        assets->Load(scene, [&] { done = true; });
        ASSERT_TRUE(StepUntil([&] { return done; }, 240));
    }

    // Null before Build has run, so a test can assert on the result.
    Node* NodeOf(int id) const { return project ? project->GetNode(id) : nullptr; }
    Scene* SceneOf(int id) const { return project ? project->GetScene(id) : nullptr; }

    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) app->Step(dt);
    }
    // The condition is tested before each step, so one that already holds costs no frame, and once
    // more after the last step, so a change made by that step still counts. The default limit is
    // 600 frames, ten seconds of app time.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            app->Step(dt);
        }
        return done();
    }

    std::string root_;
    std::unique_ptr<Engine::App> app;
    Engine::LogCapture log;
    std::shared_ptr<Engine::AudioMixer> mixer;
    // This and the pointers below are borrowed: the fixture never deletes them, and they must not
    // be used once TearDown has reset the app.
    Engine::GameObject* playerObject = nullptr;
    Player* player = nullptr;
    ZozuVeradi::AssetsManager* assets = nullptr;
    ZozuVeradi::AudioManager* audio = nullptr;
    ZozuVeradi::MaterialPool* pool = nullptr;
    ZozuVeradi::RenderOrderManager* renderOrder = nullptr;
    Project* project = nullptr;
};

// Book tables.
inline Value NodeTable(int id, const Value& components, std::initializer_list<Value> extra = {}) {
    Value m = Value::Map({"id", id, "components", components});
    const ValueList items(extra);
    // Goes by pairs; a last key without a value is dropped, so {"a", 1, "b"} sets only "a".
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) m.AsMap()->Set(items[i], items[i + 1]);
    return m;
}

inline Value SceneTable(int id, const std::string& type, std::initializer_list<Value> nodes,
                        std::initializer_list<Value> actions = {}) {
    return Value::Map({"id", id, "type", type, "nodes", Value::List(nodes), "actions", Value::List(actions)});
}

}  // namespace narration

#include "player/tree/ActionFactory.h"
#include "tests/player/BookTreeFixture.h"

namespace narration {

// Adds action graphs: probe actions (type "Transform") that write their entry points into a
// journal, and builders for action tables.
class NarrationActionTest : public NarrationTest {
protected:
    // The probe is registered after the base set-up has filled the action types. The probe's
    // journal pointer and pass-through flag are static, so both are set here and do not carry over
    // from an earlier test.
    void SetUp() override {
        NarrationTest::SetUp();
        ASSERT_TRUE(ZozuVeradi::ActionFactory::RegisterClass<booktree::ProbeAction>("Transform"));
        booktree::ProbeAction::journal = &journal;
        booktree::ProbeAction::passThrough = false;
    }
    // Undoes the static changes: the pointer would otherwise outlive the journal it points to, and
    // a second RegisterAll fills the table again after "Transform" has been taken out.
    void TearDown() override {
        booktree::ProbeAction::journal = nullptr;
        ZozuVeradi::ActionFactory::Unregister("Transform");
        ZozuVeradi::Actions::ActionTypes::RegisterAll();
        NarrationTest::TearDown();
    }

    // Describes one link: leaving by `out` enters action `target` at `in`. Mind the order of the
    // arguments, with the target's entry before this action's own exit.
    static Value Rel(int target, const char* in, const char* out) {
        return Value::Map({"action", target, "in", in, "out", out});
    }
    static Value Action(const char* type, int id, std::initializer_list<Value> relations = {},
                        std::initializer_list<Value> extra = {}) {
        Value a = Value::Map({"type", type, "id", id, "relations", Value::List(relations)});
        const ValueList items(extra);
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) a.AsMap()->Set(items[i], items[i + 1]);
        return a;
    }
    static Value Probe(int id) { return Action("Transform", id); }
    // An action whose exits start probes: "Start" -> 2, "Complete" -> 3, "Stop" -> 4.
    static Value WithExits(const char* type, int id, std::initializer_list<Value> extra = {}) {
        // Ids 2, 3 and 4 are taken by the probes, which the scene must also contain, so the action
        // under test needs another id.
        Value a = Action(type, id, {Rel(2, "Start", "Start"), Rel(3, "Start", "Complete"), Rel(4, "Start", "Stop")});
        const ValueList items(extra);
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) a.AsMap()->Set(items[i], items[i + 1]);
        return a;
    }

    // Null when the action is of another class. Build must have run, since the project is used
    // without a check; the result is borrowed.
    template <class T>
    T* Get(int id) const {
        return dynamic_cast<T*>(project->GetAction(id).get());
    }

    // The probes' journal since the last call, then cleared.
    std::vector<std::string> Take() {
        // A moved-from vector has no promised content, so it is cleared explicitly. The journal
        // object itself stays in place, which keeps the probes' pointer to it valid.
        std::vector<std::string> out = std::move(journal);
        journal.clear();
        return out;
    }

    // Must stay at one address during a test, because ProbeAction holds a plain pointer to it.
    std::vector<std::string> journal;
};

}  // namespace narration
