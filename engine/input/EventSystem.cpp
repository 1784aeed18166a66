/*
 * Turns mouse or touch input into pointer, drag, drop and selection events on game objects. In
 * PreUpdate the hook runs Process on the current system, which notifies the selected object and
 * then, for each pointer, casts rays and handles press and release, hover and dragging in that
 * order. The PointerEventData kept per pointer id carries position, press target, drag target and
 * hovered objects from one frame to the next. Handlers may disable the system in mid-pass, so the
 * steps check for that and the pointer data is cleared only when the pass ends.
 */
#include "engine/input/EventSystem.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/BaseRaycaster.h"
#include "engine/input/ExecuteEvents.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

namespace Engine {
namespace {

// Ordered by when each system was last enabled, newest at the back. Disabled systems stay listed
// until they are destroyed.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> v;
    return v;
}

// Registration happens during static initialisation. The hook holds no EventSystem but looks up
// the current one on each run, so systems can come and go; it checks the state because current()
// may return a disabled one.
const bool kInstalled = [] {
    App::RegisterSystem("eventsystem", [](App& app) {
        app.AddFrameHook(FramePhase::PreUpdate, [] {
            if (EventSystem* es = EventSystem::current(); es && es->isActiveAndEnabled()) es->Process();
        }, -100);
    });
    return true;
}();

constexpr float kDoubleClickTime = 0.3f;

// Nearest shared ancestor, where an object counts as its own ancestor: for a button and the panel
// holding it, the panel. Null if the two sit under different roots.
GameObject* FindCommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    for (Transform* ta = a->transform(); ta; ta = ta->parent())
        for (Transform* tb = b->transform(); tb; tb = tb->parent())
            if (ta == tb) return ta->gameObject();
    return nullptr;
}

// Compares squared lengths, which avoids a square root. With a threshold of 10, a press at (100,
// 100) now at (106, 108) gives 36 + 64 = 100, which just starts the drag.
bool ShouldStartDrag(const Vector2& press, const Vector2& now, float threshold, bool useThreshold) {
    if (!useThreshold) return true;
    return (press - now).sqrMagnitude() >= threshold * threshold;
}

}  // namespace

EventSystem::EventSystem() { (void)kInstalled; }

// OnDisable leaves the entry in place, so it has to go here or current() would read a destroyed
// system.
EventSystem::~EventSystem() {
    auto& v = Systems();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

EventSystem* EventSystem::current() {
    auto& v = Systems();
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if ((*it)->isActiveAndEnabled()) return *it;
    // None is on: the one switched on last, so that whoever switched it off can find it again.
    return v.empty() ? nullptr : v.back();
}

// Erasing first moves a re-enabled system to the back, which makes it current and keeps it listed
// once.
void EventSystem::OnEnable() {
    auto& v = Systems();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    v.push_back(this);
}

void EventSystem::OnDisable() {
    // A handler may switch input off while its event is delivered: the pointer data it
    // works on goes away only when the pass is over.
    if (processing_) pendingClear_ = true;
    else ClearPointers();
    SetSelectedGameObject(nullptr);
}

void EventSystem::SetSelectedGameObject(GameObject* go, BaseEventData* eventData) {
    // OnSelect and OnDeselect handlers cannot change the selection themselves; a nested call is
    // refused, so the two notifications stay paired.
    if (selecting_) {
        Log::Error("Attempting to select " + (go ? go->name() : std::string("nothing")) + " while already selecting an object");
        return;
    }
    if (go == selected_.Get()) return;
    BaseEventData fallback(this);
    BaseEventData& data = eventData ? *eventData : fallback;
    selecting_ = true;
    // selected_ still holds the old object during OnDeselect and already holds the new one during
    // OnSelect. A destroyed old object reads as null and is skipped.
    if (GameObject* old = selected_.Get()) ExecuteEvents::Execute<IDeselectHandler>(old, data, &IDeselectHandler::OnDeselect);
    selected_ = go;
    if (go) ExecuteEvents::Execute<ISelectHandler>(go, data, &ISelectHandler::OnSelect);
    selecting_ = false;
}

// Orders hits front to back, so "less" means nearer to the user. Each rule decides only if the
// ones before it tie: a sortingOrder of 5 beats 2 on the same layer even when its distance is
// greater.
bool EventSystem::RaycastLess(const RaycastResult& a, const RaycastResult& b) {
    if (a.module != b.module && a.module && b.module) {
        const Camera* ca = a.module->eventCamera();
        const Camera* cb = b.module->eventCamera();
        // Needs a camera on both sides; a screen overlay has none, so it is ranked by the
        // priorities below instead.
        if (ca && cb && ca->depth() != cb->depth()) return ca->depth() > cb->depth();
        if (a.module->sortOrderPriority() != b.module->sortOrderPriority())
            return a.module->sortOrderPriority() > b.module->sortOrderPriority();
        if (a.module->renderOrderPriority() != b.module->renderOrderPriority())
            return a.module->renderOrderPriority() > b.module->renderOrderPriority();
    }
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    if (a.depth != b.depth && a.module && b.module && a.module->rootRaycaster() == b.module->rootRaycaster())
        return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    results.clear();
    const std::vector<BaseRaycaster*> modules = BaseRaycaster::all();  // a raycast may change the list
    for (BaseRaycaster* m : modules) {
        const auto& live = BaseRaycaster::all();
        // An earlier Raycast may have destroyed m. Only the pointer value is compared until the
        // live list confirms it, because the destructor removes it from there.
        if (std::find(live.begin(), live.end(), m) == live.end()) continue;
        if (!m->isActiveAndEnabled()) continue;
        // One raycaster that throws does not stop the others, and hits it had already appended
        // stay in the results.
        try {
            m->Raycast(eventData, results);
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
    // Numbered before sorting, so that index records the order of discovery and can settle full
    // ties in RaycastLess.
    for (std::size_t i = 0; i < results.size(); ++i) results[i].index = static_cast<int>(i);
    std::stable_sort(results.begin(), results.end(), &EventSystem::RaycastLess);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    PointerEventData* d = GetPointerData(pointerId);
    return d && d->pointerEnter.Get() != nullptr;
}

PointerEventData* EventSystem::GetPointerData(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : it->second.get();
}

// created tells the caller that there is no earlier position to measure a delta from. The returned
// reference is valid until the pointer is removed.
PointerEventData& EventSystem::PointerData(int id, bool& created) {
    auto it = pointers_.find(id);
    created = it == pointers_.end();
    if (created) {
        auto d = std::make_unique<PointerEventData>(this);
        d->pointerId = id;
        it = pointers_.emplace(id, std::move(d)).first;
    }
    return *it->second;
}

void EventSystem::RemovePointer(int id) { pointers_.erase(id); }

void EventSystem::ClearPointers() {
    // Exit handlers run in the loop below, so it walks a copy of the ids and looks each pointer up
    // again rather than holding a map iterator.
    std::vector<int> ids;
    for (auto& [id, d] : pointers_) ids.push_back(id);
    for (int id : ids) {
        if (PointerEventData* d = GetPointerData(id)) HandlePointerExitAndEnter(*d, nullptr);
    }
    pointers_.clear();
}

void EventSystem::Raycast(PointerEventData& data) {
    RaycastAll(data, cache_);
    // Reset first, so a pointer over nothing ends with an empty result. Otherwise the frontmost
    // hit whose object still exists wins.
    data.pointerCurrentRaycast = RaycastResult();
    for (const RaycastResult& r : cache_) {
        if (r.gameObject.Get()) {
            data.pointerCurrentRaycast = r;
            break;
        }
    }
    cache_.clear();
}

void EventSystem::Process() {
    // A handler that calls Process during a pass gets no nested pass.
    if (!isActiveAndEnabled() || processing_) return;
    processing_ = true;
    ProcessPass();
    processing_ = false;
    if (pendingClear_) {
        pendingClear_ = false;
        // A system switched off and on again within the pass keeps its pointers.
        if (!isActiveAndEnabled()) ClearPointers();
    }
}

void EventSystem::ProcessPass() {
    if (GameObject* sel = selected_.Get()) {
        BaseEventData data(this);
        ExecuteEvents::Execute<IUpdateSelectedHandler>(sel, data, &IUpdateSelectedHandler::OnUpdateSelected);
    }
    // While there is any touch, the mouse is not processed.
    if (Input::touchCount() > 0) ProcessTouches();
    else ProcessMouse();
}

void EventSystem::ProcessMouse() {
    // Only the primary button is the pointer, as a finger is: a right or middle click presses,
    // clicks and drags nothing.
    const Vector2 pos(Input::mousePosition());
    bool created = false;
    PointerEventData& d = PointerData(PointerEventData::kMouseLeftId, created);
    d.Reset();
    // The data persists between frames, so d.position is still the last one here: from (100, 50)
    // to (104, 50) the delta is (4, 0).
    d.delta = created ? Vector2::zero : pos - d.position;
    d.position = pos;
    d.scrollDelta = Vector2::zero;
    d.button = PointerEventData::InputButton::Left;
    Raycast(d);
    const bool pressed = Input::GetMouseButtonDown(0);
    const bool released = Input::GetMouseButtonUp(0);
    if (!isActiveAndEnabled()) return;  // a handler may switch input off
    ProcessPress(d, pressed, released, false);
    // d is still valid after OnDisable, since clearing waits for the end of the pass.
    if (!isActiveAndEnabled()) return;
    ProcessMove(d);
    ProcessDrag(d);
}

void EventSystem::ProcessTouches() {
    const std::vector<Touch> touches = Input::touches();
    for (const Touch& t : touches) {
        bool created = false;
        PointerEventData& d = PointerData(t.fingerId, created);
        d.Reset();
        const bool pressed = t.phase == TouchPhase::Began;
        const bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // A touch that begins has no movement yet, even if data for its finger id already exists.
        d.delta = (created || pressed) ? Vector2::zero : t.position - d.position;
        d.position = t.position;
        d.button = PointerEventData::InputButton::Left;
        Raycast(d);
        ProcessPress(d, pressed, released, true);
        if (!isActiveAndEnabled()) return;
        if (!released) {
            // Looked up again because handlers run by ProcessPress could have changed the pointer
            // map.
            if (PointerEventData* live = GetPointerData(t.fingerId)) {
                ProcessMove(*live);
                ProcessDrag(*live);
            }
        } else {
            RemovePointer(t.fingerId);
        }
        if (!isActiveAndEnabled()) return;
    }
}

// Pressing within the selected object's own select handler keeps the selection; pressing elsewhere
// clears it. Selecting the pressed object is left to its handlers.
void EventSystem::DeselectIfSelectionChanged(GameObject* currentOver, BaseEventData& data) {
    GameObject* handler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOver);
    if (handler != selected_.Get()) SetSelectedGameObject(nullptr, &data);
}

// pressed and released can both be true in one frame. The press part runs first, so a quick tap
// still gets its down, up and click.
void EventSystem::ProcessPress(PointerEventData& d, bool pressed, bool released, bool touch) {
    GameObject* over = d.pointerCurrentRaycast.gameObject.Get();
    if (pressed) {
        d.eligibleForClick = true;
        d.delta = Vector2::zero;
        d.dragging = false;
        d.useDragThreshold = true;
        d.pressPosition = d.position;
        d.pointerPressRaycast = d.pointerCurrentRaycast;
        DeselectIfSelectionChanged(over, d);
        // A finger does not hover before it lands, so its enter events are sent here, ahead of
        // OnPointerDown. The mouse gets them from ProcessMove.
        if (touch && d.pointerEnter.Get() != over) HandlePointerExitAndEnter(d, over);

        GameObject* pressedGo = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, d, &IPointerDownHandler::OnPointerDown);
        // An object that handles clicks but not presses still becomes the press target, otherwise
        // its click could not match on release.
        if (!pressedGo) pressedGo = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        const float now = Time::unscaledTime();
        // Counts from press to press on the same object: presses at 1.0 s and 1.2 s give 2, and
        // one at 1.6 s starts again at 1.
        if (pressedGo && pressedGo == d.lastPress.Get() && now - d.clickTime < kDoubleClickTime) ++d.clickCount;
        else d.clickCount = 1;
        d.clickTime = now;
        d.pointerPress = pressedGo;
        d.rawPointerPress = over;
        d.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
        // Sent before any movement is tested, so the handler can still clear useDragThreshold,
        // which was set to true above.
        if (GameObject* drag = d.pointerDrag.Get())
            ExecuteEvents::Execute<IInitializePotentialDragHandler>(drag, d, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
    }
    if (released) {
        if (GameObject* p = d.pointerPress.Get()) ExecuteEvents::Execute<IPointerUpHandler>(p, d, &IPointerUpHandler::OnPointerUp);
        GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        GameObject* p = d.pointerPress.Get();
        // A click needs the release to find the same handler that took the press. Click and drop
        // exclude each other: an object that is both press and drag target stays eligible, so
        // releasing over it clicks.
        if (p && p == clickHandler && d.eligibleForClick) {
            ExecuteEvents::Execute<IPointerClickHandler>(p, d, &IPointerClickHandler::OnPointerClick);
        } else if (d.pointerDrag.Get() && d.dragging) {
            ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, d, &IDropHandler::OnDrop);
        }
        d.eligibleForClick = false;
        // Saved before pointerPress is cleared, for the click count of the next press.
        d.lastPress = d.pointerPress;
        d.pointerPress = nullptr;
        d.rawPointerPress = nullptr;
        // Comes after OnDrop, and dragging is still true while OnEndDrag runs.
        if (GameObject* drag = d.pointerDrag.Get(); drag && d.dragging)
            ExecuteEvents::Execute<IEndDragHandler>(drag, d, &IEndDragHandler::OnEndDrag);
        d.dragging = false;
        d.pointerDrag = nullptr;
        if (touch) {
            HandlePointerExitAndEnter(d, nullptr);
        } else if (over != d.pointerEnter.Get()) {
            // The object under the pointer may have changed while it was held.
            HandlePointerExitAndEnter(d, nullptr);
            // After the exit to nothing, the whole chain up to the root is entered anew, including
            // ancestors shared with the old object.
            HandlePointerExitAndEnter(d, over);
        }
    }
}

void EventSystem::ProcessMove(PointerEventData& d) { HandlePointerExitAndEnter(d, d.pointerCurrentRaycast.gameObject.Get()); }

void EventSystem::ProcessDrag(PointerEventData& d) {
    if (!d.IsPointerMoving() || !d.pointerDrag.Get()) return;
    // Measured from the press position, not from the last frame, so slow movement adds up until it
    // passes the threshold.
    if (!d.dragging && ShouldStartDrag(d.pressPosition, d.position, static_cast<float>(pixelDragThreshold_), d.useDragThreshold)) {
        ExecuteEvents::Execute<IBeginDragHandler>(d.pointerDrag.Get(), d, &IBeginDragHandler::OnBeginDrag);
        d.dragging = true;
    }
    if (!d.dragging) return;
    // A drag cancels the press of another object.
    if (d.pointerPress.Get() != d.pointerDrag.Get()) {
        if (GameObject* p = d.pointerPress.Get()) ExecuteEvents::Execute<IPointerUpHandler>(p, d, &IPointerUpHandler::OnPointerUp);
        d.eligibleForClick = false;
        d.pointerPress = nullptr;
        d.rawPointerPress = nullptr;
    }
    // Read again since the handlers above may have changed it. The first OnDrag follows in the
    // same frame as OnBeginDrag.
    if (GameObject* drag = d.pointerDrag.Get()) ExecuteEvents::Execute<IDragHandler>(drag, d, &IDragHandler::OnDrag);
}

// Moves the hover from d.pointerEnter to newEnter, null meaning nothing. Only the branches that
// differ are notified: between two buttons of one panel, the first gets exit, the second gets
// enter and the panel gets neither.
void EventSystem::HandlePointerExitAndEnter(PointerEventData& d, GameObject* newEnter) {
    if (!newEnter || !d.pointerEnter.Get()) {
        // Leaving everything: the innermost object first, out to the root.
        std::vector<Ref<GameObject>> hovered = d.hovered;
        std::vector<GameObject*> order;
        if (GameObject* e = d.pointerEnter.Get())
            for (Transform* t = e->transform(); t; t = t->parent()) order.push_back(t->gameObject());
        // Adds hovered objects that are no longer ancestors of pointerEnter, for example after
        // reparenting or when pointerEnter itself was destroyed, so that they get their exit too.
        for (const auto& h : hovered)
            if (GameObject* g = h.Get(); g && std::find(order.begin(), order.end(), g) == order.end()) order.push_back(g);
        d.hovered.clear();
        for (GameObject* g : order) {
            // Exit goes only to objects that were recorded as entered.
            const bool wasHovered = std::any_of(hovered.begin(), hovered.end(), [g](const Ref<GameObject>& r) { return r.Get() == g; });
            if (wasHovered) ExecuteEvents::Execute<IPointerExitHandler>(g, d, &IPointerExitHandler::OnPointerExit);
        }
        if (!newEnter) {
            d.pointerEnter = nullptr;
            return;
        }
    }
    if (d.pointerEnter.Get() == newEnter) return;
    GameObject* common = FindCommonRoot(d.pointerEnter.Get(), newEnter);
    if (GameObject* old = d.pointerEnter.Get()) {
        for (Transform* t = old->transform(); t; t = t->parent()) {
            if (common && common->transform() == t) break;
            GameObject* g = t->gameObject();
            ExecuteEvents::Execute<IPointerExitHandler>(g, d, &IPointerExitHandler::OnPointerExit);
            // Also drops references to objects that have been destroyed since they were entered.
            d.hovered.erase(std::remove_if(d.hovered.begin(), d.hovered.end(),
                                           [g](const Ref<GameObject>& r) { return r.Get() == g || !r.Get(); }),
                            d.hovered.end());
        }
    }
    // Set before the enter handlers run, so they see the new object in the event data.
    d.pointerEnter = newEnter;
    for (Transform* t = newEnter->transform(); t; t = t->parent()) {
        GameObject* g = t->gameObject();
        // Ancestors from the common one upwards are already hovered. Without a common one, the
        // walk goes on to the root.
        if (g == common) break;
        ExecuteEvents::Execute<IPointerEnterHandler>(g, d, &IPointerEnterHandler::OnPointerEnter);
        d.hovered.emplace_back(g);
    }
}

}  // namespace Engine
