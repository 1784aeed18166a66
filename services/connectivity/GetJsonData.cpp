/*
 * Fetches a JSON text by GET and passes its top-level object to a callback. The public call only
 * starts a routine on this behaviour; that routine sends the request, waits for it, parses the
 * reply and calls back last. Every earlier exit skips the callback, so a caller gets no signal of
 * failure.
 */
#include "services/connectivity/GetJsonData.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "foundation/formats/JSON.h"

namespace NuvoraCore::Utils::Downloading {

void GetJsonData::DownloadJson(const std::string& url,
                               std::function<void(const Record&)> onComplete) {
    Engine::Log::Info("Download JSON from - " + url);
    StartRoutine(Fetch(url, std::move(onComplete)));
}

std::optional<GetJsonData::Record> GetJsonData::DeserializeJson(std::string_view jsonData) {
    Record value = NuvoraWerk::Prefs::JSON::JsonDecode(jsonData);
    // A well-formed list or plain number is refused as well, because only a map has fields to read
    // by name.
    if (!value.IsMap())
        return std::nullopt;
    return value;
}

// The parameters are taken by value since the routine resumes after the caller's own strings may
// be gone.
Engine::Routine GetJsonData::Fetch(std::string url,
                                   std::function<void(const Record&)> onComplete) {
    if (url.empty()) {
        Engine::Log::Warning("Url is empty");
        co_return;
    }
    std::shared_ptr<Engine::WebRequest> request = Engine::WebRequest::Get(url);
    request->SetTimeout(timeOut);
    request->Send();
    co_await request;
    if (!request->isSuccess()) {
        Engine::Log::Warning(request->error());
        co_return;
    }
    std::optional<Record> record = DeserializeJson(request->text());
    if (!record) {
        Engine::Log::Warning("Null/Wrong Data");
        co_return;
    }
    if (onComplete)
        onComplete(*record);
}

} // namespace NuvoraCore::Utils::Downloading
