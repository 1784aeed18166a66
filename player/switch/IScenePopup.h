#pragma once

#include <cstdint>

namespace ZozuVeradi {

class Scene;

// The hooks a scene calls on the popup behaviour its data names. The popup classes
// (ZozuVeradi::Popups::BasePopup and its games) live above the player and implement it.
class IScenePopup {
public:
    virtual ~IScenePopup() = default;

    // Set by the scene before Initialize.
    virtual void SetScene(Scene* scene) = 0;
    virtual void Initialize() = 0;
    virtual void Reset() = 0;
    virtual void PreparePlaying() = 0;
    virtual void StartPlaying() = 0;
    virtual void StopPlaying() = 0;
    virtual void UpdateRenderOrder(int32_t sortingOrder) = 0;
};

}  // namespace ZozuVeradi
