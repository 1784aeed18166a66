#pragma once

#include <cstdint>

#include "foundation/formats/Value.h"

namespace ZozuVeradi::Actions {

class BaseAction;

// The scene an action names with "scene"; -1 when it names none.
struct SceneIdSettings {
    int32_t sceneId = -1;

    static SceneIdSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const SceneIdSettings&) const = default;
};

}  // namespace ZozuVeradi::Actions
