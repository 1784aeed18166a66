#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"

namespace VodoZadud {

// Hands a PNG picture and a text to the system's share sheet (the developer scene shares a
// screenshot with it).
class ShareImage : public Engine::Behaviour {
public:
    ENGINE_CLONEABLE(ShareImage)

    // url is accepted and not used.
    static void Share(const std::string& shareText, const std::string& imagePath,
                      const std::string& url, const std::string& subject);
    // Shares the screenshot one second (scaled time) later with the text of "share_message",
    // when the file exists by then.
    void ShareScreenshotWithText(const std::string& screenShotPath);
    Engine::Routine delayedShare(std::string screenShotPath, std::string text);

    static int hasCameraAccessStatus() { return 1; }
    // No alert dialogs on this platform.
    static void showAlertMessage(const std::string& title, const std::string& message,
                                 const std::string& okButton, const std::string& cancelButton);
};

} // namespace VodoZadud
