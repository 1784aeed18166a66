/*
 * Turns WebP files and downloads into textures, with a small state machine of flags in each entry.
 * Load either queues a decode or starts a web request; IsReady, which has to be polled, carries a
 * finished request on to a decode; the worker leaves pixels or an error text behind decodedMutex_,
 * and GetTextureFromWebp takes them out and uploads them. Work queued on the pool carries the
 * generation number it started under, and Unload raises that number, so late results are dropped.
 * The loader itself maps keys to shared entries and derives their cache file names.
 */
#include "foundation/platform/ImageLoader.h"

#include <cstdio>
#include <span>

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/io/ImageCodec.h"
#include "engine/io/ThreadPool.h"
#include "engine/net/WebRequest.h"

using namespace Engine;

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Runs a flag step on the shared pool. Attaching the worker to the Android
// bridge is a no-op on desktop: the steps call nothing behind it.
void RunStep(std::function<void()> step) {
    if (!ThreadPool::Shared().Enqueue(std::move(step))) Log::Error("ImageLoader: thread pool is shut down");
}

}  // namespace

// ---- ImageLoader ----

void ImageLoader::Awake() { ClearCache(); }

void ImageLoader::OnDestroy() {
    for (auto& [key, entry] : textures) entry->Unload();
    textures.clear();
}

std::string ImageLoader::CacheFolder() { return Folders::temporaryCachePath() + "/ilcache"; }

// Example: "a/b_c" gives "a_b%5Fc". The slash turns into an underscore, so a real underscore
// (0x5F) has to be escaped, or "a/b" and "a_b" would share a file.
std::string ImageLoader::CacheFileName(const std::string& key) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(key.size());
    for (unsigned char c : key) {
        if (c == '/') {
            out.push_back('_');
        } else if (c == '_' || c == '%' || c < 0x20 || c == 0x7F || c == '\\') {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(char(c));
        }
    }
    // "." and ".." would name folders; spelled out they cannot. "%-" is no
    // escape any key produces.
    if (out == ".") out = "%2E";
    else if (out == "..") out = "%2E%2E";
    else if (out.empty()) out = "%-";
    // Keep within the file-name limit; the hash keeps long keys apart.
    if (out.size() > 200) {
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
        char buf[20];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
        // The result has 160 + 2 + 16 = 178 characters, within the limit of 200. H is no hex
        // digit, so "%H" cannot be mistaken for an escape.
        out = out.substr(0, 160) + "%H" + buf;
    }
    return out;
}

std::shared_ptr<ImageLoader::Texture> ImageLoader::Get(const std::string& key, const std::string& path,
                                                       TextureFormat textureFormat) {
    (void)textureFormat;
    auto it = textures.find(key);
    if (it != textures.end()) return it->second;
    auto entry = std::make_shared<Texture>(key, path, CacheFolder() + "/" + CacheFileName(key));
    textures.emplace(key, entry);
    return entry;
}

// A caller that kept an entry is left with an idle one outside the map; the next Get for its key
// makes a separate entry.
void ImageLoader::ClearCache() {
    for (auto& [key, entry] : textures) entry->Unload();
    textures.clear();
    std::string error;
    if (!Files::DirectoryExists(CacheFolder()) && !Files::CreateDirectories(CacheFolder(), &error))
        Log::Error("ImageLoader: cannot create " + CacheFolder() + ": " + error);
}

// ---- ImageLoader::Texture ----

ImageLoader::Texture::Texture(std::string key_, std::string path_, std::string preparedPath_)
    : key(std::move(key_)), path(std::move(path_)), preparedPath(std::move(preparedPath_)) {}

ImageLoader::Texture::~Texture() {
    if (texture) texture->Destroy();
}

void ImageLoader::Texture::QueuePrepare() {
    const uint64_t mine = generation_.load();
    auto step = [mine](Texture& t) {
        if (t.generation_.load() != mine) return;
        t.prepared = true;
        // Cleared before autoload is taken. In the other order, Load could set autoload just after
        // the exchange, still see preparing and return, and nobody would start the load.
        t.preparing = false;
        if (!t.autoload.exchange(false)) return;
        // A load asked for while preparing: decode here, on the same worker.
        t.decoding = true;
        t.DecodeOnWorker(mine, t.SourcePath(), {});
    };
    std::weak_ptr<Texture> weak = weak_from_this();
    if (weak.expired()) {
        step(*this);  // not shared: nothing can outlive the call, so run at once
        return;
    }
    // The queued step holds a weak pointer, so an entry dropped before its turn is skipped; the
    // lock keeps it alive while the step runs.
    RunStep([weak, step] {
        if (auto t = weak.lock()) step(*t);
    });
}

std::string ImageLoader::Texture::SourcePath() const {
    return (prepared && Files::FileExists(preparedPath)) ? preparedPath : path;
}

// Empty bytes mean that source is read from disk. A failure also ends with loaded set: IsReady
// then returns true, and GetTextureFromWebp logs the stored error and returns null.
void ImageLoader::Texture::DecodeOnWorker(uint64_t mine, const std::string& source, std::vector<uint8_t> bytes) {
    std::string error;
    std::optional<Image> image;
    if (bytes.empty()) {
        if (!Files::FileExists(source)) {
            error = "\t !File.Exists: " + source;
        } else if (auto data = Files::ReadAll(source, &error)) {
            bytes = std::move(*data);
        } else {
            error = "GetTextureFromWebp error: " + error;
        }
    }
    if (error.empty()) {
        std::string why;
        image = ImageCodec::DecodeWebP(std::span<const uint8_t>(bytes), &why);
        if (!image) {
            error = "GetTextureFromWebp error: " + (why.empty() ? std::string("not a WebP image") : why);
        } else {
            image->FlipRows();  // file rows run top-down, texture rows bottom-up
            // The upload uses only RGB24 and RGBA32, so a one-channel image, for example, is
            // widened to four.
            if (image->channels != 3 && image->channels != 4) *image = image->Converted(4);
        }
    }
    std::lock_guard lock(decodedMutex_);
    // Checked under the lock that Unload also holds while it raises the generation. A decode begun
    // at 0 that ends after Unload made it 1 is discarded, so it cannot put old pixels or flags
    // into an entry that may be loading anew.
    if (generation_.load() != mine) return;
    decoded_ = std::move(image);
    decodeError_ = std::move(error);
    loading = false;
    loaded = true;
    decoding = false;
}

void ImageLoader::Texture::StartLoad() {
    failed = false;
    loading = true;
    const bool remote = StartsWith(path, "http") || path.find("://") != std::string::npos;
    if (!remote || (prepared && Files::FileExists(preparedPath))) {
        QueueDecode({});
    } else {
        // Polled by IsReady: no frame waits for the network.
        www = WebRequest::Get(path);
        www->Send();
    }
}

void ImageLoader::Texture::QueueDecode(std::vector<uint8_t> bytes) {
    const uint64_t mine = generation_.load();
    decoding = true;
    std::weak_ptr<Texture> weak = weak_from_this();
    if (weak.expired()) {
        DecodeOnWorker(mine, SourcePath(), std::move(bytes));  // not shared: decode at once
        return;
    }
    RunStep([weak, mine, source = SourcePath(), bytes = std::move(bytes)]() mutable {
        if (auto t = weak.lock()) t->DecodeOnWorker(mine, source, std::move(bytes));
    });
}

void ImageLoader::Texture::Load() {
    // A failed entry passes this check, since Fail clears loading, so calling Load again is a
    // retry.
    if (loading || loaded) return;
    if (preparing) {
        // The prepare step finishes the load. If it ended between the two
        // checks, whoever takes the flag first does the load, never both.
        autoload = true;
        if (preparing || !autoload.exchange(false)) return;
        if (loading || loaded) return;
    }
    StartLoad();
}

void ImageLoader::Texture::Prepare() {
    // Unload does not clear prepared, so once the step has run, further calls return here.
    if (loading || loaded || preparing || prepared) return;
    preparing = true;
    QueuePrepare();
}

void ImageLoader::Texture::Fail(const std::string& error) {
    Log::Error(error);
    www.reset();
    loading = false;
    failed = true;
}

// How a failed request ends depends on the scheme: http gives false with IsFailed set, another
// scheme gives true with an error kept for GetTextureFromWebp. Callers that wait have to check
// both.
bool ImageLoader::Texture::IsReady() {
    if (!loaded && www) {
        if (!www->isDone()) return false;
        if (!www->isSuccess() && !StartsWith(path, "http")) {
            // Another address scheme: reported when the texture is asked for, as a read error.
            std::lock_guard lock(decodedMutex_);
            decodeError_ = "LoadFileWithWebRequestForAndroid error: " + www->error();
            decoded_.reset();
            www.reset();
            loading = false;
            loaded = true;
            return true;
        }
        if (!www->isSuccess()) {
            // Reported once; the entry ends as failed instead of waiting for ever.
            Fail(www->error().empty() ? "download failed: " + path : www->error());
            return false;
        }
        if (!StartsWith(path, "http")) {
            // Another address scheme: decoded from memory, no copy kept.
            QueueDecode(www->data());
            www.reset();
            return false;
        }
        std::string error;
        const std::string target = preparedPath + "web";
        if (!Files::DirectoryExists(CacheFolder()) && !Files::CreateDirectories(CacheFolder(), &error)) {
            Fail("ImageLoader: cannot create " + CacheFolder() + ": " + error);
            return false;
        }
        if (!Files::WriteAtomic(target, www->data(), &error)) {
            Fail("ImageLoader: cannot write " + target + ": " + error);
            return false;
        }
        // From here on the entry counts as local: after Unload, a new Load reads this copy instead
        // of downloading again. Slashes in the key were replaced, so the key adds no "://" to the
        // name.
        path = target;
        QueueDecode(www->data());
        www.reset();
        return false;
    }
    return loaded;
}

// This does not move a download forward: while loading is set it returns before reaching IsReady,
// so someone has to poll that as well.
bool ImageLoader::Texture::IsBusy() {
    if (loading || preparing) return true;
    if (loaded) return !IsReady();
    return false;
}

std::size_t ImageLoader::Texture::decodedBytes() {
    std::lock_guard lock(decodedMutex_);
    return decoded_ ? decoded_->pixels.size() : 0;
}

std::shared_ptr<Engine::Texture2D> ImageLoader::Texture::GetTextureFromWebp() {
    if (texture) return texture;
    if (!loaded) return nullptr;
    std::optional<Image> image;
    std::string error;
    {
        std::lock_guard lock(decodedMutex_);
        // Clearing loaded makes this a one-time hand-over: after a failure the next call returns
        // null without logging again, and Load may start afresh.
        loaded = false;
        image = std::move(decoded_);
        // A moved-from optional still counts as holding a value; without the reset, decodedBytes
        // would go on looking at a picture that was taken away.
        decoded_.reset();
        error = std::move(decodeError_);
        decodeError_.clear();
    }
    if (!image) {
        Log::Error(error.empty() ? "GetTextureFromWebp error: nothing decoded" : error);
        return nullptr;
    }
    const TextureFormat format = image->channels == 3 ? TextureFormat::RGB24 : TextureFormat::RGBA32;
    auto tex = Texture2D::Create(image->width, image->height, format, false);
    tex->SetName(key);
    if (!tex->LoadRawTextureData(image->pixels)) {
        Log::Error("GetTextureFromWebp error: pixel data does not fit the texture");
        return nullptr;
    }
    tex->Apply(false);
    texture = tex;
    return texture;
}

void ImageLoader::Texture::Unload() {
    // Steps still queued are void now; the entry is idle and can load again.
    {
        std::lock_guard lock(decodedMutex_);
        ++generation_;
        decoded_.reset();
        decodeError_.clear();
        loading = false;
        loaded = false;
        decoding = false;
    }
    www.reset();
    preparing = false;
    autoload = false;
    if (texture) {
        // Callers may share this pointer, so letting go of it would not be enough to free the
        // texture. Whoever still holds it is left with a destroyed one.
        texture->Destroy();
        texture.reset();
    }
    failed = false;
}
