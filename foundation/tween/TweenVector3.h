#pragma once

#include "foundation/tween/Tween.h"

#include <functional>

#include "engine/math/Vector3.h"

// The three-axis tween behind move, rotate and scale. Only the axes given a
// start or an end value are animated; the others keep whatever value the target
// has at each step, so other code may move them meanwhile.
class Tween::TweenVector3 : public Tween::Fluent<Tween::TweenVector3, Tween::Base> {
public:
    Engine::Vector3 start;
    Engine::Vector3 end;
    bool startx = false;
    bool starty = false;
    bool startz = false;
    bool endx = false;
    bool endy = false;
    bool endz = false;
    bool isLocal = true;
    bool isAnchored = false;
    Engine::Vector3 valueVector3;
    std::function<void(Engine::Vector3)> onUpdateVector3;

    TweenVector3& FromX(float x);
    TweenVector3& FromY(float y);
    TweenVector3& FromZ(float z);
    TweenVector3& From(float x, float y);
    TweenVector3& From(float x, float y, float z);
    TweenVector3& From(const Engine::Vector3& v);
    TweenVector3& ToX(float x);
    TweenVector3& ToY(float y);
    TweenVector3& ToZ(float z);
    TweenVector3& To(float x, float y);
    TweenVector3& To(float x, float y, float z);
    TweenVector3& To(const Engine::Vector3& v);
    TweenVector3& Local();
    TweenVector3& Global();
    TweenVector3& SetLocal(bool value);
    TweenVector3& Anchored();
    using Fluent::OnUpdate;
    TweenVector3& OnUpdate(std::function<void(Engine::Vector3)> cb);

    bool givenX() const { return startx || endx; }
    bool givenY() const { return starty || endy; }
    bool givenZ() const { return startz || endz; }
    // True when this tween and v animate a common axis.
    bool CheckStop(const TweenVector3& v) const;

    using Base::Apply;
    using Base::Init;
    // Start-step filler for the kinds: axes without a start or end take them
    // from pos (the target's current value).
    void Init(const Engine::Vector3& pos);
    // Computes `valueVector3` for `easevalue` (pos fills the axes not given) and
    // hands it to onUpdateVector3; the kind then writes it to the target.
    void Apply(const Engine::Vector3& pos);

    void Reset() override;

protected:
    TweenVector3() = default;
};

// Re-declares the axis settings so that they return the concrete kind.
template <class Self>
class Tween::Vector3Fluent : public Tween::Fluent<Self, Tween::TweenVector3> {
    using P = Tween::Fluent<Self, Tween::TweenVector3>;

public:
    Self& FromX(float x) { this->TweenVector3::FromX(x); return self(); }
    Self& FromY(float y) { this->TweenVector3::FromY(y); return self(); }
    Self& FromZ(float z) { this->TweenVector3::FromZ(z); return self(); }
    Self& From(float x, float y) { this->TweenVector3::From(x, y); return self(); }
    Self& From(float x, float y, float z) { this->TweenVector3::From(x, y, z); return self(); }
    Self& From(const Engine::Vector3& v) { this->TweenVector3::From(v); return self(); }
    Self& ToX(float x) { this->TweenVector3::ToX(x); return self(); }
    Self& ToY(float y) { this->TweenVector3::ToY(y); return self(); }
    Self& ToZ(float z) { this->TweenVector3::ToZ(z); return self(); }
    Self& To(float x, float y) { this->TweenVector3::To(x, y); return self(); }
    Self& To(float x, float y, float z) { this->TweenVector3::To(x, y, z); return self(); }
    Self& To(const Engine::Vector3& v) { this->TweenVector3::To(v); return self(); }
    Self& Local() { this->TweenVector3::Local(); return self(); }
    Self& Global() { this->TweenVector3::Global(); return self(); }
    Self& SetLocal(bool value) { this->TweenVector3::SetLocal(value); return self(); }
    Self& Anchored() { this->TweenVector3::Anchored(); return self(); }
    using P::OnUpdate;
    Self& OnUpdate(std::function<void(Engine::Vector3)> cb) {
        this->TweenVector3::OnUpdate(std::move(cb));
        return self();
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};
