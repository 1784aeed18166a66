/*
 * Implements the desktop bridge, which logs and refuses to open anything, and the fake, which
 * records each call before answering.
 */
#include "engine/platform/MiscBridge.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace Engine {

bool DesktopMiscBridge::OpenPackage(const std::string& text) {
    Log::Info("Opening another app is not available on this platform: " + text);
    return false;
}

bool FakeMiscBridge::CanOpenURL(const std::string& text) {
    canOpenCalls.push_back(text);
    // The entry must equal text in full, including case.
    return std::find(openable.begin(), openable.end(), text) != openable.end();
}

bool FakeMiscBridge::OpenPackage(const std::string& text) {
    openCalls.push_back(text);
    // Uses the same list as CanOpenURL, so one entry makes both succeed.
    return std::find(openable.begin(), openable.end(), text) != openable.end();
}

} // namespace Engine
