#pragma once

#include <string>

#include "engine/core/Routine.h"
#include "engine/ui/Text.h"

namespace Widgets {

// A text showing the build stamp shipped with the app (version.txt in the streaming assets),
// followed by a suffix. Until the stamp is read, and when it cannot be, the text is left.
class BuildDate : public Engine::Text {
public:
    BuildDate() = default;
    BuildDate(const BuildDate& other) : Text(other), _suffix(other._suffix) {}
    ENGINE_CLONEABLE(BuildDate)

    const std::string& Suffix() const { return _suffix; }
    void SetSuffix(const std::string& suffix);

    void Start() override;

    // The stamp file's address: file:// in front of an absolute local path.
    static std::string StampUrl(const std::string& streamingAssets);

private:
    Engine::Routine ReadStamp();

    std::string _text;
    std::string _suffix;
};

}  // namespace Widgets
