/*
 * Copies GameObject hierarchies with Instantiate and compares each copy with its template: names,
 * placement, activity, component values and references. Holder carries one reference into the
 * copied hierarchy and one out of it, to show that the first is redirected and the second kept.
 * Its Awake counter shows when a copy wakes up.
 */
#include <gtest/gtest.h>

#include "engine/core/Core.h"

using namespace Engine;

namespace {

class Holder : public Behaviour {
public:
    ENGINE_CLONEABLE(Holder)
    int value = 0;
    // Copied along with the other fields, so a copy goes on counting from its template's value.
    int awakes = 0;
    Ref<Transform> target;      // points into the copied hierarchy
    Ref<GameObject> outside;    // points elsewhere
    void Awake() override { ++awakes; }
    // Only target is offered to the map. outside is left alone and keeps pointing at the original
    // object.
    void RemapReferences(const CloneMap& map) override { map.Remap(target); }
};

// Lacks ENGINE_CLONEABLE, which is what makes Instantiate leave it out.
class NotCopyable : public Behaviour {};

}  // namespace

TEST(Instantiate, DeepCopyWithRemappedReferences) {
    App app;
    GameObject* other = GameObject::Create("other");
    GameObject* tpl = GameObject::Create("tpl");
    tpl->SetLayer(9);
    tpl->SetTag("Template");
    GameObject* kid = GameObject::Create("kid", tpl->transform());
    GameObject* hidden = GameObject::Create("hidden", kid->transform());
    // Deactivated before it gets its Holder, so that Holder's Awake has not run and its counter is
    // still 0 when copied.
    hidden->SetActive(false);
    kid->transform()->SetLocalPosition({1, 2, 3});
    Holder* h = tpl->AddComponent<Holder>();
    h->value = 42;
    h->target = kid->transform();
    h->outside = other;
    hidden->AddComponent<Holder>()->value = 7;

    GameObject* copy = Instantiate(tpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "tpl(Clone)");
    EXPECT_EQ(copy->layer(), 9);
    EXPECT_EQ(copy->tag(), "Template");
    Holder* hc = copy->GetComponent<Holder>();
    ASSERT_NE(hc, nullptr);
    EXPECT_NE(hc, h);
    EXPECT_EQ(hc->value, 42);
    // The template woke once, so the copy takes over 1 and its own Awake makes it 2.
    EXPECT_EQ(hc->awakes, h->awakes + 1);  // the copy had its own Awake
    Transform* kidCopy = copy->transform()->Find("kid");
    ASSERT_NE(kidCopy, nullptr);
    EXPECT_EQ(hc->target.Get(), kidCopy);
    EXPECT_EQ(h->target.Get(), kid->transform());
    EXPECT_EQ(hc->outside.Get(), other);
    EXPECT_EQ(kidCopy->localPosition(), Vector3(1, 2, 3));
    GameObject* hiddenCopy = copy->transform()->Find("kid/hidden")->gameObject();
    EXPECT_FALSE(hiddenCopy->activeSelf());
    Holder* inner = hiddenCopy->GetComponent<Holder>();
    EXPECT_EQ(inner->value, 7);
    EXPECT_EQ(inner->awakes, 0);  // inactive copies wait for activation
    // Activating the copy raises its counter from 0 to 1, while the template's hidden Holder stays
    // at 0.
    hiddenCopy->SetActive(true);
    EXPECT_EQ(inner->awakes, 1);
    EXPECT_EQ(hidden->GetComponent<Holder>()->awakes, 0);
    // Passing true includes inactive objects, so the Holder on the root and the one on the hidden
    // grandchild are both found.
    EXPECT_EQ(copy->GetComponentsInChildren<Holder>(true).size(), 2u);
    EXPECT_EQ(tpl->GetComponentsInChildren<Holder>(true).size(), 2u);
}

TEST(Instantiate, ComponentCopyUnderParent) {
    App app;
    GameObject* tpl = GameObject::Create("tpl");
    tpl->transform()->SetLocalPosition({5, 0, 0});
    Holder* h = tpl->AddComponent<Holder>();
    Transform* parent = GameObject::Create("parent")->transform();
    parent->SetLocalPosition({0, 10, 0});

    // Given a component, Instantiate copies its whole GameObject and returns the matching
    // component of the copy.
    Holder* c = Instantiate(h, parent);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->transform()->parent(), parent);
    EXPECT_EQ(c->transform()->position(), Vector3(5, 10, 0));  // local values kept

    // Keeping the world position (5, 0, 0) under a parent at (0, 10, 0) means a local position of
    // (5, -10, 0).
    Holder* w = Instantiate(h, parent, true);
    EXPECT_EQ(w->transform()->position(), Vector3(5, 0, 0));  // world placement kept

    GameObject* placed = Instantiate(tpl, Vector3(1, 1, 1), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(placed->transform()->position(), Vector3(1, 1, 1));
    EXPECT_EQ(placed->transform()->parent(), nullptr);
}

TEST(Instantiate, ClassesWithoutCloneAreLeftOutWithAnError) {
    App app;
    LogCapture cap;
    GameObject* tpl = GameObject::Create("tpl");
    tpl->AddComponent<NotCopyable>();
    tpl->AddComponent<Holder>();
    GameObject* copy = Instantiate(tpl);
    EXPECT_EQ(copy->GetComponent<NotCopyable>(), nullptr);
    EXPECT_NE(copy->GetComponent<Holder>(), nullptr);
    EXPECT_TRUE(cap.Contains("NotCopyable cannot be copied", LogLevel::Error));
    // The cast gives the null pointer a type for Instantiate to work with; a null template yields
    // null.
    EXPECT_EQ(Instantiate(static_cast<GameObject*>(nullptr)), nullptr);
}
