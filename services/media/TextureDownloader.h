#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"

namespace Engine {
class WebRequest;
}

namespace NuvoraCore::Utils::Downloading {

// Fetches pictures into local files, one download at a time, skipping files that already
// exist. A file is written only when the whole answer arrived and decodes as a PNG, JPEG or
// WebP picture, and it is written atomically (a temporary sibling renamed into place), so a
// failed or foreign download never leaves a file that a later run would take for a picture.
// Nothing is fetched while the platform reports no network, except from this machine's own
// loopback addresses. Main thread.
class TextureDownloader : public Engine::Behaviour {
public:
    // Seconds one picture download may take before it fails (and the queue moves on); 0 waits
    // as long as the transfer lasts.
    double timeOut = 60.0;

    // Every address of imageProps (address -> file path) in map order; onComplete runs once,
    // when every item found its file or downloaded it (an empty pack never completes).
    void StartLoadPack(const std::map<std::string, std::string>& imageProps,
                       std::function<void()> onComplete);
    // Queues one download; it starts at once when nothing else is queued.
    void StartLoad(std::string urlToDownload, std::string pathToSave,
                   std::function<void()> onComplete);
    // Writes the bytes to path atomically, replacing it. No data: a warning, nothing written.
    // False when nothing was written.
    static bool SaveTexture(const std::vector<std::uint8_t>* data, const std::string& path);

    // Pending downloads, the one in progress first.
    std::size_t pendingCount() const { return _downloads.size(); }

    ~TextureDownloader() override;
    void OnDestroy() override;

private:
    struct Pending {
        std::string url;
        std::string path;
        std::function<void()> onComplete;
    };

    // Runs queue entries from the front until one has to wait for the network.
    void RunQueue();
    // Handles the front entry; false while its transfer runs.
    bool LoadTexture();
    void OnDownloaded(Engine::WebRequest& request);
    void CompleteFront(bool success);
    void DropRequest();

    std::deque<Pending> _downloads;
    std::shared_ptr<Engine::WebRequest> request_;
    bool running_ = false;
};

} // namespace NuvoraCore::Utils::Downloading
