#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "foundation/formats/Value.h"

namespace Engine {
class WebRequest;
}

namespace NuvoraCore::Utils::Downloading {

// Fetches one advertising configuration document. The record handed on is the document's
// top-level JSON object; the advertising code reads its fields by name. Failures are only
// logged as warnings and never reach onComplete. Main thread.
class GetJsonData : public Engine::Behaviour {
public:
    using Record = ::Value;

    // Seconds a document fetch may take before it fails; 0 waits as long as the transfer lasts.
    double timeOut = 30.0;

    void DownloadJson(const std::string& url, std::function<void(const Record&)> onComplete);
    // The top-level object of the text; nothing for malformed text or another kind of value.
    static std::optional<Record> DeserializeJson(std::string_view jsonData);

private:
    Engine::Routine Fetch(std::string url, std::function<void(const Record&)> onComplete);
};

} // namespace NuvoraCore::Utils::Downloading
