#pragma once

#include "engine/core/Ref.h"
#include "player/actions/DragAction.h"

namespace ZozuVeradi::Components {
class SplineComponent;
}

namespace ZozuVeradi::Actions {

// A drag that keeps the node on the path of the "object" node: the node slides along it
// after the finger and is never dropped (a release fires nothing). Without a path it is a
// free drag whose release does nothing.
class DragPathAction : public DragAction {
public:
    void Start() override;
    void DragComplete(DragAndDrop* dragAndDrop, Node* node, const Engine::Vector3& startPosition,
                      const Engine::Vector3& currentPosition) override;

    Engine::Ref<Components::SplineComponent> spline;
    // The node takes the path's turn ("local"); it moves back too ("pingpong"); it eases after
    // the finger instead of jumping to it ("offset").
    bool local = false;
    bool pingpong = false;
    bool offset = false;
    // How quickly the node catches up, along and in its turn.
    float speed = 1.0f;
    // How far from the path the finger may stray, and how far one move may reach along it.
    float minDistance = 1.0f;

protected:
    void ReadSettings(const MapPtr& data) override;
    std::shared_ptr<BaseAction> NewWithSettings() const override;
    bool SettingsEqual(const BaseAction& other) const override;
};

}  // namespace ZozuVeradi::Actions
