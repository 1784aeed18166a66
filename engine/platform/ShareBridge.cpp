/*
 * Writes a share into the first free numbered slot, the picture before the text, and records the
 * path only when the needed writes succeeded.
 */
#include "engine/platform/ShareBridge.h"

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"

namespace Engine {

bool DesktopShareBridge::Share(const std::string& text, const std::string& imagePath,
                               const std::string& subject) {
    const std::string dir = Folders::persistentDataPath() + "/shared";
    std::string base;
    // A number is free only when neither file exists, so picture and text share it: with
    // shared-1.txt and shared-2.png present, n stops at 3.
    for (int n = 1;; ++n) {
        base = dir + "/shared-" + std::to_string(n);
        if (!Files::Exists(base + ".png") && !Files::Exists(base + ".txt"))
            break;
    }

    std::string error;
    bool hasImage = false;
    if (!imagePath.empty()) {
        auto bytes = Files::ReadAll(imagePath, &error);
        if (!bytes) {
            // An unreadable picture does not stop the share, which goes on as text only; a failed
            // write does.
            Log::Warning("Share: picture not found: " + error);
        } else if (!Files::WriteAtomic(base + ".png", *bytes, &error)) {
            Log::Error("Share: " + error);
            return false;
        } else {
            hasImage = true;
        }
    }
    std::string note = subject.empty() ? text : subject + "\n\n" + text;
    if (!Files::WriteAtomic(base + ".txt", std::string_view(note), &error)) {
        Log::Error("Share: " + error);
        return false;
    }
    lastSharedPath_ = hasImage ? base + ".png" : base + ".txt";
    Log::Info("Shared to " + lastSharedPath_ + ": " + text);
    return true;
}

} // namespace Engine
