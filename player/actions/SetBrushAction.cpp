/*
 * Keeps one brush radius and hardness per App and lets book buttons change them. The static
 * accessors and the actions all go through Brush(), so a change made by one button is seen by the
 * others.
 */
#include "player/actions/SetBrushAction.h"

#include "engine/core/App.h"
#include "player/tree/BookData.h"

namespace ZozuVeradi::Actions {

namespace {

struct SharedBrush {
    float radius = 0.0f;
    float hardness = 0.0f;
};

// Returned by reference so that the setters write to the shared brush itself; a current App is
// required.
SharedBrush& Brush() { return Engine::App::RequireCurrent().Get<SharedBrush>(); }

}  // namespace

SetBrushSettings SetBrushSettings::Read(const MapPtr& data, const BaseAction&) {
    SetBrushSettings s;
    s.radius = BookData::Float(data, "radius", -1.0f);
    s.hardness = BookData::Float(data, "hardness", -1.0f);
    return s;
}

float SetBrushAction::Radius() { return Brush().radius; }
void SetBrushAction::SetRadius(float value) { Brush().radius = value; }
float SetBrushAction::Hardness() { return Brush().hardness; }
void SetBrushAction::SetHardness(float value) { Brush().hardness = value; }

void SetBrushAction::Awake() {
    BaseAction::Awake();
    SetRadius(kAwakeRadius);
    SetHardness(kAwakeHardness);
}

void SetBrushAction::Start() {
    // Zero is a real value and is written; a negative one, such as the default -1, keeps what the
    // brush has.
    if (radius >= 0.0f) SetRadius(radius);
    if (hardness >= 0.0f) SetHardness(hardness);
    InvokeRelations("Start");
}

}  // namespace ZozuVeradi::Actions
