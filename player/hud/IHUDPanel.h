#pragma once

namespace ZozuVeradi {

// A HUD panel as the scene that it registered with sees it (HUDPanel implements it).
class IHUDPanel {
public:
    virtual ~IHUDPanel() = default;
    virtual void Hide() = 0;
};

}  // namespace ZozuVeradi
