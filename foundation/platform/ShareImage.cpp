/*
 * Hands texts and pictures to the platform's share call; a screenshot goes through a coroutine
 * that first waits a second and shares only if the file exists by then.
 */
#include "foundation/platform/ShareImage.h"

#include "engine/io/Files.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Localization.h"

namespace VodoZadud {

void ShareImage::Share(const std::string& shareText, const std::string& imagePath,
                       const std::string&, const std::string& subject) {
    Engine::AndroidBridge::share().Share(shareText, imagePath, subject);
}

void ShareImage::ShareScreenshotWithText(const std::string& screenShotPath) {
    std::string text = Engine::Localization::Instance().Translate("share_message", "");
    StartRoutine(delayedShare(screenShotPath, text));
}

// Both strings are taken by value because the coroutine outlives the call that started it;
// references could dangle during the wait.
Engine::Routine ShareImage::delayedShare(std::string screenShotPath, std::string text) {
    co_await Engine::WaitSeconds{1.0f};
    if (Engine::Files::FileExists(screenShotPath))
        Share(text, screenShotPath, "", "");
}

void ShareImage::showAlertMessage(const std::string&, const std::string&, const std::string&,
                                  const std::string&) {}

} // namespace VodoZadud
