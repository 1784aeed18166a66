/*
 * Keeps the local placement as the source of truth and derives world values by walking up the
 * parents. The local setters compare first, then store, take a fresh stamp and call
 * OnLocalTransformChanged; the world setters convert into the parent's space and end in the local
 * ones. The world matrix is cached and rebuilt when the newest stamp on the way to the root
 * differs from the cached one. SetParent involves the World as well: it moves the object between
 * child lists, root list and scenes before it runs callbacks.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {

namespace {

// One counter serves all transforms, so a new stamp is higher than every earlier one. version()
// needs this: the maximum along a path must rise when anything on it is stamped.
std::uint64_t NextVersion() {
    static std::uint64_t counter = 0;
    return ++counter;
}

// Exact, without tolerance: the smallest movement counts as a change. A NaN is not equal to
// itself, so such a value is stored and stamped each time.
bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

}  // namespace

Transform::Transform() : localVersion_(NextVersion()) {}

// The cached matrix is not copied; cachedVersion_ starts at its all-ones default, so the first
// request computes it.
Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_),
      localVersion_(NextVersion()) {}

Transform::~Transform() = default;

void Transform::SetLocalPosition(const Vector3& p) {
    if (Same(p, localPosition_)) return;
    localPosition_ = p;
    localVersion_ = NextVersion();
    OnLocalTransformChanged();
}

void Transform::SetLocalRotation(const Quaternion& r) {
    // Normalized before the comparison, so the same rotation given at another length is not taken
    // for a change merely because of its length.
    Quaternion n = r.normalized();
    if (Same(n, localRotation_)) return;
    localRotation_ = n;
    localVersion_ = NextVersion();
    OnLocalTransformChanged();
}

void Transform::SetLocalScale(const Vector3& s) {
    if (Same(s, localScale_)) return;
    localScale_ = s;
    localVersion_ = NextVersion();
    OnLocalTransformChanged();
}

// Sets both with a single stamp and a single OnLocalTransformChanged, where two separate setters
// would give two of each.
void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& r) {
    Quaternion n = r.normalized();
    if (Same(p, localPosition_) && Same(n, localRotation_)) return;
    localPosition_ = p;
    localRotation_ = n;
    localVersion_ = NextVersion();
    OnLocalTransformChanged();
}

void Transform::MarkChanged() { localVersion_ = NextVersion(); }

// With stamps 7 here, 12 on the parent and 9 on the root the result is 12; a change of the root
// then stamps it 13 or more, and the result follows.
std::uint64_t Transform::version() const {
    std::uint64_t v = localVersion_;
    for (const Transform* t = parent_; t; t = t->parent_) v = std::max(v, t->localVersion_);
    return v;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    std::uint64_t v = version();
    if (v == cachedVersion_) return cachedWorld_;
    Matrix4x4 local = localMatrix();
    // Recursion lets each ancestor refresh its own cache on the way. The parent stands on the
    // left, so the local placement is applied first.
    cachedWorld_ = parent_ ? parent_->localToWorldMatrix() * local : local;
    cachedVersion_ = v;
    return cachedWorld_;
}

// Inverted anew on each call; only the forward matrix is cached.
Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

Vector3 Transform::position() const {
    if (!parent_) return localPosition_;
    const Matrix4x4& m = localToWorldMatrix();
    // Elements 12 to 14 are the translation column.
    return {m.m[12], m.m[13], m.m[14]};
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    return parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
}

void Transform::SetRotation(const Quaternion& r) {
    // World rotation is parent * local, so the local one is the inverse of the parent's times r.
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * r : r);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& r) {
    if (!parent_) {
        SetLocalPositionAndRotation(p, r);
        return;
    }
    SetLocalPositionAndRotation(parent_->InverseTransformPoint(p), Quaternion::Inverse(parent_->rotation()) * r);
}

// Under an unrotated parent scaled by 2, a child scaled by 3 yields 6.
Vector3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    // Undo the world rotation; what is left on the diagonal is the scale.
    Matrix4x4 s = Matrix4x4::Rotate(Quaternion::Inverse(rotation())) * localToWorldMatrix();
    return {s(0, 0), s(1, 1), s(2, 2)};
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Log::Error("Transform child out of bounds: " + std::to_string(index));
        return nullptr;
    }
    return children_[static_cast<std::size_t>(index)];
}

bool Transform::IsChildOf(const Transform* p) const {
    if (!p) return false;
    // Starts at this transform itself, so SetParent refuses itself and its descendants with one
    // test.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == p) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* go = gameObject();
    if (!go || newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("SetParent refused: \"" + go->name() + "\" cannot become a child of itself or of its descendant");
        return;
    }
    // Refused without an error: a subtree being destroyed has to keep its shape while its
    // callbacks run.
    if (go->destroying_ || (newParent && newParent->gameObject() && newParent->gameObject()->destroying_)) return;
    World& world = go->world();
    if (newParent && (!newParent->gameObject() || &newParent->gameObject()->world() != &world)) {
        Log::Error("SetParent refused: the new parent belongs to another world");
        return;
    }
    // Taken before the move and compared at the end, to learn whether the move itself switched the
    // object on or off.
    bool wasActive = go->activeInHierarchy();

    Vector3 worldPos;
    Quaternion worldRot;
    Matrix4x4 worldMatrix;
    // Must be read while parent_ is still the old one, since all three are derived through it. The
    // matrix is copied because localToWorldMatrix returns a reference to the cache.
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldMatrix = localToWorldMatrix();
    }

    Transform* oldParent = parent_;
    // A transform is listed in one place, its parent's children or the world's roots, so it leaves
    // one before it enters the other.
    if (oldParent) oldParent->RemoveChild(this);
    else world.RootChanged(go, false);
    parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(this);
        // The whole subtree takes on the new parent's scene. An object that becomes a root keeps
        // the scene it had.
        world.MoveToScene(go, newParent->gameObject()->sceneHandle_);
    } else {
        world.RootChanged(go, true);
    }
    // Needed even if no local value changes: with 9 here, 5 on the old parent and 7 on the new one
    // the maximum would stay 9 and the old matrix would pass as current.
    localVersion_ = NextVersion();

    if (worldPositionStays) {
        if (newParent) {
            // The local matrix that would reproduce the old world matrix. Undoing its rotation
            // leaves the scale on the diagonal: world scale 2 under a parent scaled by 4 gives
            // 0.5. Any shear is dropped, as a scale vector cannot hold it.
            Matrix4x4 local = newParent->worldToLocalMatrix() * worldMatrix;
            localPosition_ = newParent->InverseTransformPoint(worldPos);
            localRotation_ = (Quaternion::Inverse(newParent->rotation()) * worldRot).normalized();
            Matrix4x4 s = Matrix4x4::Rotate(Quaternion::Inverse(localRotation_)) * local;
            localScale_ = {s(0, 0), s(1, 1), s(2, 2)};
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            Matrix4x4 s = Matrix4x4::Rotate(Quaternion::Inverse(worldRot)) * worldMatrix;
            localScale_ = {s(0, 0), s(1, 1), s(2, 2)};
        }
        // The fields were written directly, past the setters, so the stamp and the hook are given
        // by hand.
        localVersion_ = NextVersion();
        OnLocalTransformChanged();
    }

    // Callbacks come after links, scene and placement are all settled, because they may read or
    // change the hierarchy.
    if (oldParent) World::ForEachComponent(oldParent->gameObject(), &Component::OnTransformChildrenChanged);
    if (newParent) World::ForEachComponent(newParent->gameObject(), &Component::OnTransformChildrenChanged);
    NotifyParentChanged();
    if (go->activeInHierarchy() != wasActive) world.RefreshSubtree(go);
}

void Transform::NotifyParentChanged() {
    std::vector<GameObject*> subtree;
    gameObject()->world().CollectSubtreePublic(gameObject(), subtree);
    // A callback may destroy objects further down the list; the Refs let those be skipped.
    std::vector<Ref<GameObject>> refs(subtree.begin(), subtree.end());
    for (auto& r : refs) {
        if (GameObject* g = r.Get()) World::ForEachComponent(g, &Component::OnTransformParentChanged);
    }
}

void Transform::RemoveChild(Transform* c) {
    auto it = std::find(children_.begin(), children_.end(), c);
    if (it != children_.end()) children_.erase(it);
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    return gameObject() ? gameObject()->world().RootSiblingIndex(gameObject()) : 0;
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) {
        if (gameObject()) gameObject()->world().SetRootSiblingIndex(gameObject(), index);
        return;
    }
    auto& list = parent_->children_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // The index counts places with this child taken out. Of four children, moving the first to 3
    // leaves three, and inserting at 3 puts it last.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
    World::ForEachComponent(parent_->gameObject(), &Component::OnTransformChildrenChanged);
}

// Relies on the index being limited to the end of the list; a root goes behind the last root of
// its own scene.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Empty parts are skipped, so "/a//b" walks like "a/b". The first child of a matching name is
// taken without backtracking: if only the second "a" has a "b", "a/b" finds nothing.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : cur->children_) {
            if (c->gameObject() && c->gameObject()->name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
    }
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

void Transform::DetachChildren() {
    // SetParent removes each child from children_, so the loop runs over a copy.
    const auto copy = children_;
    for (Transform* c : copy) c->SetParent(nullptr, true);
}

Vector3 Transform::TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
Vector3 Transform::InverseTransformPoint(const Vector3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
Vector3 Transform::TransformDirection(const Vector3& d) const { return rotation() * d; }
Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
Vector3 Transform::TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }
Vector3 Transform::InverseTransformVector(const Vector3& v) const { return worldToLocalMatrix().MultiplyVector(v); }

void Transform::Translate(const Vector3& delta, Space relativeTo) {
    // In Self space the delta is rotated but not scaled: (0, 0, 1) moves one world unit along
    // forward whatever the scale.
    if (relativeTo == Space::World) SetPosition(position() + delta);
    else SetPosition(position() + TransformDirection(delta));
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulers);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    // From (2, 0, 0), half a turn about the y axis through (1, 0, 0) leads to (0, 0, 0). The
    // rotation then turns by the same angle, so the object keeps its side towards the point.
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    Vector3 f = worldPosition - position();
    // Closer than 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (f.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(f, worldUp));
}

void Transform::LookAt(const Transform* target, const Vector3& worldUp) {
    if (target) LookAt(target->position(), worldUp);
}

}  // namespace Engine
