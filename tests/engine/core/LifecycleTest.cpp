/*
 * Records lifecycle callbacks as text and compares their exact order over hand-stepped frames.
 * Recorder components append to one shared list, and the fixture's Take empties it, so an
 * expectation covers only the calls since the previous Take. Actions placed in onUpdate create or
 * destroy objects in the middle of an Update pass, which shows what takes effect at once and what
 * waits. The fixture owns an App, so objects can be created right away.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Core.h"

using namespace Engine;

namespace {

// Global, so that callbacks made while an App is being torn down can still be recorded after their
// owner is out of reach.
std::vector<std::string> g_calls;

// Records every callback as "<label>.<callback>"; optional actions run inside Update.
class Recorder : public Behaviour {
public:
    ENGINE_CLONEABLE(Recorder)
    explicit Recorder(std::string label = "?") : label_(std::move(label)) {}
    // Runs after "Update" has been noted, so whatever it triggers appears behind that entry.
    std::function<void()> onUpdate;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationQuit() override { Note("Quit"); }

private:
    void Note(const char* what) { g_calls.push_back(label_ + "." + what); }
    std::string label_;
};

// Notes nothing in g_calls; its only trace is the logged exception.
class Thrower : public Behaviour {
public:
    void Update() override { throw std::runtime_error("boom in update"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    // Also drops what the teardown of the previous test's App left in the list.
    void SetUp() override { g_calls.clear(); }
    // Returns the calls so far and leaves the list empty. Tests also call it just to discard the
    // setup calls.
    std::vector<std::string> Take() { return std::exchange(g_calls, {}); }
    App app;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(LifecycleTest, OrderAcrossHierarchy) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", root->transform());
    root->AddComponent<Recorder>("A");
    child->AddComponent<Recorder>("B");
    // Awake and OnEnable run inside AddComponent, before any frame, so they come in pairs per
    // component.
    EXPECT_EQ(Take(), (Calls{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));
    app.Step(0.1f);
    // Each callback goes through all behaviours before the next kind begins, with the parent ahead
    // of its child. Start is absent from the second frame.
    EXPECT_EQ(Take(), (Calls{"A.Start", "B.Start", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
    app.Step(0.1f);
    EXPECT_EQ(Take(), (Calls{"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveAndDisabledBehaviours) {
    GameObject* go = GameObject::Create("go");
    go->SetActive(false);
    Recorder* r = go->AddComponent<Recorder>("R");
    EXPECT_TRUE(Take().empty());
    app.Step(0.1f);
    EXPECT_TRUE(Take().empty());

    // Activation and the enabled flag are separate conditions: Awake needs only an active object,
    // while OnEnable and Start also need the behaviour enabled.
    r->SetEnabled(false);
    go->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"R.Awake"}));  // Awake even while disabled
    app.Step(0.1f);
    EXPECT_TRUE(Take().empty());  // no Start before it is enabled

    r->SetEnabled(true);
    EXPECT_EQ(Take(), (Calls{"R.OnEnable"}));
    app.Step(0.1f);
    EXPECT_EQ(Take(), (Calls{"R.Start", "R.Update", "R.LateUpdate"}));
    r->SetEnabled(false);
    // Both calls notify at once, without waiting for a frame.
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (Calls{"R.OnDisable", "R.OnEnable"}));
}

TEST_F(LifecycleTest, DeactivatingParentDisablesChildrenButKeepsTheirOwnFlag) {
    GameObject* root = GameObject::Create("root");
    GameObject* a = GameObject::Create("a", root->transform());
    GameObject* b = GameObject::Create("b", root->transform());
    a->AddComponent<Recorder>("A");
    // Deactivated before it gets its component, so B has not been awakened and root's changes
    // below produce no call for it.
    b->SetActive(false);
    b->AddComponent<Recorder>("B");
    app.Step(0.1f);
    Take();
    root->SetActive(false);
    EXPECT_EQ(Take(), (Calls{"A.OnDisable"}));
    // activeInHierarchy also depends on the parents, while activeSelf is the object's own flag,
    // which decides what returns when root is active again.
    EXPECT_FALSE(a->activeInHierarchy());
    EXPECT_TRUE(a->activeSelf());
    app.Step(0.1f);
    EXPECT_TRUE(Take().empty());
    root->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"A.OnEnable"}));  // b stays inactive by itself
    b->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"B.Awake", "B.OnEnable"}));
}

TEST_F(LifecycleTest, BehaviourCreatedDuringUpdateStartsNextFrame) {
    GameObject* spawner = GameObject::Create("spawner");
    Recorder* s = spawner->AddComponent<Recorder>("S");
    app.Step(0.1f);
    Take();
    // The action clears itself, otherwise another object would be spawned in each later frame.
    s->onUpdate = [&] {
        GameObject::Create("spawned")->AddComponent<Recorder>("N");
        s->onUpdate = nullptr;
    };
    app.Step(0.1f);
    EXPECT_EQ(Take(), (Calls{"S.Update", "N.Awake", "N.OnEnable", "S.LateUpdate"}));
    app.Step(0.1f);
    // The pending Start runs ahead of the whole Update pass, so N.Start comes even before
    // S.Update.
    EXPECT_EQ(Take(), (Calls{"N.Start", "S.Update", "N.Update", "S.LateUpdate", "N.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    GameObject* bChild = GameObject::Create("bChild", b->transform());
    Recorder* ra = a->AddComponent<Recorder>("A");
    b->AddComponent<Recorder>("B");
    bChild->AddComponent<Recorder>("C");
    app.Step(0.1f);
    Take();
    // These references do not keep their objects alive; they turn false once the objects are
    // destroyed.
    Ref<GameObject> refB = b;
    Ref<Recorder> refC = bChild->GetComponent<Recorder>();
    // Destroy is called from A's Update, before B and C have had theirs, so the rest of this frame
    // shows that they still run.
    ra->onUpdate = [&] { Destroy(b); ra->onUpdate = nullptr; };
    app.Step(0.1f);
    // b still runs this frame; the whole subtree is torn down at the end.
    EXPECT_EQ(Take(), (Calls{"A.Update", "B.Update", "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate",
                             "B.OnDisable", "C.OnDisable", "B.OnDestroy", "C.OnDestroy"}));
    EXPECT_FALSE(refB);
    EXPECT_FALSE(refC);
    EXPECT_TRUE(refB.WasDestroyed());
    // Only a is left: b is gone, and bChild went with it instead of becoming a root.
    EXPECT_EQ(World::Current().roots().size(), 1u);
}

TEST_F(LifecycleTest, DestroyWithDelayUsesScaledTime) {
    GameObject* go = GameObject::Create("go");
    go->AddComponent<Recorder>("R");
    Ref<GameObject> ref = go;
    // At the default time scale, two steps reach 0.2 and the object survives; the third reaches
    // 0.3 and passes the 0.25 delay.
    Destroy(go, 0.25f);
    app.Step(0.1f);
    app.Step(0.1f);
    EXPECT_TRUE(ref);
    app.Step(0.1f);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DestroyImmediateDuringUpdateSkipsTheVictim) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    Recorder* ra = a->AddComponent<Recorder>("A");
    b->AddComponent<Recorder>("B");
    app.Step(0.1f);
    Take();
    ra->onUpdate = [&] { DestroyImmediate(b); ra->onUpdate = nullptr; };
    app.Step(0.1f);
    // Unlike Destroy, the teardown happens inside A.Update. B is next in the pass being walked, so
    // it must be skipped there and in LateUpdate.
    EXPECT_EQ(Take(), (Calls{"A.Update", "B.OnDisable", "B.OnDestroy", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyingAComponentKeepsTheObject) {
    GameObject* go = GameObject::Create("go");
    Recorder* r = go->AddComponent<Recorder>("R");
    Ref<Recorder> ref = r;
    Destroy(r);
    app.Step(0.1f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    // The one remaining component is the Transform, which cannot be removed on its own: the
    // attempt below is refused with an error.
    EXPECT_EQ(go->componentCount(), 1u);
    LogCapture cap;
    Destroy(go->transform());
    EXPECT_TRUE(cap.Contains("Transform cannot be destroyed", LogLevel::Error));
}

TEST_F(LifecycleTest, ExceptionInOneUpdateDoesNotStopTheOthers) {
    LogCapture cap;
    GameObject::Create("a")->AddComponent<Recorder>("A");
    // Created between A and B, so B.Update in the result proves that the pass went on after the
    // exception.
    GameObject::Create("t")->AddComponent<Thrower>();
    GameObject::Create("b")->AddComponent<Recorder>("B");
    app.Step(0.1f);
    Calls calls = Take();
    EXPECT_EQ(calls, (Calls{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "A.Start", "B.Start", "A.Update",
                            "B.Update", "A.LateUpdate", "B.LateUpdate"}));
    EXPECT_EQ(cap.Count("boom in update", LogLevel::Exception), 1u);
    // The log line names the class and the callback, which tells the reader where the exception
    // came from.
    EXPECT_TRUE(cap.Contains("Thrower.Update"));
}

TEST_F(LifecycleTest, PauseAndQuitReachEveryActiveBehaviour) {
    GameObject::Create("a")->AddComponent<Recorder>("A");
    GameObject* off = GameObject::Create("off");
    // Deactivated before it gets its component, so no callback of Off may appear below.
    off->SetActive(false);
    off->AddComponent<Recorder>("Off");
    Take();
    app.SetPaused(true);
    app.SetPaused(true);  // no change, no call
    app.SetPaused(false);
    EXPECT_EQ(Take(), (Calls{"A.Pause(true)", "A.Pause(false)"}));
    // Outside Run, Quit notifies at once and does not prevent further steps.
    app.Quit();
    EXPECT_TRUE(app.quitRequested());
    EXPECT_EQ(Take(), (Calls{"A.Quit"}));
    app.Step(0.1f);
    // Start appears here because this is the first frame the test steps.
    EXPECT_EQ(Take(), (Calls{"A.Start", "A.Update", "A.LateUpdate"}));  // only once notified
}

TEST_F(LifecycleTest, AppTeardownDestroysEverything) {
    Ref<Recorder> r;
    {
        // A second App while the fixture's is still alive. New objects go to this one, and leaving
        // the block destroys them with it.
        App inner;
        r = GameObject::Create("x")->AddComponent<Recorder>("X");
        Take();
    }
    EXPECT_EQ(Take(), (Calls{"X.OnDisable", "X.OnDestroy"}));
    // The reference outlives the App that held its object and must still be readable.
    EXPECT_FALSE(r);
}
