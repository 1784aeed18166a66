/*
 * Publishes the newest instance, copies included, through a static pointer, which an older
 * instance leaves alone when it goes.
 */
#include "player/assets/FontManager.h"

#include "engine/text/Font.h"

FontManager::FontManager() { intstance = this; }

FontManager::FontManager(const FontManager& other) : Engine::Behaviour(other), font(other.font) { intstance = this; }

FontManager::~FontManager() {
    if (intstance == this) intstance = nullptr;
}

void FontManager::OnDestroy() {
    if (intstance == this) intstance = nullptr;
}
