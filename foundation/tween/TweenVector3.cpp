/*
 * Collects start and end values per axis and turns eased progress into a vector. Each setter also
 * raises a flag, because a given value of zero must differ from one not given. The flags then
 * decide what Init fills from the target's current value and which axes Apply animates.
 */
#include "foundation/tween/Tween.h"

Tween::TweenVector3& Tween::TweenVector3::FromX(float x) {
    start.x = x;
    startx = true;
    return *this;
}

Tween::TweenVector3& Tween::TweenVector3::FromY(float y) {
    start.y = y;
    starty = true;
    return *this;
}

Tween::TweenVector3& Tween::TweenVector3::FromZ(float z) {
    start.z = z;
    startz = true;
    return *this;
}

Tween::TweenVector3& Tween::TweenVector3::From(float x, float y) {
    FromX(x);
    return FromY(y);
}

Tween::TweenVector3& Tween::TweenVector3::From(float x, float y, float z) {
    FromX(x);
    FromY(y);
    return FromZ(z);
}

Tween::TweenVector3& Tween::TweenVector3::From(const Engine::Vector3& v) { return From(v.x, v.y, v.z); }

Tween::TweenVector3& Tween::TweenVector3::ToX(float x) {
    end.x = x;
    endx = true;
    return *this;
}

Tween::TweenVector3& Tween::TweenVector3::ToY(float y) {
    end.y = y;
    endy = true;
    return *this;
}

Tween::TweenVector3& Tween::TweenVector3::ToZ(float z) {
    end.z = z;
    endz = true;
    return *this;
}

Tween::TweenVector3& Tween::TweenVector3::To(float x, float y) {
    ToX(x);
    return ToY(y);
}

Tween::TweenVector3& Tween::TweenVector3::To(float x, float y, float z) {
    ToX(x);
    ToY(y);
    return ToZ(z);
}

Tween::TweenVector3& Tween::TweenVector3::To(const Engine::Vector3& v) { return To(v.x, v.y, v.z); }

Tween::TweenVector3& Tween::TweenVector3::Local() {
    isLocal = true;
    return *this;
}

Tween::TweenVector3& Tween::TweenVector3::Global() {
    isLocal = false;
    return *this;
}

Tween::TweenVector3& Tween::TweenVector3::SetLocal(bool value) {
    isLocal = value;
    return *this;
}

Tween::TweenVector3& Tween::TweenVector3::Anchored() {
    isAnchored = true;
    return *this;
}

Tween::TweenVector3& Tween::TweenVector3::OnUpdate(std::function<void(Engine::Vector3)> cb) {
    onUpdateVector3 = std::move(cb);
    return *this;
}

// One given end of an axis is enough to claim it: a tween with only ToX overlaps one with only
// FromX, but not one with only ToY.
bool Tween::TweenVector3::CheckStop(const TweenVector3& v) const {
    return (givenX() && v.givenX()) || (givenY() && v.givenY()) || (givenZ() && v.givenZ());
}

// With only ToX(10) on a target at x 4, start.x becomes 4 and end.x stays 10; y and z start and
// end where they are.
void Tween::TweenVector3::Init(const Engine::Vector3& pos) {
    if (!startx) start.x = pos.x;
    if (!starty) start.y = pos.y;
    if (!startz) start.z = pos.z;
    if (!endx) end.x = pos.x;
    if (!endy) end.y = pos.y;
    if (!endz) end.z = pos.z;
    valueVector3 = start;
}

// An axis not given follows pos rather than the start saved by Init, so a change made to it since
// then survives.
void Tween::TweenVector3::Apply(const Engine::Vector3& pos) {
    const float e = easevalue;
    Engine::Vector3 v;
    v.x = givenX() ? start.x + (end.x - start.x) * e : pos.x;
    v.y = givenY() ? start.y + (end.y - start.y) * e : pos.y;
    v.z = givenZ() ? start.z + (end.z - start.z) * e : pos.z;
    valueVector3 = v;
    if (onUpdateVector3) onUpdateVector3(v);
}

// The numbers in start and end may stay, since with the flags cleared Init overwrites them.
void Tween::TweenVector3::Reset() {
    Base::Reset();
    startx = starty = startz = false;
    endx = endy = endz = false;
    isLocal = true;
    valueVector3 = Engine::Vector3();
    onUpdateVector3 = nullptr;
}
