/*
 * Drives the EventSystem with scripted pointer and touch input and checks which objects get which
 * events, and in what order. A test registers objects with screen rectangles on a raycaster made
 * for these tests, writes a script of frames, and runs it by stepping the App. The raycaster turns
 * the pointer position into hits, the EventSystem picks the best hit and calls handlers on that
 * object or its ancestors, and the handlers write to a shared log or count calls. The log is
 * global and is cleared in SetUp, and again inside tests that measure several runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/input/BaseRaycaster.h"
#include "engine/input/EventSystem.h"
#include "engine/input/EventTrigger.h"
#include "engine/input/ScriptedInput.h"
#include "engine/math/Rect.h"

using namespace Engine;

namespace {

// Filled by Recorder and by handlers local to a test, so entries from different objects share one
// order that can be compared.
std::vector<std::string> g_log;

// Reports the objects whose screen rectangle holds the pointer, with their sorting order.
class RectRaycaster : public BaseRaycaster {
public:
    struct Target {
        Ref<GameObject> go;
        Rect rect;
        int sortingOrder;
        float distance;
    };
    std::vector<Target> targets;
    // The lowest possible value, so a raycaster given any greater priority, such as the overlay
    // with 0, ranks above this one.
    int priority = INT_MIN;

    // Rectangles are given as x, y, width and height: Rect(200, 0, 100, 100) spans x from 200 to
    // 300. Order and distance matter where rectangles overlap.
    void Add(GameObject* go, Rect r, int order = 0, float distance = 1.0f) { targets.push_back({go, r, order, distance}); }
    void Raycast(const PointerEventData& e, std::vector<RaycastResult>& results) override {
        for (const Target& t : targets) {
            // An empty reference is tested before the object is used, and an inactive object is
            // passed over, so deactivating a target is enough to uncover what lies beneath it.
            if (!t.go || !t.go->activeInHierarchy() || !t.rect.Contains(e.position)) continue;
            RaycastResult r;
            r.gameObject = t.go;
            // Names this raycaster as the source of the hit, which links the hit to its priority.
            r.module = this;
            r.sortingOrder = t.sortingOrder;
            r.distance = t.distance;
            r.screenPosition = e.position;
            results.push_back(r);
        }
    }
    Camera* eventCamera() const override { return nullptr; }
    int sortOrderPriority() const override { return priority; }
};

// Logs every event it gets as "name:event".
class Recorder : public Behaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IInitializePotentialDragHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler {
public:
    bool lastClickDragged = false;
    bool useDown = false;
    // Entries are told apart by the object's name alone, so two recorders in one test need
    // different names.
    void Log(const char* what) { g_log.push_back(name() + ":" + what); }
    void OnPointerDown(PointerEventData& e) override {
        Log("down");
        if (useDown) e.Use();
    }
    void OnPointerUp(PointerEventData&) override { Log("up"); }
    void OnPointerClick(PointerEventData& e) override {
        // Copied while the event is being delivered, because the test looks at it after the run,
        // when the event data may have moved on.
        lastClickDragged = e.dragging;
        Log("click");
    }
    void OnPointerEnter(PointerEventData&) override { Log("enter"); }
    void OnPointerExit(PointerEventData&) override { Log("exit"); }
    void OnInitializePotentialDrag(PointerEventData&) override { Log("potential"); }
    void OnBeginDrag(PointerEventData&) override { Log("begin"); }
    void OnDrag(PointerEventData&) override { Log("drag"); }
    void OnEndDrag(PointerEventData&) override { Log("end"); }
    void OnDrop(PointerEventData&) override { Log("drop"); }
};

class ClickOnly : public Behaviour, public IPointerClickHandler {
public:
    int clicks = 0;
    void OnPointerClick(PointerEventData&) override { ++clicks; }
};

class EventSystemTest : public ::testing::Test {
protected:
    App app;
    EventSystem* es = nullptr;
    RectRaycaster* ray = nullptr;
    void SetUp() override {
        // The log outlives the fixture, so entries of an earlier test would otherwise show up in
        // this one.
        g_log.clear();
        es = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        ray = GameObject::Create("raycaster")->AddComponent<RectRaycaster>();
    }
    void Run(ScriptedInput& s) {
        s.Start();
        // Runs from frame 0 to one frame past the last scripted one. With a last frame of 3 that
        // makes 5 steps, so effects that follow the final input are also seen.
        for (int i = 0; i <= s.lastFrame() + 1; ++i) app.Step(1.0f / 60.0f);
    }
    bool Logged(const std::string& entry) const {
        return std::find(g_log.begin(), g_log.end(), entry) != g_log.end();
    }
    int Count(const std::string& entry) const { return static_cast<int>(std::count(g_log.begin(), g_log.end(), entry)); }
};

}  // namespace

TEST_F(EventSystemTest, TapSendsEnterDownUpClick) {
    auto* a = GameObject::Create("a")->AddComponent<Recorder>();
    ray->Add(a->gameObject(), Rect(0, 0, 100, 100));
    ScriptedInput s;
    // The move onto a gives enter, the press gives down and potential, the release gives up and
    // click, and the move to (500,500) gives exit. Nothing moves while pressed, so no drag events
    // come between.
    s.Move(0, {50, 50}).Press(1, {50, 50}).Release(2, {50, 50}).Move(3, {500, 500});
    Run(s);
    const std::vector<std::string> want = {"a:enter", "a:down", "a:potential", "a:up", "a:click", "a:exit"};
    EXPECT_EQ(g_log, want);
    EXPECT_FALSE(a->lastClickDragged);
}

TEST_F(EventSystemTest, OnlyThePrimaryButtonIsThePointer) {
    auto* a = GameObject::Create("a")->AddComponent<Recorder>();
    ray->Add(a->gameObject(), Rect(0, 0, 100, 100));
    ScriptedInput s;
    // Right and middle: a click and a drag each; then a left click.
    s.Move(0, {50, 50});
    for (int button : {1, 2}) {
        // Button 1 uses frames from 10 and button 2 frames from 20, so their gestures do not
        // overlap each other or the left click at 40.
        const int f = button * 10;
        s.Press(f, {50, 50}, button).Release(f + 1, {50, 50}, button);
        // The 40 pixel path is well past the drag threshold, so a count of 0 for begin comes from
        // the button and not from too short a move.
        s.Drag(f + 3, {50, 50}, {90, 50}, 3, button).Move(f + 8, {50, 50});
    }
    s.Press(40, {50, 50}).Release(41, {50, 50});
    Run(s);
    EXPECT_EQ(Count("a:down"), 1);
    EXPECT_EQ(Count("a:click"), 1);
    EXPECT_EQ(Count("a:begin"), 0);
    EXPECT_EQ(Count("a:potential"), 1);
}

TEST_F(EventSystemTest, DragStartsAtTheThreshold) {
    struct Case {
        float distance;
        bool drags;
    };
    // The threshold is 10 pixels and counts as reached at exactly that distance: 9.9 does not
    // start a drag, 10.0 does.
    for (const Case c : {Case{9.9f, false}, Case{10.0f, true}}) {
        g_log.clear();
        auto* a = GameObject::Create("a")->AddComponent<Recorder>();
        ray->targets.clear();
        ray->Add(a->gameObject(), Rect(0, 0, 100, 100));
        ScriptedInput s;
        s.Press(0, {50, 50}).Move(1, {50 + c.distance, 50}).Release(2, {50 + c.distance, 50});
        Run(s);
        EXPECT_EQ(Logged("a:begin"), c.drags) << c.distance;
        EXPECT_EQ(Logged("a:end"), c.drags) << c.distance;
        // The press and release are on the same object: the click comes either way and says
        // whether the pointer was dragged.
        EXPECT_TRUE(Logged("a:click")) << c.distance;
        EXPECT_EQ(a->lastClickDragged, c.drags) << c.distance;
        // Removes this case's object before the next case makes another one with the same name.
        DestroyImmediate(a->gameObject());
    }
}

TEST_F(EventSystemTest, DragDeliversBeginDragEndAndDrop) {
    auto* src = GameObject::Create("src")->AddComponent<Recorder>();
    auto* dst = GameObject::Create("dst")->AddComponent<Recorder>();
    ray->Add(src->gameObject(), Rect(0, 0, 100, 100));
    ray->Add(dst->gameObject(), Rect(200, 0, 100, 100));
    ScriptedInput s;
    // The pointer leaves src at x = 100 and enters dst at x = 200, yet the drag events stay with
    // src, where the press began. The object under the pointer at release gets the drop.
    s.Drag(0, {50, 50}, {250, 50}, 4);
    Run(s);
    EXPECT_EQ(Count("src:begin"), 1);
    EXPECT_GE(Count("src:drag"), 3);
    EXPECT_TRUE(Logged("dst:drop"));
    EXPECT_TRUE(Logged("src:end"));
    // Released over another object: no click.
    EXPECT_FALSE(Logged("src:click"));
    EXPECT_FALSE(Logged("dst:click"));
    const auto end = std::find(g_log.begin(), g_log.end(), "src:end");
    const auto drop = std::find(g_log.begin(), g_log.end(), "dst:drop");
    // Both entries were found above, so the distances are real positions. The drop comes before
    // the end, so a target can take the dragged object before its source finishes.
    EXPECT_LT(drop - g_log.begin(), end - g_log.begin());
}

TEST_F(EventSystemTest, DraggingAnotherObjectCancelsThePress) {
    // The child takes presses (and clicks), the parent drags: a drag sends the child its
    // release at once and no click follows.
    auto* parent = GameObject::Create("parent")->AddComponent<Recorder>();
    GameObject* childGo = GameObject::Create("child", parent->transform());
    // Has no drag handler, which is what makes the drag go up to the parent while the press stays
    // on the child.
    struct Press : Behaviour, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
        void OnPointerDown(PointerEventData&) override { g_log.push_back("child:down"); }
        void OnPointerUp(PointerEventData&) override { g_log.push_back("child:up"); }
        void OnPointerClick(PointerEventData&) override { g_log.push_back("child:click"); }
    };
    childGo->AddComponent<Press>();
    ray->Add(childGo, Rect(0, 0, 100, 100));
    ScriptedInput s;
    // The move is 30 pixels, so the drag begins in frame 1. The release is still over the child,
    // so the missing click comes from the cancelled press and not from the position.
    s.Press(0, {10, 10}).Move(1, {40, 10}).Release(2, {40, 10});
    Run(s);
    const auto up = std::find(g_log.begin(), g_log.end(), "child:up");
    const auto begin = std::find(g_log.begin(), g_log.end(), "parent:begin");
    ASSERT_NE(up, g_log.end());
    // If begin were missing, its distance would be the length of the log and the comparison would
    // fail, so it needs no check of its own.
    EXPECT_LT(begin - g_log.begin(), up - g_log.begin());
    EXPECT_FALSE(Logged("child:click"));
    EXPECT_TRUE(Logged("parent:end"));
}

TEST_F(EventSystemTest, EventsGoToTheFirstHandlerUpward) {
    auto* parent = GameObject::Create("parent")->AddComponent<ClickOnly>();
    GameObject* mid = GameObject::Create("mid", parent->transform());
    GameObject* leaf = GameObject::Create("leaf", mid->transform());
    ray->Add(leaf, Rect(0, 0, 10, 10));
    ScriptedInput s;
    // The hit is on leaf, which has no handler, and neither has mid, so the click climbs two
    // levels to the parent.
    s.Tap(0, {5, 5});
    Run(s);
    EXPECT_EQ(parent->clicks, 1);

    // A disabled handler does not count: the event goes further up.
    auto* midClick = mid->AddComponent<ClickOnly>();
    midClick->SetEnabled(false);
    ScriptedInput s2;
    s2.Tap(0, {5, 5});
    Run(s2);
    EXPECT_EQ(parent->clicks, 2);
    EXPECT_EQ(midClick->clicks, 0);
    midClick->SetEnabled(true);
    ScriptedInput s3;
    s3.Tap(0, {5, 5});
    Run(s3);
    // Once enabled, mid is the first handler on the way up and takes the click. The parent stays
    // at 2, so an event goes to one object and does not continue to the ancestors above it.
    EXPECT_EQ(midClick->clicks, 1);
    EXPECT_EQ(parent->clicks, 2);
}

TEST_F(EventSystemTest, TopmostOfOverlappingObjectsWins) {
    auto* low = GameObject::Create("low")->AddComponent<ClickOnly>();
    auto* high = GameObject::Create("high")->AddComponent<ClickOnly>();
    auto* nearOne = GameObject::Create("near")->AddComponent<ClickOnly>();
    // Same sorting order: the nearer wins; higher sorting order beats distance.
    ray->Add(low->gameObject(), Rect(0, 0, 100, 100), 0, 1.0f);
    ray->Add(nearOne->gameObject(), Rect(0, 0, 100, 100), 0, 0.5f);
    ray->Add(high->gameObject(), Rect(0, 0, 100, 100), 5, 9.0f);
    ScriptedInput s;
    s.Tap(0, {50, 50});
    Run(s);
    EXPECT_EQ(high->clicks, 1);
    EXPECT_EQ(low->clicks + nearOne->clicks, 0);
    // With the sorting order 5 target gone, the other two tie at order 0, and distance 0.5 beats
    // 1.0.
    high->gameObject()->SetActive(false);
    ScriptedInput s2;
    s2.Tap(0, {50, 50});
    Run(s2);
    EXPECT_EQ(nearOne->clicks, 1);
    EXPECT_EQ(low->clicks, 0);

    // A raycaster with a higher priority (a screen overlay) beats every hit of the others.
    auto* overlay = GameObject::Create("overlay")->AddComponent<RectRaycaster>();
    overlay->priority = 0;
    // Order -100 and distance 50 would lose to the other hits on both counts, so a click on low
    // proves that raycaster priority is compared first.
    overlay->Add(low->gameObject(), Rect(0, 0, 100, 100), -100, 50.0f);
    ScriptedInput s3;
    s3.Tap(0, {50, 50});
    Run(s3);
    EXPECT_EQ(low->clicks, 1);
}

TEST_F(EventSystemTest, EnterAndExitFollowThePointer) {
    auto* parent = GameObject::Create("parent")->AddComponent<Recorder>();
    auto* a = GameObject::Create("a", parent->transform())->AddComponent<Recorder>();
    auto* b = GameObject::Create("b", parent->transform())->AddComponent<Recorder>();
    ray->Add(a->gameObject(), Rect(0, 0, 100, 100));
    ray->Add(b->gameObject(), Rect(100, 0, 100, 100));
    ScriptedInput s;
    // The parent has no rectangle and is entered through its children. Enter runs from the child
    // up. From a to b the parent is common and gets nothing, and leaving for empty space exits b
    // and then the parent.
    s.Move(0, {50, 50}).Move(1, {150, 50}).Move(2, {500, 50});
    Run(s);
    // Moving between siblings keeps the common parent entered.
    const std::vector<std::string> want = {"a:enter", "parent:enter", "a:exit", "b:enter", "b:exit", "parent:exit"};
    EXPECT_EQ(g_log, want);
}

TEST_F(EventSystemTest, UsedMarkStopsLaterListeners) {
    GameObject* go = GameObject::Create("node");
    auto* trig = go->AddComponent<EventTrigger>();
    int first = 0, second = 0;
    auto& entry = trig->GetOrAdd(EventTriggerType::PointerDown);
    // Use only marks the event: the later listener is still called and has to check the mark
    // itself.
    entry.callback.AddListener([&](BaseEventData& e) {
        if (e.used()) return;
        e.Use();
        ++first;
    });
    entry.callback.AddListener([&](BaseEventData& e) {
        if (e.used()) return;
        ++second;
    });
    ray->Add(go, Rect(0, 0, 10, 10));
    ScriptedInput s;
    s.Tap(0, {5, 5}).Tap(3, {5, 5});
    Run(s);
    // Two taps give two counts, so the mark set during the first press does not carry over to the
    // second.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
}

TEST_F(EventSystemTest, EventTriggerHandlesEveryKindAndKeyedListeners) {
    GameObject* go = GameObject::Create("node");
    auto* trig = go->AddComponent<EventTrigger>();
    std::vector<std::string> seen;
    const std::pair<EventTriggerType, const char*> kinds[] = {
        {EventTriggerType::PointerEnter, "enter"}, {EventTriggerType::PointerDown, "down"},
        {EventTriggerType::InitializePotentialDrag, "potential"}, {EventTriggerType::BeginDrag, "begin"},
        {EventTriggerType::Drag, "drag"}, {EventTriggerType::PointerUp, "up"},
        {EventTriggerType::PointerClick, "click"}, {EventTriggerType::EndDrag, "end"},
        {EventTriggerType::PointerExit, "exit"}};
    for (const auto& [type, label] : kinds) {
        // The listener captures its own copy of the text, because l ends with this pass of the
        // loop while the listener is called later. It holds seen by reference, so seen must live
        // until the run is over.
        std::string l = label;
        trig->GetOrAdd(type).callback.AddListener([&seen, l](BaseEventData&) { seen.push_back(l); });
    }
    int keyed = 0;
    // The key pairs an address with a number. The address of a local is unique while it lives, so
    // it cannot match another owner's key.
    const TriggerEvent::Key key{&keyed, 1};
    // GetOrAdd returns the entry made in the loop above, so the keyed listener joins the label
    // listener instead of replacing it.
    auto& click = trig->GetOrAdd(EventTriggerType::PointerClick).callback;
    // Adding again under the same key after removing keeps one listener.
    click.AddListener([&](BaseEventData&) { ++keyed; }, key);
    click.RemoveListener(key);
    click.AddListener([&](BaseEventData&) { ++keyed; }, key);
    EXPECT_TRUE(click.HasListener(key));
    // One label listener and one keyed listener. A removal that failed would leave 3.
    EXPECT_EQ(click.listenerCount(), 2);

    ray->Add(go, Rect(0, 0, 100, 100));
    ScriptedInput s;
    // The move from x = 10 to 30 passes the threshold, so begin and drag come in the same frame.
    // The release is still on the node, so the click falls between up and end, and the last move
    // gives exit.
    s.Move(0, {10, 10}).Press(1, {10, 10}).Move(2, {30, 10}).Release(3, {30, 10}).Move(4, {300, 300});
    Run(s);
    const std::vector<std::string> want = {"enter", "down", "potential", "begin", "drag", "up", "click", "end", "exit"};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(keyed, 1);
    EXPECT_EQ(click.RemoveListener(key), 1);
    EXPECT_FALSE(click.HasListener(key));
}

TEST_F(EventSystemTest, DisabledEventSystemBlocksAllInput) {
    auto* a = GameObject::Create("a")->AddComponent<Recorder>();
    ray->Add(a->gameObject(), Rect(0, 0, 100, 100));
    ScriptedInput s;
    s.Move(0, {50, 50});
    Run(s);
    EXPECT_TRUE(Logged("a:enter"));
    // The exit arrives during this call, with no frame stepped, so a hovered object does not stay
    // highlighted while input is blocked.
    es->SetEnabled(false);
    EXPECT_TRUE(Logged("a:exit"));  // what was hovered is left
    g_log.clear();
    ScriptedInput s2;
    s2.Tap(0, {50, 50});
    Run(s2);
    EXPECT_TRUE(g_log.empty());
    es->SetEnabled(true);
    ScriptedInput s3;
    s3.Tap(0, {50, 50});
    Run(s3);
    EXPECT_TRUE(Logged("a:click"));
}

TEST_F(EventSystemTest, HandlerMaySwitchInputOffWhileItRuns) {
    struct Blocker : Behaviour, IPointerClickHandler {
        EventSystem* es = nullptr;
        int clicks = 0;
        void OnPointerClick(PointerEventData&) override {
            ++clicks;
            // Switches the EventSystem off while it is delivering this very click, so delivery
            // must cope with its pointer state being dropped midway.
            es->SetEnabled(false);
        }
    };
    auto* b = GameObject::Create("b")->AddComponent<Blocker>();
    b->es = es;
    ray->Add(b->gameObject(), Rect(0, 0, 100, 100));
    ScriptedInput s;
    s.Tap(0, {50, 50}).Tap(3, {50, 50});
    Run(s);
    EXPECT_EQ(b->clicks, 1);
    EXPECT_FALSE(es->enabled());
    // The left pointer's data is gone after disabling, so nothing stays pressed or hovered. The
    // second tap, at frame 3, made no click.
    EXPECT_EQ(es->GetPointerData(PointerEventData::kMouseLeftId), nullptr);
}

TEST_F(EventSystemTest, TouchesAreSeparatePointers) {
    auto* a = GameObject::Create("a")->AddComponent<Recorder>();
    auto* b = GameObject::Create("b")->AddComponent<Recorder>();
    ray->Add(a->gameObject(), Rect(0, 0, 100, 100));
    ray->Add(b->gameObject(), Rect(200, 0, 100, 100));
    ScriptedInput s;
    // The fingers overlap in time and finger 1 lifts first. Each keeps its own press, so lifting
    // one neither releases nor cancels the other.
    s.TouchDown(0, 0, {50, 50}).TouchDown(1, 1, {250, 50}).TouchUp(2, 1, {250, 50}).TouchUp(3, 0, {50, 50});
    Run(s);
    EXPECT_EQ(Count("a:click"), 1);
    EXPECT_EQ(Count("b:click"), 1);
    EXPECT_EQ(Count("a:exit"), 1);  // a lifted finger leaves its object
    EXPECT_EQ(Count("b:exit"), 1);
}

TEST_F(EventSystemTest, WithoutMultiTouchOnlyTheFirstFingerReachesTheObjects) {
    auto* a = GameObject::Create("a")->AddComponent<Recorder>();
    auto* b = GameObject::Create("b")->AddComponent<Recorder>();
    auto* c = GameObject::Create("c")->AddComponent<Recorder>();
    ray->Add(a->gameObject(), Rect(0, 0, 100, 100));
    ray->Add(b->gameObject(), Rect(200, 0, 100, 100));
    ray->Add(c->gameObject(), Rect(400, 0, 100, 100));
    Input::SetMultiTouchEnabled(false);
    ScriptedInput s;
    // Finger 1 lands on b beside finger 0 and drags across c after finger 0 lifts; finger 3
    // taps c while finger 1 is still down.
    s.TouchDown(0, 0, {50, 50}).TouchDown(1, 1, {250, 50}).TouchUp(2, 0, {50, 50}).TouchMove(3, 1, {450, 50})
        .TouchDown(3, 3, {460, 50}).TouchUp(4, 3, {460, 50}).TouchUp(5, 1, {450, 50})
        .TouchDown(6, 2, {60, 60}).TouchUp(7, 2, {60, 60});
    Run(s);
    for (const std::string& entry : g_log) {
        // Searching backward from position 0 can match only at the start, so a result of 0 means
        // that the entry begins with this prefix.
        EXPECT_NE(entry.rfind("b:", 0), 0u) << entry;
        EXPECT_NE(entry.rfind("c:", 0), 0u) << entry;
    }
    // Once every finger is up, the next one is taken.
    EXPECT_EQ(Count("a:down"), 2);
    // The two clicks are from finger 0 and finger 2. Finger 2 lands at frame 6, after finger 1 has
    // lifted at frame 5. Finger 3 lands on c while finger 1 is still down, so finger 0 lifting is
    // not enough to let a new finger through.
    EXPECT_EQ(Count("a:click"), 2);
}

TEST_F(EventSystemTest, SelectionFollowsPresses) {
    struct Sel : Behaviour, ISelectHandler, IDeselectHandler, IPointerDownHandler {
        int selects = 0, deselects = 0;
        void OnSelect(BaseEventData&) override { ++selects; }
        void OnDeselect(BaseEventData&) override { ++deselects; }
        // A press does not select by itself here: the handler asks for it and passes on the event
        // that caused it.
        void OnPointerDown(PointerEventData& e) override { e.eventSystem()->SetSelectedGameObject(gameObject(), &e); }
    };
    auto* a = GameObject::Create("a")->AddComponent<Sel>();
    ray->Add(a->gameObject(), Rect(0, 0, 100, 100));
    ScriptedInput s;
    // The second tap hits no target, so no handler runs and the EventSystem clears the selection
    // itself, which calls OnDeselect once.
    s.Tap(0, {50, 50}).Tap(3, {500, 500});
    Run(s);
    EXPECT_EQ(a->selects, 1);
    EXPECT_EQ(a->deselects, 1);  // a press elsewhere clears the selection
    EXPECT_EQ(es->currentSelectedGameObject(), nullptr);
}
