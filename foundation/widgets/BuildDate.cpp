/*
 * Reads the stamp file in a routine begun by Start, then shows its text followed by the suffix.
 * SetSuffix works before or after that, as both halves are kept apart.
 */
#include "foundation/widgets/BuildDate.h"

#include <memory>

#include "engine/io/Folders.h"
#include "engine/net/WebRequest.h"

using namespace Engine;

namespace Widgets {

void BuildDate::SetSuffix(const std::string& suffix) {
    if (suffix == _suffix) return;
    _suffix = suffix;
    SetText(_text + _suffix);
}

std::string BuildDate::StampUrl(const std::string& streamingAssets) {
    std::string path = streamingAssets + "/version.txt";
    if (path[0] == '/' || (path.size() > 1 && path[1] == ':')) path = "file://" + path;
    return path;
}

void BuildDate::Start() {
    Text::Start();
    StartRoutine(ReadStamp());
}

Routine BuildDate::ReadStamp() {
    std::shared_ptr<WebRequest> request = WebRequest::Get(StampUrl(Folders::streamingAssetsPath()));
    request->Send();
    co_await request;
    if (!request->isSuccess()) co_return;
    _text = request->text();
    SetText(_text + _suffix);
}

}  // namespace Widgets
