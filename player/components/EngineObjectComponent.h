#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "player/IRenderOrder.h"
#include "player/components/MeshComponent.h"

namespace Engine {
class GameObject;
}

namespace ZozuVeradi {
class EngineObject;
class EngineObjectTemplate;
}  // namespace ZozuVeradi

namespace ZozuVeradi::Components {

struct EngineObjectSettings {
    // "path": the template's path below "ZozuVeradi/EngineObjects/".
    std::string path;

    static EngineObjectSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const EngineObjectSettings&) const = default;
};

// A mesh component without mesh or renderer that places a copy of one of the app's
// ready-made objects (EngineObjectRegistry) under its node while it is enabled: every enable
// loads the template and makes a fresh copy at the local origin, every disable destroys the
// copy and lets the template go. The render-order manager hands it the running counter of
// sorting orders right after its own, which it passes to the copy's EngineObject marker.
class EngineObjectComponent : public ComponentOf<EngineObjectComponent, EngineObjectSettings, MeshComponent>,
                              public IRenderOrderHost {
public:
    EngineObjectComponent();
    ~EngineObjectComponent() override;

    // The placed copy; null while disabled or without a template.
    Engine::GameObject* Instance() const { return instance.Get(); }
    // The copy's marker takes further sorting orders from the counter; nothing without one.
    void SetRenderOrder(int32_t& renderOrder) override;

    void OnEnable() override;
    void OnDisable() override;

    std::shared_ptr<const EngineObjectTemplate> objectTemplate;
    Engine::Ref<Engine::GameObject> instance;
    Engine::Ref<EngineObject> engineObject;

protected:
    void Prepare() override;
    // Neither mesh nor renderer: the copy draws itself.
    void CreateMesh() override;
    void CreateRenderer() override;

private:
    // Loads the template when none is held and places a copy when there is none.
    void Place();
};

}  // namespace ZozuVeradi::Components
