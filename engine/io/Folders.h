#pragma once

#include <string>
#include <vector>

namespace Engine {

// The three folders the app reads and writes, plus the folder of shipped resources.
//   persistentDataPath  $XDG_DATA_HOME/picturebook (default ~/.local/share/picturebook)
//   temporaryCachePath  $XDG_CACHE_HOME/picturebook (default ~/.cache/picturebook)
//   streamingAssetsPath --assets DIR, else $PICTUREBOOK_ASSETS, else the installed
//                       <exe dir>/../share/picturebook, else a build tree's <exe dir>/../assets
//                       (when neither exists, the installed one)
//   resourcesPath       $PICTUREBOOK_RESOURCES, else <prefix>/share/picturebook/resources, else
//                       the nearest "resources" folder above the executable (a build tree)
// The persistent and cache folders are created on first use. Every path can be overridden,
// and UseRoot points all of them below one folder (tests).
class Folders {
public:
    static std::string persistentDataPath();
    static std::string temporaryCachePath();
    static std::string streamingAssetsPath();
    static std::string resourcesPath();
    // The folders streamingAssetsPath looked at, in order: the one given, or the installed and
    // the build tree's folder.
    static std::vector<std::string> streamingAssetsSearched();
    // The user's cache root, $XDG_CACHE_HOME (default ~/.cache), which other libraries' caches
    // share with temporaryCachePath. Not created here.
    static std::string userCachePath();

    static void SetPersistentDataPath(const std::string& path);
    static void SetTemporaryCachePath(const std::string& path);
    static void SetStreamingAssetsPath(const std::string& path);
    static void SetResourcesPath(const std::string& path);

    // persistent = root/data, cache = root/cache, streaming assets = root/assets; the
    // resources folder is left alone (tests still read the shipped resources).
    static void UseRoot(const std::string& root);

    // Applies "--assets DIR" or "--assets=DIR" from the command line. Returns the arguments
    // that were not consumed, in order.
    static std::vector<std::string> ApplyCommandLine(const std::vector<std::string>& args);

    // Forgets every override; the next access recomputes from the environment.
    static void Reset();
};

} // namespace Engine
