/*
 * Checks the life of engine objects from creation to destruction: look-ups through the hierarchy,
 * Refs that turn null, the world and scene an object belongs to, callbacks during changes, and
 * reuse of memory. Most tests make an App first, which gives them a world of their own, then build
 * GameObjects in it and destroy them. DestroyImmediate takes effect at once, Destroy only in the
 * next Step. Refs and tokens are the means of asking about an object that may be gone, since a raw
 * pointer to it must not be used any more.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Core.h"

using namespace Engine;

namespace {
class Marker : public Behaviour {
public:
    ENGINE_CLONEABLE(Marker)
    explicit Marker(int v = 0) : value(v) {}
    int value;
};
class SpecialMarker : public Marker {
public:
    ENGINE_CLONEABLE(SpecialMarker)
};
// Not derived from the engine's Object, so a Ref to it can be made only by way of a class that is
// both.
struct IThing {
    virtual ~IThing() = default;
    virtual int Thing() const = 0;
};
class ThingBehaviour : public Behaviour, public IThing {
public:
    int Thing() const override { return 5; }
};
// Counts the parent callback so that a test can tell one call from none or two.
class MyTransform : public Transform {
public:
    ENGINE_CLONEABLE(MyTransform)
    int parentChanges = 0;
    void OnTransformParentChanged() override { ++parentChanges; }
};
}  // namespace

TEST(Object, LookupsInHierarchy) {
    App app;
    GameObject* root = GameObject::Create("root");
    GameObject* mid = GameObject::Create("mid", root->transform());
    GameObject* leaf = GameObject::Create("leaf", mid->transform());
    // The values 1 and 2 tell the two plain markers apart when a look-up returns one of them.
    root->AddComponent<Marker>(1);
    Marker* m2 = leaf->AddComponent<Marker>(2);
    leaf->AddComponent<SpecialMarker>();

    EXPECT_EQ(root->GetComponent<Marker>()->value, 1);
    EXPECT_EQ(leaf->GetComponents<Marker>().size(), 2u);  // derived classes count
    EXPECT_EQ(mid->GetComponentInChildren<Marker>(), m2);
    // One on the root and two on the leaf, the object itself being part of the search.
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 3u);
    // The search upwards starts at the object itself, so the leaf finds its own marker before the
    // root's.
    EXPECT_EQ(leaf->GetComponentInParent<Marker>(), m2);
    // The middle object has no marker and the search goes on up to the root, whose value is 1.
    EXPECT_EQ(mid->GetComponentInParent<Marker>()->value, 1);
    EXPECT_EQ(m2->GetComponentInParent<SpecialMarker>(), leaf->GetComponent<SpecialMarker>());

    // Switching off the middle object hides the leaf below it too, so only the root's marker is
    // left to a search that does not ask for inactive ones.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 3u);
    EXPECT_EQ(mid->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(mid->GetComponentInChildren<Marker>(true), m2);
    EXPECT_EQ(FindObjectsOfType<Marker>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<Marker>(true).size(), 3u);
    EXPECT_EQ(FindObjectOfType<SpecialMarker>(), nullptr);
    EXPECT_NE(FindObjectOfType<SpecialMarker>(true), nullptr);
    EXPECT_EQ(GameObject::Find("leaf"), nullptr);  // inactive
    mid->SetActive(true);
    EXPECT_EQ(GameObject::Find("leaf"), leaf);
    EXPECT_EQ(GameObject::Find("root/mid/leaf"), leaf);
    EXPECT_EQ(GameObject::Find("/root/mid"), mid);
    EXPECT_EQ(GameObject::Find("mid/leaf"), nullptr);  // paths start at a root
}

TEST(Object, RefsFollowTheObjectAndReadNullAfterwards) {
    App app;
    GameObject* go = GameObject::Create("go");
    ThingBehaviour* t = go->AddComponent<ThingBehaviour>();
    // With two base classes the IThing part can lie at another address than the Behaviour part,
    // yet the Ref has to read null once the whole object is destroyed.
    Ref<IThing> asInterface(t);
    Ref<Behaviour> asBase(t);
    Ref<ThingBehaviour> back = asBase.As<ThingBehaviour>();
    EXPECT_EQ(asInterface->Thing(), 5);
    EXPECT_EQ(back.Get(), t);
    // A cast to a type that the object is not gives an empty Ref and does not throw.
    EXPECT_FALSE(asBase.As<Marker>());
    Ref<GameObject> copy = go;
    EXPECT_TRUE(copy == go);
    Destroy(go);
    EXPECT_TRUE(asInterface);  // deferred
    app.Step(0.1f);
    EXPECT_FALSE(asInterface);
    EXPECT_FALSE(back);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_TRUE(copy == nullptr);
    Ref<Marker> never;
    // Both kinds of Ref read null, but only one that once had an object reports it as destroyed.
    EXPECT_FALSE(never.WasDestroyed());
}

TEST(Object, LayerTagAndNames) {
    App app;
    LogCapture cap;
    GameObject* go = GameObject::Create("go");
    go->SetLayer(31);
    // 31 is the highest layer accepted. 32 is refused with one error and the old value stays.
    go->SetLayer(32);
    EXPECT_EQ(go->layer(), 31);
    EXPECT_EQ(cap.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(go->CompareTag("Untagged"));
    go->SetTag("Player");
    Marker* m = go->AddComponent<Marker>();
    // Tag and name belong to the game object; a component reads and changes those of its owner,
    // while its instance ID is its own.
    EXPECT_EQ(m->tag(), "Player");
    EXPECT_EQ(GameObject::FindWithTag("Player"), go);
    m->SetName("renamed");
    EXPECT_EQ(go->name(), "renamed");
    EXPECT_NE(m->GetInstanceID(), go->GetInstanceID());
    EXPECT_NE(m->TypeName().find("Marker"), std::string::npos);
}

TEST(Object, CustomTransformSubclass) {
    App app;
    // The template argument picks the transform class, which is fixed when the object is made.
    GameObject* go = GameObject::Create<MyTransform>("custom");
    auto* t = dynamic_cast<MyTransform*>(go->transform());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(go->GetComponent<MyTransform>(), t);
    GameObject* p = GameObject::Create("p");
    t->SetParent(p->transform());
    EXPECT_EQ(t->parentChanges, 1);
    GameObject* copy = Instantiate(go);
    // The copy must have the same transform subclass, not a plain Transform.
    EXPECT_NE(dynamic_cast<MyTransform*>(copy->transform()), nullptr);
}

TEST(Object, DontDestroyOnLoadNeedsARoot) {
    App app;
    LogCapture cap;
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", root->transform());
    // A child is refused with a warning, because it would have to be torn from its parent.
    DontDestroyOnLoad(child);
    EXPECT_TRUE(cap.Contains("only works for root objects", LogLevel::Warning));
    // Any component stands for its object here, and the whole hierarchy moves, so the child
    // changes scene along with the root.
    DontDestroyOnLoad(root->transform());
    EXPECT_EQ(child->scene().name(), "DontDestroyOnLoad");
}

TEST(Object, ObjectsStayInTheWorldThatMadeThem) {
    // Without an App, objects go to the fallback world.
    GameObject* loose = GameObject::Create("loose");
    World* fallback = &loose->world();
    {
        App app;
        // A live App makes its own world the current one; when it ends, the fallback world is
        // current again, as checked after the block.
        EXPECT_NE(&World::Current(), fallback);
        GameObject* inApp = GameObject::Create("inApp");
        LogCapture cap;
        loose->transform()->SetParent(inApp->transform());
        // The refused call changes nothing: the object has no parent, as before.
        EXPECT_EQ(loose->transform()->parent(), nullptr);
        EXPECT_TRUE(cap.Contains("another world", LogLevel::Error));
        EXPECT_EQ(GameObject::Find("loose"), nullptr);  // look-ups search the current world
    }
    EXPECT_EQ(&World::Current(), fallback);
    // The object belongs to the fallback world and so outlived the App. It has to be destroyed by
    // hand.
    Ref<GameObject> ref = loose;
    DestroyImmediate(loose);
    EXPECT_FALSE(ref);
}

// Removal moves another object into the freed place; whichever object goes, the rest stay
// owned, alive, in place and counted.
TEST(Object, DestroyingInAnyOrderKeepsTheOthers) {
    struct Case {
        const char* name;
        std::vector<int> order;  // indexes into the roots made below
    };
    const Case cases[] = {
        {"first", {0}}, {"last", {4}}, {"middle", {2}}, {"all forwards", {0, 1, 2, 3, 4}},
        {"all backwards", {4, 3, 2, 1, 0}}, {"mixed", {1, 4, 0, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        // The world may hold objects of its own from the start, so the counts are taken relative
        // to this.
        const std::size_t base = app.world().objectCount();
        std::vector<Ref<GameObject>> roots;
        std::vector<Ref<GameObject>> kids;
        for (int i = 0; i < 5; ++i) {
            GameObject* r = GameObject::Create("r" + std::to_string(i));
            roots.emplace_back(r);
            kids.emplace_back(GameObject::Create("k" + std::to_string(i), r->transform()));
        }
        // Five roots with one child each.
        ASSERT_EQ(app.world().objectCount(), base + 10);
        std::vector<bool> gone(5, false);
        for (int i : c.order) {
            GameObject* doomed = roots[static_cast<std::size_t>(i)].Get();
            ASSERT_NE(doomed, nullptr);
            DestroyImmediate(doomed);
            gone[static_cast<std::size_t>(i)] = true;
            std::size_t left = 0;
            for (std::size_t j = 0; j < 5; ++j) {
                // Compares both ways: a destroyed root must read null, and one not yet destroyed
                // must not.
                EXPECT_EQ(roots[j].Get() == nullptr, gone[j]) << j;
                EXPECT_EQ(kids[j].Get() == nullptr, gone[j]) << j;
                if (!gone[j]) {
                    ++left;
                    // A survivor must still hang on its own root, which would fail if removal
                    // mixed up the entries.
                    EXPECT_EQ(kids[j]->transform()->parent(), roots[j]->transform());
                }
            }
            // Each root left brings its child. In the case "middle" only index 2 goes, so left is
            // 4 and the count is base + 8.
            EXPECT_EQ(app.world().objectCount(), base + 2 * left);
        }
    }
}

namespace {
// An engine-owned resource: neither a game object nor a component.
class Resource : public Object {
public:
    Resource() : Object("res") {}
};

// Logs its children-changed callbacks; `react` runs inside the callback.
class ChildWatcher : public Component {
public:
    // The log is borrowed and must live longer than the watcher.
    explicit ChildWatcher(std::string label, std::vector<std::string>* log) : label_(std::move(label)), log_(log) {}
    std::function<void()> react;
    void OnTransformChildrenChanged() override {
        log_->push_back(label_);
        if (react) react();
    }

private:
    std::string label_;
    std::vector<std::string>* log_;
};
}  // namespace

// Whenever a Ref is first made (before destruction, after it, or never) it agrees with
// IsAlive, and every copy reads null once the object is gone.
TEST(Object, RefsAgreeWithIsAliveWhenEverTheyAreMade) {
    App app;
    struct Case {
        const char* name;
        bool refBefore;
        bool refAfter;
    };
    const Case cases[] = {{"before", true, false}, {"after", false, true}, {"both", true, true}, {"never", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shared_ptr keeps the memory after DestroyImmediate has ended the object's life, so
        // IsAlive and token can still be called on it below.
        auto res = std::make_shared<Resource>();
        EXPECT_TRUE(res->IsAlive());
        Ref<Object> early;
        if (c.refBefore) {
            early = res.get();
            EXPECT_EQ(early.Get(), res.get());
            EXPECT_EQ(res->token().get(), early.token().get());  // one token, however often asked
        }
        DestroyImmediate(res.get());
        EXPECT_FALSE(res->IsAlive());
        if (c.refBefore) {
            EXPECT_EQ(early.Get(), nullptr);
            EXPECT_TRUE(early.WasDestroyed());
        }
        if (c.refAfter) {
            Ref<Object> late(res.get());
            EXPECT_EQ(late.Get(), nullptr);
            EXPECT_TRUE(late.WasDestroyed());
            // A token first made after destruction starts out empty, so a late Ref cannot bring
            // the object back.
            EXPECT_EQ(res->token()->object, nullptr);
        }
    }
}

// A Ref made from a token that outlives its object reads null; one whose object is dropped
// without Destroy too.
TEST(Object, TokenOutlivesItsObject) {
    Ref<Object> ref;
    detail::TokenPtr token;
    {
        auto res = std::make_shared<Resource>();
        ref = res.get();
        token = res->token();
        // The token points to the object without owning it; leaving the block drops the last
        // owner.
        EXPECT_EQ(token->object, res.get());
    }
    // The token is still held here, so it can be read, and the end of the object has cleared its
    // pointer.
    EXPECT_EQ(token->object, nullptr);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_TRUE(ref.WasDestroyed());
}

// Children-changed callbacks reach the parent's components in order; one destroyed by an
// earlier callback gets none, and neither does one added meanwhile (even where it takes
// the memory of the destroyed one).
TEST(Object, ChildrenChangedSkipsComponentsDestroyedOnTheWay) {
    App app;
    struct Case {
        const char* name;
        bool destroyB;
        bool addAnother;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"plain", false, false, {"A", "B", "C"}},
        {"destroy", true, false, {"A", "C"}},
        {"destroy and add", true, true, {"A", "C"}},
        {"add", false, true, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        GameObject* parent = GameObject::Create("parent");
        auto* a = parent->AddComponent<ChildWatcher>("A", &log);
        auto* b = parent->AddComponent<ChildWatcher>("B", &log);
        parent->AddComponent<ChildWatcher>("C", &log);
        // Runs inside A's callback, while the parent is still going through its components, so the
        // list changes under that walk.
        a->react = [&, b] {
            if (c.destroyB) DestroyImmediate(b);
            if (c.addAnother) parent->AddComponent<ChildWatcher>("D", &log);
            // One reaction is enough, and the second child must find plain watchers. The
            // assignment destroys the lambda that is running, so it has to stay the last
            // statement.
            a->react = nullptr;
        };
        // Making a child under the parent sets off the callbacks, with A first.
        GameObject::Create("child", parent->transform());
        EXPECT_EQ(log, c.want);
        log.clear();
        GameObject::Create("second", parent->transform());
        std::vector<std::string> again{"A"};
        if (!c.destroyB) again.push_back("B");
        again.push_back("C");
        // D missed the round in which it was added but takes part from the next one, after the
        // older components.
        if (c.addAnother) again.push_back("D");
        EXPECT_EQ(log, again);
        // The watchers point to this iteration's log, so they must go before it does.
        DestroyImmediate(parent);
    }
}

namespace {
class SelfDestroyer : public Behaviour {
public:
    // The counter lies outside the behaviour, so it can be read after the behaviour is gone.
    explicit SelfDestroyer(int* enables) : enables_(enables) {}
    void Awake() override { DestroyImmediate(this); }
    void OnEnable() override { ++*enables_; }

private:
    int* enables_;
};
}  // namespace

// A behaviour that destroys itself in Awake is not touched afterwards (no OnEnable), and
// the others of its object still get theirs.
TEST(Object, BehaviourDestroyedInAwakeGetsNoEnable) {
    App app;
    int enables = 0;
    GameObject* go = GameObject::Create("go");
    // On an inactive object Awake is held back, so both self-destroyers can be added and wait
    // there together.
    go->SetActive(false);
    go->AddComponent<SelfDestroyer>(&enables);
    go->AddComponent<SelfDestroyer>(&enables);
    Marker* after = go->AddComponent<Marker>();
    // The transform, two self-destroyers and the marker. Activation leaves the first and the last.
    EXPECT_EQ(go->componentCount(), 4u);
    go->SetActive(true);
    EXPECT_EQ(enables, 0);
    EXPECT_EQ(go->componentCount(), 2u);
    EXPECT_EQ(go->GetComponent<SelfDestroyer>(), nullptr);
    EXPECT_TRUE(after->isActiveAndEnabled());
}

namespace {
// Same size as a Transform, so its blocks come from the same place.
class SameSizeTransform : public Transform {
public:
    void OnTransformParentChanged() override { ++changes; }
    // Static, so it adds nothing to the size of the object; the static_assert in the test depends
    // on that.
    static inline int changes = 0;
};
// Larger than a Transform, so a block of Transform size would not hold it.
class BigTransform : public Transform {
public:
    double extra[16] = {};
};
// Needs a stricter alignment than ordinary classes, which a reused block has to respect as well.
class alignas(64) AlignedTransform : public Transform {
public:
    int marker = 7;
};
}  // namespace

// Many objects of every transform kind, made and destroyed in waves, keep their own state:
// no two share memory, and a freed block serves a later object intact.
TEST(Object, ManyObjectsKeepTheirOwnState) {
    static_assert(sizeof(SameSizeTransform) == sizeof(Transform));
    App app;
    // The later waves can be served from blocks that the earlier ones gave back.
    for (int wave = 0; wave < 3; ++wave) {
        SCOPED_TRACE(wave);
        std::vector<GameObject*> made;
        GameObject* root = GameObject::Create("root");
        for (int i = 0; i < 300; ++i) {
            GameObject* go = nullptr;
            // Cycles through the four kinds, 75 of each, so that blocks of different kinds are
            // made in turn.
            switch (i % 4) {
                case 0: go = GameObject::Create("t" + std::to_string(i), root->transform()); break;
                case 1: go = GameObject::Create<SameSizeTransform>("t" + std::to_string(i), root->transform()); break;
                case 2: go = GameObject::Create<BigTransform>("t" + std::to_string(i), root->transform()); break;
                default: go = GameObject::Create<AlignedTransform>("t" + std::to_string(i), root->transform()); break;
            }
            go->SetLayer(i % 32);
            go->transform()->SetLocalPosition({float(i), 0.0f, 0.0f});
            go->AddComponent<Marker>(i);
            made.push_back(go);
        }
        // Removes indexes 0, 3, 6 up to 297, which is 100 objects. As 3 and 4 share no factor,
        // each kind loses 25 of its 75.
        for (std::size_t i = 0; i < made.size(); i += 3) DestroyImmediate(made[i]);
        for (std::size_t i = 0; i < made.size(); ++i) {
            // The pointers at these indexes dangle, so they are skipped before anything is read
            // through them.
            if (i % 3 == 0) continue;
            GameObject* go = made[i];
            const int n = static_cast<int>(i);
            EXPECT_EQ(go->name(), "t" + std::to_string(n));
            EXPECT_EQ(go->layer(), n % 32);
            // Whole numbers up to 299 are exact in a float, so plain equality is enough.
            EXPECT_EQ(go->transform()->localPosition().x, float(n));
            EXPECT_EQ(go->transform()->gameObject(), go);
            EXPECT_EQ(go->GetComponent<Marker>()->value, n);
            if (auto* a = dynamic_cast<AlignedTransform*>(go->transform())) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 64, 0u);
                EXPECT_EQ(a->marker, 7);
            }
            if (auto* b = dynamic_cast<BigTransform*>(go->transform())) {
                // The last element of the array: it must be zero even where the block held another
                // object before.
                EXPECT_EQ(b->extra[15], 0.0);
            }
        }
        // 300 made less 100 destroyed. Destroying the root then takes the remaining children along
        // before the next wave.
        EXPECT_EQ(root->transform()->childCount(), 200);
        DestroyImmediate(root);
    }
}

// Tokens may be dropped on another thread than the one that made them (a resource released
// by a worker); both threads go on making and dropping them.
TEST(Object, TokensDroppedOnAnotherThread) {
    std::vector<std::shared_ptr<Resource>> made;
    std::vector<Ref<Object>> refs;
    for (int i = 0; i < 200; ++i) {
        made.push_back(std::make_shared<Resource>());
        refs.emplace_back(made.back().get());
    }
    // The objects go first and their Refs after them, so the tokens made on the main thread are
    // released here. The main thread waits in join, and the vectors are not used by both at once.
    std::thread worker([&] {
        made.clear();
        refs.clear();
        for (int i = 0; i < 100; ++i) {
            Resource r;
            Ref<Object> ref(&r);
            EXPECT_EQ(ref.Get(), &r);
        }
    });
    worker.join();
    // Makes and drops tokens on the main thread again, after the worker has done so.
    for (int i = 0; i < 200; ++i) {
        auto r = std::make_shared<Resource>();
        Ref<Object> ref(r.get());
        EXPECT_EQ(ref.Get(), r.get());
        r.reset();
        EXPECT_EQ(ref.Get(), nullptr);
    }
}
