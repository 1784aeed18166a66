/*
 * Keeps one advertising document per key on disk as a BOR file and reads it back when a key has to
 * be served offline. Saving and loading take their path from the same helper, which checks the
 * key, and both go through JSON text, so the document type needs no BOR code of its own.
 * Exceptions from encoding and decoding are caught here, so a bad document or file costs only the
 * cached copy.
 */
#include "store/ads/AdCacheJsonLoader.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "foundation/formats/BOR.h"
#include "foundation/formats/JSON.h"
#include "store/ads/AdFileNames.h"

namespace NuvoraCore::Advertising {

using NuvoraWerk::Prefs::JSON;

std::string AdCacheJsonLoader::DataPath() {
    return Engine::Folders::persistentDataPath() + "/files";
}

std::string AdCacheJsonLoader::GetTemporaryCachePathByPlatform(const std::string& key) {
    if (!AdFileNames::IsSafeName(key)) {
        Engine::Log::Error("advertising: refused key \"" + key.substr(0, 64) +
                           "\" as a cache file name");
        return {};
    }
    const std::string folder = DataPath() + "/Advertising/";
    // A failure to create the folder is only logged and the path is still returned, so a saving
    // caller learns of it when the write fails.
    CreateDirectory(folder);
    return folder + key + "_advertisingData.bor";
}

void AdCacheJsonLoader::CreateDirectory(const std::string& path) {
    if (Engine::Files::DirectoryExists(path))
        return;
    std::string error;
    if (!Engine::Files::CreateDirectories(path, &error))
        Engine::Log::Error("advertising: cannot create " + path + ": " + error);
}

bool AdCacheJsonLoader::SaveDataInCacheFile(const std::string& key,
                                            const AdvertisingProperty& storeData) {
    const std::string path = GetTemporaryCachePathByPlatform(key);
    if (path.empty())
        return false;
    // The same text -> tree -> BOR path the reader takes back, so that what is cached is what
    // a reader of the JSON would see.
    const Value tree = JSON::JsonDecode(storeData.ToJson());
    std::vector<std::uint8_t> bytes;
    // Encoding finishes in memory before the file is touched, so a document that cannot be encoded
    // leaves the key's previous cache file as it was.
    try {
        bytes = BOR::Encode(tree);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("advertising: cannot encode the cache of ") + key + ": " +
                           e.what());
        return false;
    }
    std::string error;
    if (!Engine::Files::WriteAtomic(path, bytes, &error)) {
        Engine::Log::Error("advertising: cannot write " + path + ": " + error);
        return false;
    }
    return true;
}

void AdCacheJsonLoader::LoadLocalAdvertisingData(
    const std::string& key,
    const std::function<void(const std::optional<AdvertisingProperty>&)>& onUpdate) {
    std::optional<AdvertisingProperty> document;
    const std::string path = GetTemporaryCachePathByPlatform(key);
    if (!path.empty() && Engine::Files::FileExists(path)) {
        std::optional<std::vector<std::uint8_t>> bytes = Engine::Files::ReadAll(path);
        // Keeps its default value when the file cannot be read or decoded; the map test below then
        // leaves the document empty.
        Value tree;
        if (bytes) {
            try {
                tree = BOR::Decode(*bytes);
            } catch (const std::exception& e) {
                Engine::Log::Warning("advertising: unreadable cache " + path + ": " + e.what());
            }
        }
        if (tree.IsMap()) {
            std::optional<std::string> text = JSON::JsonEncode(tree);
            if (text && !text->empty())
                document = AdvertisingProperty::FromJson(*text);
        }
    }
    // Reached on every path and called before returning. AdController depends on that: its
    // callback captures the key by reference.
    if (onUpdate)
        onUpdate(document);
}

} // namespace NuvoraCore::Advertising
