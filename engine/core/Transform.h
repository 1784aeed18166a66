#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Engine {

enum class Space { World, Self };

// Placement of a game object: local position, rotation and scale relative to its parent,
// the parent and the ordered children. Every game object has exactly one Transform (or a
// subclass such as RectTransform, given to GameObject::Create<T>).
//
// version() changes whenever the world matrix may have changed (own local values, any
// ancestor's local values or the parent), so renderers can cache matrices by it.
class Transform : public Component {
public:
    Transform();
    // Copies the local placement only; the copy has no parent and no children.
    Transform(const Transform& other);
    ~Transform() override;
    ENGINE_CLONEABLE(Transform)

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& r);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }
    void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& r);

    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& r);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& r);
    // World scale as far as a scale vector can express it (exact without rotated,
    // non-uniformly scaled ancestors).
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward; }
    Vector3 right() const { return rotation() * Vector3::right; }
    Vector3 up() const { return rotation() * Vector3::up; }
    void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }
    void SetUp(const Vector3& u) { SetRotation(Quaternion::FromToRotation(Vector3::up, u)); }
    void SetRight(const Vector3& r) { SetRotation(Quaternion::FromToRotation(Vector3::right, r)); }

    Transform* parent() const { return parent_; }
    // worldPositionStays keeps the world placement (else the local values are kept).
    // A parent that is this transform or one of its descendants is refused with an error.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const detail::PooledVector<Transform*>& children() const { return children_; }
    // Room for `n` children without regrowing, for a caller about to add many.
    void ReserveChildren(std::size_t n) { children_.reserve(n); }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view nameOrPath) const;
    // True when this is `p` or lies below it.
    bool IsChildOf(const Transform* p) const;
    void DetachChildren();

    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    // Rotation only.
    Vector3 TransformDirection(const Vector3& d) const;
    Vector3 InverseTransformDirection(const Vector3& d) const;
    // Rotation and scale.
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta, Space relativeTo = Space::Self);
    void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up);
    void LookAt(const Transform* target, const Vector3& worldUp = Vector3::up);

    Matrix4x4 localMatrix() const { return Matrix4x4::TRS(localPosition_, localRotation_, localScale_); }
    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;

    std::uint64_t version() const;

protected:
    // For subclasses: the placement changed in a way the setters above do not cover.
    void MarkChanged();
    // Called after localPosition, localRotation or localScale changed.
    virtual void OnLocalTransformChanged() {}

private:
    friend class GameObject;
    friend class World;
    void RemoveChild(Transform* c);
    void NotifyParentChanged();

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_{1.0f, 1.0f, 1.0f};
    Transform* parent_ = nullptr;
    detail::PooledVector<Transform*> children_;
    std::uint64_t localVersion_ = 0;
    mutable std::uint64_t cachedVersion_ = ~std::uint64_t{0};
    mutable Matrix4x4 cachedWorld_ = Matrix4x4::identity;
};

}  // namespace Engine
