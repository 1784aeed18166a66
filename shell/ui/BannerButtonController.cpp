/*
 * Swaps the button's two pictures on press and release, and passes a click on to the banner.
 */
#include "shell/ui/BannerButtonController.h"

#include "engine/ui/Image.h"
#include "shell/ui/AdBannerQZB.h"

namespace Scripts::Advertising {

void BannerButtonController::SetPressed(bool pressed) {
    // With both pictures set, exactly one is enabled after each call.
    if (mainImage) mainImage->SetEnabled(!pressed);
    if (pressedImage) pressedImage->SetEnabled(pressed);
}

void BannerButtonController::OnPointerDown(Engine::PointerEventData&) { SetPressed(true); }

void BannerButtonController::OnPointerUp(Engine::PointerEventData&) { SetPressed(false); }

void BannerButtonController::OnPointerClick(Engine::PointerEventData&) {
    if (adBannerQzb) adBannerQzb->OpenQZBLink();
}

} // namespace Scripts::Advertising
