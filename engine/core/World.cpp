/*
 * Owns a world's game objects and runs their lives from adoption through frame callbacks to
 * destruction, along with copies and scene changes. objects_ holds ownership, while roots_ gives
 * the order in which the tree walks start. Activation goes through UpdateBehaviour: callers change
 * a flag, then call it to send the callbacks that are due. Starts, destroys and scene changes are
 * queued and swapped out before they run, since callbacks may add more; Refs and watches skip what
 * a callback destroyed. A behaviour joins RunUpdates only after RunStarts has started it, and
 * RunLateUpdates uses the list RunUpdates made.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <array>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Engine {

namespace {

World* g_current = nullptr;

World& Fallback() {
    static World* w = new World();  // kept until exit on purpose: objects may outlive statics
    return *w;
}

// Repeated passes over work that may create more work stop here rather than spin.
constexpr int kMaxPasses = 64;

}  // namespace

World::World() {
    // Keep-alive and loaded scenes draw handles from one counter, so they cannot clash. The
    // keep-alive record stays out of scenes and is thus not counted or found by name.
    keepAlive.handle = nextSceneHandle++;
    SceneRecord start{nextSceneHandle++, "", -1};
    scenes.push_back(start);
    activeScene = start.handle;
}

World::~World() { Clear(); }

// With no world set, the fallback is used and is created on first need.
World& World::Current() { return g_current ? *g_current : Fallback(); }

// Returns the previous world, or null if none was set, so that a caller can put it back.
World* World::SetCurrent(World* w) {
    World* prev = g_current;
    g_current = w;
    return prev;
}

void World::Guard(const Object* where, const char* what, const std::function<void()>& fn) {
    Guarded(where, what, fn);
}

// Called inside the catch block, so the exception is still current.
void World::LogGuarded(const Object* where, const char* what) {
    // Gives for example Player.Update on "Hero"; without an object the text is just what.
    std::string context = where ? where->TypeName() + "." + what : std::string(what);
    if (where) context += " on \"" + where->name() + "\"";
    Log::Exception(std::current_exception(), context);
}

void World::ForEachComponent(GameObject* go, void (Component::*callback)()) {
    if (!go) return;
    // Most objects have a handful of components: their snapshot needs no heap. The watch
    // leaves out those that an earlier callback destroyed.
    constexpr std::size_t kInline = 8;
    // The count is fixed here, so components added by a callback are not called in this round.
    const std::size_t count = go->components_.size();
    std::array<Object*, kInline> inlineSnapshot;
    std::vector<Object*> heapSnapshot;
    Object** snapshot = inlineSnapshot.data();
    if (count > kInline) {
        heapSnapshot.resize(count);
        snapshot = heapSnapshot.data();
    }
    for (std::size_t i = 0; i < count; ++i) snapshot[i] = go->components_[i].get();
    detail::DestroyWatch watch(snapshot, count);
    for (std::size_t i = 0; i < count; ++i) {
        auto* c = static_cast<Component*>(watch.Get(i));
        if (!c) continue;
        // A behaviour gets no notification before its Awake.
        if (auto* b = c->behaviour_; b && !b->awoken_) continue;
        Guarded(c, "callback", [&] { (c->*callback)(); });
    }
}

// ---- objects ----

bool World::Owns(const GameObject* go) const {
    // worldSlot_ is the object's index in objects_, or -1 once released. The range is checked
    // before indexing, and the last comparison rejects a slot that now holds another object.
    const std::ptrdiff_t slot = go->worldSlot_;
    return go->world_ == this && slot >= 0 && static_cast<std::size_t>(slot) < objects_.size() &&
           objects_[static_cast<std::size_t>(slot)].get() == go;
}

// Deletes go: the last object moves into its slot.
void World::Release(GameObject* go) {
    if (!Owns(go)) return;
    const auto slot = static_cast<std::size_t>(go->worldSlot_);
    // The object dies at the end of the function, when the list is consistent again. Releasing
    // slot 1 of 4 moves the object of slot 3 into slot 1, so the order of objects_ says nothing
    // about the hierarchy.
    std::unique_ptr<GameObject> doomed = std::move(objects_[slot]);
    if (slot + 1 != objects_.size()) {
        objects_[slot] = std::move(objects_.back());
        objects_[slot]->worldSlot_ = static_cast<std::ptrdiff_t>(slot);
    }
    objects_.pop_back();
    // Owns now answers false for the object, also while its destructor runs.
    doomed->worldSlot_ = -1;
}

GameObject* World::Adopt(std::unique_ptr<GameObject> go, Transform* parent) {
    GameObject* raw = go.get();
    raw->world_ = this;
    // The size before the push is the slot the object is about to get; Owns and Release depend on
    // it.
    raw->worldSlot_ = static_cast<std::ptrdiff_t>(objects_.size());
    objects_.push_back(std::move(go));
    // A parent from another world is ignored and the object becomes a root here.
    if (parent && parent->gameObject() && parent->gameObject()->world_ != this) parent = nullptr;
    if (parent && parent->gameObject()) {
        raw->transform_->parent_ = parent;
        // Room for a few children at once, so that the first ones do not regrow the list step by step.
        if (parent->children_.empty()) parent->children_.reserve(3);
        parent->children_.push_back(raw->transform_);
        raw->sceneHandle_ = parent->gameObject()->sceneHandle_;
        // Copy adopts its objects while they are under construction and notifies the outer parent
        // once itself at the end.
        if (!raw->constructing_) ForEachComponent(parent->gameObject(), &Component::OnTransformChildrenChanged);
    } else {
        raw->sceneHandle_ = targetSceneForNewObjects();
        roots_.push_back(raw);
    }
    return raw;
}

void World::ComponentAdded(Component* c) {
    if (auto* b = c->behaviour_) UpdateBehaviour(b);
}

// Compares what the behaviour should be with what it was last told (onEnableCalled_), so a
// repeated call without a change sends nothing. Awake depends only on the object being active;
// OnEnable also needs the behaviour to be enabled.
void World::UpdateBehaviour(Behaviour* b) {
    GameObject* go = b->gameObject_;
    if (!go) return;
    detail::DestroyWatch alive(b);
    bool active = go->activeInHierarchy() && !b->destroying_;
    if (active && !b->awoken_) {
        // Set before the call, so that a nested update from inside Awake does not run it again.
        b->awoken_ = true;
        Guarded(b, "Awake", [&] { b->Awake(); });
        if (!alive.Get()) return;
        // Awake may have deactivated the object or begun to destroy the behaviour, so the state is
        // worked out again.
        active = go->activeInHierarchy() && !b->destroying_;
    }
    bool should = active && b->enabled_;
    if (should && !b->onEnableCalled_) {
        b->onEnableCalled_ = true;
        // Start is queued at most once. Switching off and on again before RunStarts finds
        // startQueued_ still set and adds no second entry.
        if (!b->started_ && !b->startQueued_) {
            b->startQueued_ = true;
            pendingStarts_.emplace_back(b);
        }
        Guarded(b, "OnEnable", [&] { b->OnEnable(); });
    } else if (!should && b->onEnableCalled_) {
        b->onEnableCalled_ = false;
        // Routines end before OnDisable runs, so none that was running outlives the enabled state.
        if (b->routineCount_ > 0) routines_.StopAll(b);
        Guarded(b, "OnDisable", [&] { b->OnDisable(); });
    }
}

void World::RefreshSubtree(GameObject* go) {
    Ref<GameObject> self(go);
    // Callbacks may add or remove components and children or destroy this object, so both lists
    // are copied as Refs before use. An object's own behaviours come before those of its children.
    std::vector<Ref<Behaviour>> behaviours;
    for (auto& c : go->components_)
        if (auto* b = c->behaviour_) behaviours.emplace_back(b);
    for (auto& r : behaviours)
        if (Behaviour* b = r.Get()) UpdateBehaviour(b);
    if (!self) return;
    std::vector<Ref<GameObject>> kids;
    for (Transform* t : go->transform_->children_) kids.emplace_back(t->gameObject());
    for (auto& k : kids) {
        // A child that a callback moved elsewhere is left out; SetParent refreshes it if its state
        // changed.
        GameObject* child = k.Get();
        // A child that is inactive by itself did not change state.
        if (child && child->activeSelf_ && child->transform_->parent_ == go->transform_) RefreshSubtree(child);
    }
}

void World::SetActive(GameObject* go, bool value) {
    if (go->activeSelf_ == value) return;
    // Under an inactive parent only the flag changes: the effective state stays the same and no
    // callbacks run.
    bool was = go->activeInHierarchy();
    go->activeSelf_ = value;
    if (go->activeInHierarchy() != was) RefreshSubtree(go);
}

void World::SetEnabled(Behaviour* b, bool value) {
    if (b->enabled_ == value) return;
    b->enabled_ = value;
    UpdateBehaviour(b);
}

void World::RootChanged(GameObject* go, bool isRoot) {
    if (isRoot) {
        // A new root goes to the end, behind the existing ones.
        roots_.push_back(go);
    } else {
        auto it = std::find(roots_.begin(), roots_.end(), go);
        if (it != roots_.end()) roots_.erase(it);
    }
}

void World::MoveToScene(GameObject* go, int sceneHandle) {
    std::vector<GameObject*> subtree;
    CollectSubtree(go, subtree);
    // Each object stores its scene handle itself, so the whole subtree has to be rewritten.
    for (GameObject* g : subtree) g->sceneHandle_ = sceneHandle;
}

int World::RootSiblingIndex(const GameObject* go) const {
    // roots_ mixes the scenes, but only roots of the same scene count: in the order A, B, A the
    // third has index 1.
    int i = 0;
    for (GameObject* r : roots_) {
        if (r == go) return i;
        if (r->sceneHandle_ == go->sceneHandle_) ++i;
    }
    return 0;
}

void World::SetRootSiblingIndex(GameObject* go, int index) {
    auto it = std::find(roots_.begin(), roots_.end(), go);
    if (it == roots_.end()) return;
    roots_.erase(it);
    // Maps sibling indices to places in roots_. If the others lie as A, B, A, an object of A sees
    // places 0 and 2: index 1 inserts it at 2, before the second A, and index 5 at 3, right behind
    // it.
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i]->sceneHandle_ == go->sceneHandle_) positions.push_back(i);
    index = std::max(index, 0);
    std::size_t at;
    if (static_cast<std::size_t>(index) < positions.size()) at = positions[static_cast<std::size_t>(index)];
    else at = positions.empty() ? roots_.size() : positions.back() + 1;
    roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(at), go);
}

void World::CollectSubtree(GameObject* go, std::vector<GameObject*>& out) const {
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        out.push_back(g);
        const auto& kids = g->transform_->children_;
        // Children are pushed in reverse so that they are popped in order. A with children B and
        // D, and C below B, comes out as A, B, C, D: parents always precede their descendants,
        // which destruction relies on when it goes backwards.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
    }
}

void World::CollectRunning(std::vector<Ref<Behaviour>>& out) const {
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        // Skipping an object here also leaves out everything below it, as its children are never
        // pushed.
        if (!g->activeSelf_ || g->constructing_ || g->destroying_) continue;
        for (auto& c : g->components_) {
            if (auto* b = c->behaviour_; b && b->started_ && b->onEnableCalled_) out.emplace_back(b);
        }
        const auto& kids = g->transform_->children_;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
    }
}

// ---- frame steps ----

void World::RunStarts() {
    // Behaviours queued by a Start are started in the next pass of the same call. After 64 passes
    // the rest stays queued for the next call.
    for (int pass = 0; pass < kMaxPasses && !pendingStarts_.empty(); ++pass) {
        std::vector<Ref<Behaviour>> list;
        list.swap(pendingStarts_);
        for (auto& r : list) {
            Behaviour* b = r.Get();
            if (!b) continue;
            b->startQueued_ = false;
            // One that was switched off in the meantime drops out of the queue; with startQueued_
            // cleared, UpdateBehaviour queues it again when it is next enabled.
            if (b->started_ || !b->onEnableCalled_) continue;
            b->started_ = true;
            Guard(b, "Start", [&] { b->Start(); });
        }
    }
}

void World::RunUpdates() {
    running_.clear();
    // The list is fixed before the first Update, so behaviours that appear during this pass wait
    // for the next one.
    CollectRunning(running_);
    for (auto& r : running_) {
        Behaviour* b = r.Get();
        // Checked again because an earlier Update may have switched this one off.
        if (b && b->started_ && b->onEnableCalled_) Guard(b, "Update", [&] { b->Update(); });
    }
}

void World::RunLateUpdates() {
    // Uses the list collected by RunUpdates, so a behaviour that was not running then gets no
    // LateUpdate either.
    for (auto& r : running_) {
        Behaviour* b = r.Get();
        if (b && b->started_ && b->onEnableCalled_) Guard(b, "LateUpdate", [&] { b->LateUpdate(); });
    }
    running_.clear();
}

// Reaches disabled behaviours too, provided they are awake and their object is active. Recipients
// are gathered before the first call. fn is called without a guard, so both callers wrap their
// callback in Guard.
void World::Broadcast(const std::function<void(Behaviour*)>& fn) {
    std::vector<Ref<Behaviour>> all;
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (!g->activeSelf_ || g->constructing_ || g->destroying_) continue;
        for (auto& c : g->components_)
            if (auto* b = c->behaviour_; b && b->awoken_ && !b->destroying_) all.emplace_back(b);
        const auto& kids = g->transform_->children_;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    for (auto& r : all)
        if (Behaviour* b = r.Get()) fn(b);
}

void World::BroadcastPause(bool paused) {
    Broadcast([paused](Behaviour* b) { Guard(b, "OnApplicationPause", [&] { b->OnApplicationPause(paused); }); });
}

void World::BroadcastQuit() {
    Broadcast([](Behaviour* b) { Guard(b, "OnApplicationQuit", [&] { b->OnApplicationQuit(); }); });
}

// ---- destruction ----

void World::ScheduleDestroy(Object* obj, float delay) {
    if (auto* t = dynamic_cast<Transform*>(obj)) {
        Log::Error("A Transform cannot be destroyed on its own; destroy its game object (\"" + t->name() + "\")");
        return;
    }
    // Due times use scaled time: at time 10 a delay of 2 falls due at 12, and while timeScale is 0
    // it does not come nearer. Negative delays count as 0.
    pendingDestroys_.push_back({Ref<Object>(obj), Time::timeAsDouble() + std::max(0.0f, delay), Time::frameCount()});
}

void World::ProcessDestroys() {
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        std::vector<PendingDestroy> list;
        // Taking the queue out lets OnDestroy schedule more without disturbing the loop. Another
        // pass follows whenever something was destroyed, so those without delay go in the same
        // call, up to 64 passes.
        list.swap(pendingDestroys_);
        const double now = Time::timeAsDouble();
        bool any = false;
        std::vector<PendingDestroy> later;
        for (auto& p : list) {
            Object* o = p.target.Get();
            if (!o) continue;
            // The tolerance absorbs rounding in the summed frame times, which could otherwise put
            // an object off by a frame.
            if (p.due <= now + 1e-6) {
                DestroyNow(o);
                any = true;
            } else {
                later.push_back(std::move(p));
            }
        }
        // Entries added during the pass join those not yet due, and both go back into the queue.
        later.insert(later.end(), std::make_move_iterator(pendingDestroys_.begin()),
                     std::make_move_iterator(pendingDestroys_.end()));
        pendingDestroys_ = std::move(later);
        if (!any) break;
    }
}

void World::DestroyNow(Object* obj) {
    if (!obj || !obj->IsAlive()) return;
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        DestroyGameObject(go);
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("A Transform cannot be destroyed on its own; destroy its game object (\"" + c->name() + "\")");
            return;
        }
        DestroyComponent(c);
    } else {
        // Other kinds of object are not held by the world: they are told and marked dead, but not
        // deleted here.
        Guard(obj, "OnDestroyObject", [&] { obj->OnDestroyObject(); });
        obj->Invalidate();
    }
}

void World::DestroyGameObject(GameObject* go) {
    if (go->destroying_ || !Owns(go)) return;
    std::vector<GameObject*> subtree;
    CollectSubtree(go, subtree);
    // The whole subtree is flagged before any callback, so a nested destroy of a member returns at
    // once and SetParent will not move one out.
    for (GameObject* g : subtree) g->destroying_ = true;

    // Now inactive: running behaviours get OnDisable.
    std::vector<Ref<Behaviour>> behaviours;
    for (GameObject* g : subtree)
        for (auto& c : g->components_)
            if (auto* b = c->behaviour_) behaviours.emplace_back(b);
    // Every OnDisable in the subtree comes before the first OnDestroy, so no OnDestroy meets a
    // neighbour still waiting for its OnDisable.
    for (auto& r : behaviours)
        if (Behaviour* b = r.Get()) UpdateBehaviour(b);
    for (auto& r : behaviours) {
        Behaviour* b = r.Get();
        if (!b || b->destroying_) continue;
        b->destroying_ = true;
        if (b->routineCount_ > 0) routines_.StopAll(b);
        // A behaviour that never had Awake gets no OnDestroy.
        if (b->awoken_) Guard(b, "OnDestroy", [&] { b->OnDestroy(); });
        // Stops routines that OnDestroy itself started.
        if (b->routineCount_ > 0) routines_.StopAll(b);
    }

    // Callbacks may have added children; they go too.
    subtree.clear();
    CollectSubtree(go, subtree);

    Transform* parent = go->transform_->parent_;
    // Unlinked from the parent or the root list first, so that neither keeps a pointer to an
    // object about to be deleted.
    if (parent) {
        parent->RemoveChild(go->transform_);
        go->transform_->parent_ = nullptr;
    } else {
        RootChanged(go, false);
    }
    // Everything is marked dead before the first delete, so the destructors do not run among
    // objects that still count as alive.
    for (GameObject* g : subtree) {
        g->destroying_ = true;
        for (auto& c : g->components_) {
            c->destroying_ = true;
            c->Invalidate();
        }
        g->Invalidate();
    }
    // Children before parents, so no object outlives the transform it points at.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) Release(*it);

    // Told last, when its child list no longer holds the object, and not at all if the parent is
    // going too.
    if (parent && parent->gameObject() && !parent->gameObject()->destroying_)
        ForEachComponent(parent->gameObject(), &Component::OnTransformChildrenChanged);
}

void World::DestroyComponent(Component* c) {
    GameObject* go = c->gameObject_;
    // When the whole object is being destroyed, DestroyGameObject deals with its components.
    if (!go || c->destroying_ || go->destroying_) return;
    if (auto* b = c->behaviour_) {
        // OnDisable or OnDestroy may destroy the whole game object and this component with it, so
        // the Ref is checked after each of them.
        Ref<Behaviour> alive(b);
        // The flag makes the behaviour count as inactive, so the following UpdateBehaviour sends
        // OnDisable if it was enabled.
        b->destroying_ = true;
        UpdateBehaviour(b);
        if (!alive) return;
        if (b->routineCount_ > 0) routines_.StopAll(b);
        if (b->awoken_) Guard(b, "OnDestroy", [&] { b->OnDestroy(); });
        if (!alive) return;
        if (b->routineCount_ > 0) routines_.StopAll(b);
    }
    c->destroying_ = true;
    c->Invalidate();
    auto& list = go->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) {
        // Moved out before the erase, so the destructor runs when the list no longer contains the
        // component.
        std::unique_ptr<Component> doomed = std::move(*it);
        list.erase(it);
    }
}

void World::DontDestroyOnLoad(Object* obj) {
    GameObject* go = dynamic_cast<GameObject*>(obj);
    if (!go)
        if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
    if (!go) return;
    // Below a parent the object belongs to the parent's scene and goes when the parent goes, so
    // only roots can be kept.
    if (go->transform_->parent_) {
        Log::Warning("DontDestroyOnLoad only works for root objects (\"" + go->name() + "\")");
        return;
    }
    // LoadSceneNow spares roots with this handle when a single load clears the world.
    MoveToScene(go, keepAlive.handle);
}

void World::Clear() {
    clearing_ = true;
    // OnDestroy may create new roots, so the list is worked through again until it is empty, up to
    // 64 times.
    for (int pass = 0; pass < kMaxPasses && !roots_.empty(); ++pass) {
        std::vector<Ref<GameObject>> roots(roots_.begin(), roots_.end());
        for (auto& r : roots)
            if (GameObject* g = r.Get()) DestroyGameObject(g);
    }
    // Routines without an owner did not end with the objects and are stopped here.
    routines_.StopEverything();
    pendingStarts_.clear();
    pendingDestroys_.clear();
    running_.clear();
    clearing_ = false;
}

// ---- copies ----

GameObject* World::Copy(const GameObject* original, Transform* parent, bool worldSpace, CloneMap* mapOut,
                        const std::pair<Vector3, Quaternion>* placement) {
    if (!original || !original->IsAlive()) {
        Log::Error("Instantiate: the object to copy is null");
        return nullptr;
    }
    // The copy becomes a root instead of joining a parent that is being destroyed.
    if (parent && (!parent->gameObject() || parent->gameObject()->destroying_)) parent = nullptr;
    CloneMap localMap;
    CloneMap& map = mapOut ? *mapOut : localMap;
    std::vector<GameObject*> made;

    // Copies one object, then its children below the new transform. No callback of the copy runs
    // here, because other parts do not exist yet.
    std::function<GameObject*(const GameObject*, Transform*)> build = [&](const GameObject* src, Transform* dstParent) {
        std::unique_ptr<Component> tc = src->transform_->Clone();
        std::unique_ptr<Transform> t(dynamic_cast<Transform*>(tc.get()));
        if (t) {
            // Both pointers hold the same object at this point; the release leaves t as its only
            // owner.
            tc.release();
        } else {
            Log::Error(src->transform_->TypeName() + " cannot be copied (no ENGINE_CLONEABLE); a plain Transform is used");
            t = std::make_unique<Transform>(*src->transform_);
        }
        std::unique_ptr<GameObject> go(new GameObject(src->name(), std::move(t)));
        go->layer_ = src->layer_;
        go->tag_ = src->tag_;
        go->activeSelf_ = src->activeSelf_;
        // Keeps the half-built copy out of the update and broadcast walks until its references are
        // remapped.
        go->constructing_ = true;
        GameObject* raw = Adopt(std::move(go), dstParent);
        made.push_back(raw);
        map.Add(src, raw);
        map.Add(src->transform_, raw->transform_);
        // Starts at 1 because the transform was copied above.
        for (std::size_t i = 1; i < src->components_.size(); ++i) {
            const Component* sc = src->components_[i].get();
            if (sc->destroying_) continue;
            std::unique_ptr<Component> cc = sc->Clone();
            if (!cc) {
                Log::Error(sc->TypeName() + " cannot be copied (no ENGINE_CLONEABLE); the copy of \"" + src->name() +
                           "\" goes without it");
                continue;
            }
            // Attached directly, without ComponentAdded, so Awake waits for RefreshSubtree at the
            // end.
            cc->gameObject_ = raw;
            map.Add(sc, cc.get());
            raw->components_.push_back(std::move(cc));
        }
        for (Transform* child : src->transform_->children_) build(child->gameObject(), raw->transform_);
        return raw;
    };

    GameObject* root = build(original, parent);
    root->SetName(original->name() + "(Clone)");

    Transform* rt = root->transform_;
    // An explicit placement wins. Otherwise a root copy or worldSpace takes the original's world
    // position and rotation, and a copy under a parent without worldSpace keeps the local values.
    if (placement) {
        rt->SetPositionAndRotation(placement->first, placement->second);
    } else if (!parent || worldSpace) {
        rt->SetPositionAndRotation(original->transform_->position(), original->transform_->rotation());
        if (parent) {
            Vector3 want = original->transform_->lossyScale();
            Vector3 have = parent->lossyScale();
            // Local scale is the wanted world scale over the parent's: 2 under a parent of 4 gives
            // 0.5. Where the parent's scale is 0 the wanted value is used as it is.
            auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
            rt->SetLocalScale({div(want.x, have.x), div(want.y, have.y), div(want.z, have.z)});
        }
    }

    // Needs the complete map: a component may refer to an object that was copied after it.
    for (GameObject* g : made)
        for (auto& c : g->components_) {
            Component* cp = c.get();
            Guard(cp, "RemapReferences", [&] { cp->RemapReferences(map); });
        }
    // Cleared on the whole copy before the first callback, so none sees a part still marked as
    // under construction.
    for (GameObject* g : made) g->constructing_ = false;

    Ref<GameObject> alive(root);
    if (parent) ForEachComponent(parent->gameObject(), &Component::OnTransformChildrenChanged);
    if (alive && root->activeInHierarchy()) RefreshSubtree(root);
    // Null if one of the callbacks above destroyed the copy.
    return alive.Get();
}

// ---- engine scenes ----

const World::SceneRecord* World::FindScene(int handle) const {
    // 0 stands for no scene, as in a load request that has no handle yet.
    if (handle == 0) return nullptr;
    if (handle == keepAlive.handle) return &keepAlive;
    for (const auto& s : scenes)
        if (s.handle == handle) return &s;
    return nullptr;
}

void World::ProcessPendingScenes() {
    for (int pass = 0; pass < kMaxPasses && !pendingScenes.empty(); ++pass) {
        std::vector<PendingScene> list;
        // Scene changes requested during a load or unload land in the emptied queue and run in the
        // next pass of this same call.
        list.swap(pendingScenes);
        for (const auto& p : list) {
            if (p.kind == PendingKind::Load) {
                const SceneEntry* entry = nullptr;
                for (const auto& e : registry)
                    if ((!p.name.empty() && e.name == p.name) || (p.name.empty() && e.buildIndex == p.buildIndex)) entry = &e;
                if (entry) {
                    SceneEntry copy = *entry;  // the build may register scenes
                    LoadSceneNow(copy, p.mode);
                }
            } else {
                // A handle names the scene directly; only without one is it searched by name, or
                // by index if the name is empty.
                int handle = p.handle;
                if (!handle) {
                    for (const auto& s : scenes)
                        if ((!p.name.empty() && s.name == p.name) || (p.name.empty() && s.buildIndex == p.buildIndex)) {
                            handle = s.handle;
                            break;
                        }
                }
                if (handle) UnloadSceneNow(handle);
                else Log::Error("UnloadScene: the scene is not loaded");
            }
        }
    }
}

void World::LoadSceneNow(const SceneEntry& entry, LoadSceneMode mode) {
    if (mode == LoadSceneMode::Single) {
        // The objects go while their scenes are still listed, so OnDestroy can still look its
        // scene up.
        std::vector<Ref<GameObject>> doomed;
        for (GameObject* r : roots_)
            if (r->sceneHandle_ != keepAlive.handle) doomed.emplace_back(r);
        for (auto& r : doomed)
            if (GameObject* g = r.Get()) DestroyGameObject(g);
        std::vector<SceneRecord> old;
        // The list is emptied before the events, so sceneUnloaded handlers find none of the old
        // scenes. Each event has its own try, so one throwing handler does not cost the other
        // scenes theirs.
        old.swap(scenes);
        for (const auto& s : old) {
            try {
                sceneUnloaded.Raise(EngineScene(s.handle));
            } catch (...) {
                Log::Exception(std::current_exception(), "sceneUnloaded handler");
            }
        }
    }
    SceneRecord rec{nextSceneHandle++, entry.name, entry.buildIndex};
    scenes.push_back(rec);
    int previousActive = activeScene;
    // A single load makes the new scene active before it is built; an additive one leaves the
    // active scene alone.
    if (mode == LoadSceneMode::Single) activeScene = rec.handle;
    // Saved and put back rather than cleared, because a build function may itself call
    // ProcessPending and run another load inside this one.
    int previousBuilding = buildingScene;
    buildingScene = rec.handle;
    // If the build throws, the error is logged and the scene stays loaded with what was made so
    // far.
    Guard(nullptr, ("building scene " + entry.name).c_str(), [&] {
        if (entry.build) entry.build();
    });
    buildingScene = previousBuilding;
    try {
        if (mode == LoadSceneMode::Single)
            activeSceneChanged.Raise(EngineScene(previousActive), EngineScene(activeScene));
        sceneLoaded.Raise(EngineScene(rec.handle), mode);
    } catch (...) {
        Log::Exception(std::current_exception(), "scene event handler");
    }
}

void World::UnloadSceneNow(int handle) {
    auto it = std::find_if(scenes.begin(), scenes.end(), [handle](const SceneRecord& s) { return s.handle == handle; });
    if (it == scenes.end()) {
        Log::Error("UnloadScene: the scene is not loaded");
        return;
    }
    // One scene always stays loaded, so there is another to become active below.
    if (scenes.size() == 1) {
        Log::Error("UnloadScene: the last loaded scene cannot be unloaded (\"" + it->name + "\")");
        return;
    }
    std::vector<Ref<GameObject>> doomed;
    for (GameObject* r : roots_)
        if (r->sceneHandle_ == handle) doomed.emplace_back(r);
    for (auto& r : doomed)
        if (GameObject* g = r.Get()) DestroyGameObject(g);
    // Searched again because callbacks during the destruction may have changed the list, which
    // would leave the old iterator invalid.
    it = std::find_if(scenes.begin(), scenes.end(), [handle](const SceneRecord& s) { return s.handle == handle; });
    if (it != scenes.end()) scenes.erase(it);
    try {
        // The scene is already off the list, so the first remaining one takes over, and
        // activeSceneChanged comes before sceneUnloaded.
        if (activeScene == handle && !scenes.empty()) {
            activeScene = scenes.front().handle;
            activeSceneChanged.Raise(EngineScene(handle), EngineScene(activeScene));
        }
        sceneUnloaded.Raise(EngineScene(handle));
    } catch (...) {
        Log::Exception(std::current_exception(), "scene event handler");
    }
}

}  // namespace Engine
