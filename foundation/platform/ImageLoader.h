#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/io/ImageCodec.h"
#include "engine/render/Texture2D.h"

namespace Engine {
class WebRequest;
}

// Keeps a book's WebP images as textures, one entry per asset key. Each entry
// loads in steps its owner polls once a frame: Load(), then IsReady() until
// true (or IsFailed()), then GetTextureFromWebp(). Downloads are polled and
// their copies written on the main thread; reading the file and decoding it run
// on the thread pool; only the texture upload is left to GetTextureFromWebp.
class ImageLoader : public Engine::Behaviour {
public:
    // Entries are shared (Get hands out shared pointers): a queued work item
    // keeps its entry alive until it has run.
    class Texture : public std::enable_shared_from_this<Texture> {
    public:
        Texture(std::string key, std::string path, std::string preparedPath);
        // An entry that is dropped takes its texture with it.
        ~Texture();
        Texture(const Texture&) = delete;
        Texture& operator=(const Texture&) = delete;

        void Load();
        bool IsReady();
        // Null until the entry is ready; the same texture on later calls.
        std::shared_ptr<Engine::Texture2D> GetTextureFromWebp();
        void Prepare();
        bool IsBusy();
        // The download or the writing of its copy failed; the entry stays so
        // until Unload() or another Load().
        bool IsFailed() const { return failed; }
        // The file is being read and decoded on a worker.
        bool IsDecoding() const { return decoding; }
        // Pixel bytes GetTextureFromWebp would upload now; 0 when nothing is decoded.
        std::size_t decodedBytes();
        void Unload();

        std::string key;
        // A file path, a web address ("http..."), or an address with "://"
        // read by a web request; after a download, the downloaded copy.
        std::string path;
        // Cache folder + "/" + the key made into one file name.
        std::string preparedPath;

        std::atomic<bool> loading{false};
        std::atomic<bool> loaded{false};
        std::atomic<bool> preparing{false};
        std::atomic<bool> prepared{false};
        std::atomic<bool> autoload{false};
        std::atomic<bool> failed{false};
        std::atomic<bool> decoding{false};

        std::shared_ptr<Engine::Texture2D> texture;
        std::shared_ptr<Engine::WebRequest> www;

    private:
        void StartLoad();
        void QueuePrepare();
        std::string SourcePath() const;
        void DecodeOnWorker(uint64_t generation, const std::string& source, std::vector<uint8_t> bytes);
        // Reads (when bytes are not given) and decodes on the pool; loaded once it is done.
        void QueueDecode(std::vector<uint8_t> bytes);
        void Fail(const std::string& error);

        // The decoded picture, rows bottom-up, until it is uploaded; written by the worker.
        std::mutex decodedMutex_;
        std::optional<Engine::Image> decoded_;
        std::string decodeError_;

        // Bumped by Unload so that a work item queued before it changes nothing.
        std::atomic<uint64_t> generation_{0};
    };

    ENGINE_CLONEABLE(ImageLoader)
    ImageLoader() = default;
    ImageLoader(const ImageLoader& other) : Engine::Behaviour(other) {}

    void Awake() override;
    void OnDestroy() override;

    // The entry for key; the first request makes it with this path, later
    // requests get the same entry whatever path they pass. The format does
    // not change decoding.
    std::shared_ptr<Texture> Get(const std::string& key, const std::string& path,
                                 Engine::TextureFormat textureFormat = Engine::TextureFormat::RGBA32);

    // Unloads and forgets every entry and makes sure the cache folder exists;
    // files already in it are kept.
    void ClearCache();

    // Temporary cache folder + "/ilcache".
    static std::string CacheFolder();
    // A key as one file name. "/" becomes "_" as before; "_", "%" and bytes
    // a file name cannot hold are written as "%XX", so two keys never share
    // a file and no name leaves the cache folder.
    static std::string CacheFileName(const std::string& key);

    std::map<std::string, std::shared_ptr<Texture>> textures;
};
