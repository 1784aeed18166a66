#pragma once
// The base of the panels that a book's HUD nodes carry (sliding and toggled panels). While
// enabled a panel is listed in its node's scene, so that the scene can hide every panel at once
// before a page switch.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "player/hud/IHUDPanel.h"

namespace ZozuVeradi {

class Node;
class Scene;

class HUDPanel : public Engine::Behaviour, public IHUDPanel {
public:
    HUDPanel() = default;
    // Copies the node, not the registration (the copy registers when it is enabled). Derived
    // panels give ENGINE_CLONEABLE themselves; the base has none, so that a panel class
    // without one is reported rather than copied as a bare base panel.
    HUDPanel(const HUDPanel& other) : Engine::Behaviour(other), IHUDPanel(other), node(other.node) {}
    ~HUDPanel() override = default;
    void RemapReferences(const Engine::CloneMap& map) override;

    // The base panel shows, hides and moves nothing; the derived panels animate with the tween
    // tag "hud-panel", which the scene switch waits on.
    virtual void Show() {}
    void Hide() override {}
    virtual void SetProgress(float progress) { (void)progress; }

    void OnEnable() override;
    void OnDisable() override;

    // The scene this panel is listed in, or null while it is not listed.
    Scene* RegisteredScene() const { return registeredScene_.Get(); }

    // The HUD node the panel belongs to; the panel's own object's node when not set.
    Engine::Ref<Node> node;

private:
    Node* ResolveNode();

    Engine::Ref<Scene> registeredScene_;
};

}  // namespace ZozuVeradi
