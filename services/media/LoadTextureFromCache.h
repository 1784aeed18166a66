#pragma once

#include <memory>
#include <string>

namespace Engine {
class Texture2D;
}

namespace NuvoraCore::Utils::LocalLoad {

// Turns a picture file saved by the downloader into a texture.
class LoadTextureFromCache {
public:
    // The PNG or JPEG at path as a clamped texture without mip-maps named "LocalTexture"; a file
    // that does not decode gives the 1 x 1 placeholder (RGBA4444). No texture (and a warning)
    // for an empty path or a missing file.
    static std::shared_ptr<Engine::Texture2D> GetTextureByPath(const std::string& path);
};

} // namespace NuvoraCore::Utils::LocalLoad
