#include <gtest/gtest.h>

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
struct IThing {
    virtual ~IThing() = default;
    virtual int Thing() const = 0;
};
class ThingBehaviour : public Behaviour, public IThing {
public:
    int Thing() const override { return 5; }
};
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
    root->AddComponent<Marker>(1);
    Marker* m2 = leaf->AddComponent<Marker>(2);
    leaf->AddComponent<SpecialMarker>();

    EXPECT_EQ(root->GetComponent<Marker>()->value, 1);
    EXPECT_EQ(leaf->GetComponents<Marker>().size(), 2u);  // derived classes count
    EXPECT_EQ(mid->GetComponentInChildren<Marker>(), m2);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 3u);
    EXPECT_EQ(leaf->GetComponentInParent<Marker>(), m2);
    EXPECT_EQ(mid->GetComponentInParent<Marker>()->value, 1);
    EXPECT_EQ(m2->GetComponentInParent<SpecialMarker>(), leaf->GetComponent<SpecialMarker>());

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
    Ref<IThing> asInterface(t);
    Ref<Behaviour> asBase(t);
    Ref<ThingBehaviour> back = asBase.As<ThingBehaviour>();
    EXPECT_EQ(asInterface->Thing(), 5);
    EXPECT_EQ(back.Get(), t);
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
    EXPECT_FALSE(never.WasDestroyed());
}

TEST(Object, LayerTagAndNames) {
    App app;
    LogCapture cap;
    GameObject* go = GameObject::Create("go");
    go->SetLayer(31);
    go->SetLayer(32);
    EXPECT_EQ(go->layer(), 31);
    EXPECT_EQ(cap.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(go->CompareTag("Untagged"));
    go->SetTag("Player");
    Marker* m = go->AddComponent<Marker>();
    EXPECT_EQ(m->tag(), "Player");
    EXPECT_EQ(GameObject::FindWithTag("Player"), go);
    m->SetName("renamed");
    EXPECT_EQ(go->name(), "renamed");
    EXPECT_NE(m->GetInstanceID(), go->GetInstanceID());
    EXPECT_NE(m->TypeName().find("Marker"), std::string::npos);
}

TEST(Object, CustomTransformSubclass) {
    App app;
    GameObject* go = GameObject::Create<MyTransform>("custom");
    auto* t = dynamic_cast<MyTransform*>(go->transform());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(go->GetComponent<MyTransform>(), t);
    GameObject* p = GameObject::Create("p");
    t->SetParent(p->transform());
    EXPECT_EQ(t->parentChanges, 1);
    GameObject* copy = Instantiate(go);
    EXPECT_NE(dynamic_cast<MyTransform*>(copy->transform()), nullptr);
}

TEST(Object, DontDestroyOnLoadNeedsARoot) {
    App app;
    LogCapture cap;
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", root->transform());
    DontDestroyOnLoad(child);
    EXPECT_TRUE(cap.Contains("only works for root objects", LogLevel::Warning));
    DontDestroyOnLoad(root->transform());
    EXPECT_EQ(child->scene().name(), "DontDestroyOnLoad");
}

TEST(Object, ObjectsStayInTheWorldThatMadeThem) {
    // Without an App, objects go to the fallback world.
    GameObject* loose = GameObject::Create("loose");
    World* fallback = &loose->world();
    {
        App app;
        EXPECT_NE(&World::Current(), fallback);
        GameObject* inApp = GameObject::Create("inApp");
        LogCapture cap;
        loose->transform()->SetParent(inApp->transform());
        EXPECT_EQ(loose->transform()->parent(), nullptr);
        EXPECT_TRUE(cap.Contains("another world", LogLevel::Error));
        EXPECT_EQ(GameObject::Find("loose"), nullptr);  // look-ups search the current world
    }
    EXPECT_EQ(&World::Current(), fallback);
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
        const std::size_t base = app.world().objectCount();
        std::vector<Ref<GameObject>> roots;
        std::vector<Ref<GameObject>> kids;
        for (int i = 0; i < 5; ++i) {
            GameObject* r = GameObject::Create("r" + std::to_string(i));
            roots.emplace_back(r);
            kids.emplace_back(GameObject::Create("k" + std::to_string(i), r->transform()));
        }
        ASSERT_EQ(app.world().objectCount(), base + 10);
        std::vector<bool> gone(5, false);
        for (int i : c.order) {
            GameObject* doomed = roots[static_cast<std::size_t>(i)].Get();
            ASSERT_NE(doomed, nullptr);
            DestroyImmediate(doomed);
            gone[static_cast<std::size_t>(i)] = true;
            std::size_t left = 0;
            for (std::size_t j = 0; j < 5; ++j) {
                EXPECT_EQ(roots[j].Get() == nullptr, gone[j]) << j;
                EXPECT_EQ(kids[j].Get() == nullptr, gone[j]) << j;
                if (!gone[j]) {
                    ++left;
                    EXPECT_EQ(kids[j]->transform()->parent(), roots[j]->transform());
                }
            }
            EXPECT_EQ(app.world().objectCount(), base + 2 * left);
        }
    }
}
