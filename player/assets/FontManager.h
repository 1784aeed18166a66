#pragma once

#include <memory>

#include "engine/core/Behaviour.h"

namespace Engine {
class Font;
}

// Holds the one font of all page texts; lives on an object of the app's main scene and must
// exist before a book is loaded, since page texts take their font from it when they are
// initialised.
class FontManager : public Engine::Behaviour {
public:
    FontManager();
    FontManager(const FontManager& other);
    ~FontManager() override;
    ENGINE_CLONEABLE(FontManager)

    void OnDestroy() override;

    // The latest font manager made; null once it is destroyed.
    static inline FontManager* intstance = nullptr;

    std::shared_ptr<Engine::Font> font;
};
