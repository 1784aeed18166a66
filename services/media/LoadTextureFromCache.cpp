/*
 * Reads a picture file from disk into a texture, giving null and a warning when the path is empty,
 * missing or unreadable.
 */
#include "services/media/LoadTextureFromCache.h"

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/render/Texture2D.h"

namespace NuvoraCore::Utils::LocalLoad {

std::shared_ptr<Engine::Texture2D> LoadTextureFromCache::GetTextureByPath(const std::string& path) {
    if (path.empty()) {
        Engine::Log::Warning("empty load path");
        return nullptr;
    }
    if (!Engine::Files::FileExists(path)) {
        Engine::Log::Warning(path + " - path doesn't exist");
        return nullptr;
    }
    std::string error;
    auto bytes = Engine::Files::ReadAll(path, &error);
    if (!bytes) {
        Engine::Log::Warning(path + " - " + error);
        return nullptr;
    }
    auto texture = Engine::Texture2D::Create(1, 1, Engine::TextureFormat::RGBA4444, false);
    texture->SetName("LocalTexture");
    texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
    // The decoding result is not looked at, so a non-null return does not prove that the file held
    // a picture; the 1 x 1 texture made above is then what the caller gets.
    texture->LoadImage(*bytes);
    return texture;
}

} // namespace NuvoraCore::Utils::LocalLoad
