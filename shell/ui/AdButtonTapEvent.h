#pragma once
// Reports taps on the cross-promotion button, and tells the store link in which book scene the
// tap happened.

#include <string>

#include "engine/core/Behaviour.h"

namespace NuvoraCore::Advertising {
class AdButton;
}

namespace Scripts::Advertising {

class AdButtonTapEvent : public Engine::Behaviour {
public:
    void OnTapButton(const NuvoraCore::Advertising::AdButton* button);
    void SendEvent(const std::string& appName);
};

} // namespace Scripts::Advertising
