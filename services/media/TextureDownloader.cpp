/*
 * Works through a queue of picture downloads with at most one web request open at a time.
 * StartLoad appends an entry and, if the queue was empty, starts RunQueue; LoadTexture settles the
 * front entry at once or sends a request, whose answer reaches OnDownloaded. That method stores
 * the picture, removes the entry and runs the queue again. The entry being worked on stays at the
 * front until CompleteFront removes it, and a failed entry is removed without its callback.
 */
#include "services/media/TextureDownloader.h"

#include <exception>
#include <string_view>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/io/Files.h"
#include "engine/io/ImageCodec.h"
#include "engine/net/WebRequest.h"
#include "services/connectivity/InternetChecker.h"
#include "services/connectivity/Misc.h"

namespace NuvoraCore::Utils::Downloading {
namespace {

// Save paths are built from names in downloaded records: one that climbs with ".." (or
// carries a NUL) could write anywhere, so it is refused outright.
bool SafeSavePath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The <= also admits the empty last segment of a path ending in a slash; after the last
    // segment start is size + 1, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        // Only a whole segment counts: "a/../b" is refused, "a..b/c" passes.
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// An exception from the callback is logged and goes no further, so CompleteFront still removes the
// entry and the queue moves on.
void RunCallback(const std::function<void()>& callback) {
    if (!callback)
        return;
    try {
        callback();
    } catch (...) {
        Engine::Log::Exception(std::current_exception(), "TextureDownloader");
    }
}

} // namespace

TextureDownloader::~TextureDownloader() { DropRequest(); }

void TextureDownloader::OnDestroy() {
    // The request goes before the queue is cleared, because OnDownloaded reads the front entry.
    DropRequest();
    _downloads.clear();
}

void TextureDownloader::DropRequest() {
    if (!request_)
        return;
    // The member is emptied and the handler removed before Abort, so an abort that reports
    // completion cannot lead back into OnDownloaded.
    auto request = std::move(request_);
    request->SetOnComplete(nullptr);
    request->Abort();
}

void TextureDownloader::StartLoadPack(const std::map<std::string, std::string>& imageProps,
                                      std::function<void()> onComplete) {
    struct Pack {
        std::size_t done = 0;
        std::size_t total = 0;
        std::function<void()> onComplete;
    };
    // The callbacks of all items share this counter and keep it alive. A failed item never counts:
    // with 3 items and 1 failure, done stops at 2 and the pack's callback does not run.
    auto pack = std::make_shared<Pack>();
    pack->total = imageProps.size();
    pack->onComplete = std::move(onComplete);
    for (const auto& [url, path] : imageProps) {
        StartLoad(url, path, [pack] {
            if (++pack->done == pack->total && pack->onComplete)
                pack->onComplete();
        });
    }
}

void TextureDownloader::StartLoad(std::string urlToDownload, std::string pathToSave,
                                  std::function<void()> onComplete) {
    _downloads.push_back(Pending{std::move(urlToDownload), std::move(pathToSave),
                                 std::move(onComplete)});
    // A size of 1 means the queue was empty before. Otherwise the entry is reached by the running
    // loop or after the current download.
    if (_downloads.size() == 1)
        RunQueue();
}

bool TextureDownloader::SaveTexture(const std::vector<std::uint8_t>* data,
                                    const std::string& path) {
    if (!data) {
        Engine::Log::Warning("texture data is null");
        return false;
    }
    std::string error;
    if (!Engine::Files::WriteAtomic(path, *data, &error)) {
        Engine::Log::Warning("cannot save " + path + ": " + error);
        return false;
    }
    return true;
}

void TextureDownloader::RunQueue() {
    // Items finished at once (and completions that queue more) are handled in this loop
    // rather than by recursion.
    if (running_)
        return;
    // OnDownloaded also calls RunQueue; when a request finishes inside Send, that inner call must
    // return at once and leave the next entry to this loop.
    running_ = true;
    while (!_downloads.empty() && !request_) {
        if (!LoadTexture())
            break;
    }
    running_ = false;
}

bool TextureDownloader::LoadTexture() {
    // The reference ends with the entry, so each branch returns right after CompleteFront without
    // using item again.
    const Pending& item = _downloads.front();
    if (!SafeSavePath(item.path)) {
        Engine::Log::Warning("url - " + item.url + "\n error: refused save path " + item.path);
        CompleteFront(false);
        return true;
    }
    if (Engine::Files::FileExists(item.path)) {
        CompleteFront(true);
        return true;
    }
    if (!VodoZadud::Misc::Misc::CanReach(item.url)) {
        CompleteFront(false);
        return true;
    }
    auto request = Engine::WebRequest::Get(item.url);
    request->SetFollowRedirects(true);
    request->SetTimeout(timeOut);
    // The handler goes through a Ref and tests it, so an answer that comes after the component is
    // gone is ignored.
    Engine::Ref<TextureDownloader> self(this);
    request->SetOnComplete([self](Engine::WebRequest& done) {
        if (TextureDownloader* d = self.Get())
            d->OnDownloaded(done);
    });
    // Stored before Send, since OnDownloaded ignores a request other than request_. If the request
    // finishes inside Send, request_ is empty again afterwards and the result is true.
    request_ = request;
    request->Send(); // may finish inside (a bad address)
    return !request_;
}

void TextureDownloader::OnDownloaded(Engine::WebRequest& request) {
    if (request_.get() != &request)
        return;
    // Keeps the request and its data alive to the end of this method, while the emptied request_
    // lets RunQueue start the next entry.
    std::shared_ptr<Engine::WebRequest> keep = std::move(request_);
    const std::string url = _downloads.front().url;
    const std::string path = _downloads.front().path;
    bool saved = false;
    if (!request.isSuccess()) {
        Engine::Log::Warning("url - " + url + "\n error: " + request.error());
    } else if (std::string why; !Engine::ImageCodec::Decode(request.data(), &why)) {
        // A portal's page or a cut-off file must not be stored as the picture.
        Engine::Log::Warning("url - " + url + "\n error: not a picture (" + why + ")");
    } else {
        saved = SaveTexture(&request.data(), path);
    }
    CompleteFront(saved);
    RunQueue();
}

void TextureDownloader::CompleteFront(bool success) {
    // The callback runs while its entry still heads the queue, so a StartLoad from inside it
    // waits its turn.
    if (success) {
        // Copied, because the callback may clear the queue through OnDestroy and destroy the
        // entry; the queue is tested again below for the same reason.
        std::function<void()> callback = _downloads.front().onComplete;
        RunCallback(callback);
    }
    if (!_downloads.empty())
        _downloads.pop_front();
}

} // namespace NuvoraCore::Utils::Downloading
