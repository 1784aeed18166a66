#pragma once
// Layout helper of the banner templates: puts the content half its height below the anchor.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace Engine {
class RectTransform;
}

namespace Scripts::Advertising {

enum class TypeAdButtonScene { main = 0, settings = 1, outdoor = 2 };

class ContentPositionConfigure : public Engine::Behaviour {
public:
    Engine::Ref<Engine::RectTransform> content;

    Engine::RectTransform* Content() const { return content.Get(); }
    void ConfigureCurrentPositionToContent();

    void OnEnable() override;

private:
    bool _isInit = false;
};

} // namespace Scripts::Advertising
