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

void ImageLoader::Texture::QueueStep(bool prepareStep) {
    const uint64_t mine = generation_.load();
    auto step = [mine, prepareStep](Texture& t) {
        if (t.generation_.load() != mine) return;
        if (prepareStep) {
            t.prepared = true;
            t.preparing = false;
            if (!t.autoload.exchange(false)) return;
        }
        t.loading = false;
        t.loaded = true;
    };
    std::weak_ptr<Texture> weak = weak_from_this();
    if (weak.expired()) {
        step(*this);  // not shared: nothing can outlive the call, so flip at once
        return;
    }
    RunStep([weak, step] {
        if (auto t = weak.lock()) step(*t);
    });
}

void ImageLoader::Texture::StartLoad() {
    failed = false;
    loading = true;
    if (!StartsWith(path, "http") || (prepared && Files::FileExists(preparedPath))) {
        QueueStep(false);
    } else {
        www = WebRequest::Get(path);
        www->Send();
    }
}

void ImageLoader::Texture::Load() {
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
    if (loading || loaded || preparing || prepared) return;
    preparing = true;
    QueueStep(true);
}

void ImageLoader::Texture::Fail(const std::string& error) {
    Log::Error(error);
    www.reset();
    loading = false;
    failed = true;
}

bool ImageLoader::Texture::IsReady() {
    if (!loaded && www) {
        if (!www->isDone()) return false;
        if (!www->isSuccess()) {
            // Reported once; the entry ends as failed instead of waiting for ever.
            Fail(www->error().empty() ? "download failed: " + path : www->error());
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
        path = target;
        www.reset();
        QueueStep(false);
        return false;
    }
    return loaded;
}

bool ImageLoader::Texture::IsBusy() {
    if (loading || preparing) return true;
    if (loaded) return !IsReady();
    return false;
}

std::shared_ptr<Engine::Texture2D> ImageLoader::Texture::GetTextureFromWebp() {
    if (texture) return texture;
    if (!loaded) return nullptr;
    loaded = false;

    const std::string& source = (prepared && Files::FileExists(preparedPath)) ? preparedPath : path;
    std::vector<uint8_t> bytes;
    if (source.find("://") != std::string::npos) {
        auto request = WebRequest::Get(source);
        request->Send();
        WebRequestManager::Instance().Wait(*request, 600.0);
        if (!request->isDone() || !request->isSuccess()) {
            Log::Error("LoadFileWithWebRequestForAndroid error: " +
                       (request->isDone() ? request->error() : std::string("timed out")));
            return nullptr;
        }
        bytes = request->data();
    } else {
        if (!Files::FileExists(source)) {
            Log::Error("\t !File.Exists: " + source);
            return nullptr;
        }
        std::string error;
        auto data = Files::ReadAll(source, &error);
        if (!data) {
            Log::Error("GetTextureFromWebp error: " + error);
            return nullptr;
        }
        bytes = std::move(*data);
    }

    std::string error;
    auto image = ImageCodec::DecodeWebP(std::span<const uint8_t>(bytes), &error);
    if (!image) {
        Log::Error("GetTextureFromWebp error: " + (error.empty() ? std::string("not a WebP image") : error));
        return nullptr;
    }
    image->FlipRows();  // file rows run top-down, texture rows bottom-up
    if (image->channels != 3 && image->channels != 4) *image = image->Converted(4);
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
    ++generation_;
    www.reset();
    loading = false;
    preparing = false;
    autoload = false;
    if (texture) {
        texture->Destroy();
        texture.reset();
    }
    loaded = false;
    failed = false;
}
