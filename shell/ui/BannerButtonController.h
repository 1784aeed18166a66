/*
 * Declares a pointer handler that sits between the input events and the banner: down and up only
 * change the pictures, and click alone opens the link.
 */
#pragma once
// The featured-title banner's button: a pressed picture while held, the banner's tap on click.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"

namespace Engine::UI {
class Image;
}

namespace Scripts::Advertising {

class AdBannerQZB;

class BannerButtonController : public Engine::Behaviour,
                               public Engine::IPointerDownHandler,
                               public Engine::IPointerUpHandler,
                               public Engine::IPointerClickHandler {
public:
    // Enabled while the button is not held; may be unset.
    Engine::Ref<Engine::UI::Image> mainImage;
    Engine::Ref<Engine::UI::Image> pressedImage;
    // Receives the click; when unset, a click does nothing.
    Engine::Ref<AdBannerQZB> adBannerQzb;

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnPointerClick(Engine::PointerEventData& eventData) override;

private:
    void SetPressed(bool pressed);
};

} // namespace Scripts::Advertising
