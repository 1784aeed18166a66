#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi {
class PlayerStoreBinding;
}

namespace ZozuVeradi::Actions {

// Photographs the screen for the store side's screenshot handler: fires "Start", saves the
// next drawn frame as a JPEG in the temporary cache, hands its path to the handler and fires
// "Complete". Without a handler nothing is taken and the action never completes.
class ScreenshotAction : public ActionOf<ScreenshotAction> {
public:
    static constexpr int kJpegQuality = 75;
    static constexpr const char* kFileName = "screenshot.jpg";

    // Saves the screen once, at the end of the frame in which it was added (after every camera
    // has drawn).
    class MakeScreenshot : public Engine::Behaviour {
    public:
        void OnEnable() override;

        std::string path;
        bool isDone = false;
        // Whether the file was written; a failed capture hands no path on.
        bool saved = false;

    private:
        Engine::Routine Capture();
        bool started_ = false;
    };

    static std::string Path();

    void Start() override;
    void Update() override;

    // The pending screenshot; null when none is pending.
    Engine::Ref<MakeScreenshot> makeScreenshot;

private:
    PlayerStoreBinding* Binding() const;
};

}  // namespace ZozuVeradi::Actions
