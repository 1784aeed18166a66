/*
 * Works out where the app keeps its data, cache, shipped assets and resources, and remembers each
 * answer. One static State behind a mutex holds a slot per folder: a setter fills it, a getter
 * fills it from the environment or the executable's place when it is empty, and Reset empties it
 * again. The mutex is not recursive, so a method that calls another locking method must not hold
 * it at that moment.
 */
#include "engine/io/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Engine {
namespace {

// An empty optional means "not worked out yet", which is different from a slot that holds an empty
// string.
struct State {
    std::mutex mutex;
    std::optional<std::string> persistent, cache, assets, resources;
    std::vector<std::string> assetsSearched;
};

// Built on the first call, so it is ready even when a static initialiser elsewhere asks for a
// folder.
State& state() {
    static State s;
    return s;
}

// An unset variable and one set to nothing both give an empty string, so callers need a single
// test.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string home() {
    std::string h = env("HOME");
    return h.empty() ? std::string("/tmp") : h;
}

// The XDG variables must be absolute to count; a relative one is ignored as the standard says.
std::string xdgBase(const char* var, const char* fallbackBelowHome) {
    std::string v = env(var);
    if (!v.empty() && v.front() == '/')
        return v;
    // With HOME=/home/u and no usable variable, ".cache" gives /home/u/.cache.
    return home() + "/" + fallbackBelowHome;
}

fs::path executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc link the current folder stands in for the executable's.
    if (ec)
        return fs::current_path(ec);
    return exe.parent_path();
}

bool isDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// A failure is dropped here, so the getters return their path even when the folder could not be
// made.
void ensureDir(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
}

std::string defaultResources() {
    std::string v = env("PICTUREBOOK_RESOURCES");
    if (!v.empty())
        return v;
    fs::path dir = executableDir();
    fs::path installed = dir.parent_path() / "share" / "picturebook" / "resources";
    if (isDir(installed))
        return installed.string();
    // A build tree: the executable sits somewhere below the source folder.
    for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
        if (isDir(p / "resources") && fs::exists(p / "CMakeLists.txt"))
            return (p / "resources").string();
        // The root is its own parent, so p never becomes empty for an absolute path and the loop
        // needs this exit.
        if (p == p.parent_path())
            break;
    }
    return installed.string();
}

std::string stripSlash(std::string p) {
    // Stops at one character so that "/" survives; "/a//" becomes "/a".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// The first existing folder of the candidates, else the first; `searched` gets the candidates.
std::string defaultAssets(std::vector<std::string>& searched) {
    std::string v = env("PICTUREBOOK_ASSETS");
    if (!v.empty()) {
        // A folder named by the variable is taken without testing that it exists, and is the only
        // one listed as searched.
        searched = {stripSlash(v)};
        return searched.front();
    }
    // For /opt/pb/bin/app the prefix is /opt/pb, so the candidates are /opt/pb/share/picturebook
    // and then /opt/pb/assets.
    const fs::path prefix = executableDir().parent_path();
    // Installed beside bin/, or straight from a build tree (build/<preset>/app/picturebook
    // with the packaged book in build/<preset>/assets).
    searched = {(prefix / "share" / "picturebook").string(), (prefix / "assets").string()};
    for (const std::string& candidate : searched)
        if (isDir(candidate))
            return candidate;
    return searched.front();
}

} // namespace

std::string Folders::persistentDataPath() {
    std::lock_guard lock(state().mutex);
    auto& s = state();
    if (!s.persistent)
        s.persistent = xdgBase("XDG_DATA_HOME", ".local/share") + "/picturebook";
    // Runs on every call, so a folder removed while the app runs is made again.
    ensureDir(*s.persistent);
    return *s.persistent;
}

std::string Folders::temporaryCachePath() {
    std::lock_guard lock(state().mutex);
    auto& s = state();
    // userCachePath takes no lock, which is why it can be called while this one is held.
    if (!s.cache)
        s.cache = userCachePath() + "/picturebook";
    ensureDir(*s.cache);
    return *s.cache;
}

std::string Folders::streamingAssetsPath() {
    std::lock_guard lock(state().mutex);
    auto& s = state();
    if (!s.assets)
        s.assets = stripSlash(defaultAssets(s.assetsSearched));
    return *s.assets;
}

std::vector<std::string> Folders::streamingAssetsSearched() {
    // Called first to fill the list, and outside the lock because it takes the same mutex.
    streamingAssetsPath();
    std::lock_guard lock(state().mutex);
    return state().assetsSearched;
}

std::string Folders::userCachePath() { return xdgBase("XDG_CACHE_HOME", ".cache"); }

std::string Folders::resourcesPath() {
    std::lock_guard lock(state().mutex);
    auto& s = state();
    if (!s.resources)
        s.resources = stripSlash(defaultResources());
    return *s.resources;
}

void Folders::SetPersistentDataPath(const std::string& path) {
    std::lock_guard lock(state().mutex);
    state().persistent = stripSlash(path);
}

void Folders::SetTemporaryCachePath(const std::string& path) {
    std::lock_guard lock(state().mutex);
    state().cache = stripSlash(path);
}

void Folders::SetStreamingAssetsPath(const std::string& path) {
    std::lock_guard lock(state().mutex);
    state().assets = stripSlash(path);
    state().assetsSearched = {*state().assets};
}

void Folders::SetResourcesPath(const std::string& path) {
    std::lock_guard lock(state().mutex);
    state().resources = stripSlash(path);
}

void Folders::UseRoot(const std::string& root) {
    std::string r = stripSlash(root);
    SetPersistentDataPath(r + "/data");
    SetTemporaryCachePath(r + "/cache");
    SetStreamingAssetsPath(r + "/assets");
    // streamingAssetsPath does not create its folder, unlike the data and cache getters, so it is
    // made here.
    ensureDir(r + "/assets");
}

std::vector<std::string> Folders::ApplyCommandLine(const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A last "--assets" with no value, or a bare "--assets=", is handed back to the caller as
        // not consumed. When the option is repeated, the last one wins.
        if (a == "--assets" && i + 1 < args.size()) {
            SetStreamingAssetsPath(args[++i]);
        } else if (a.rfind("--assets=", 0) == 0 && a.size() > 9) {
            SetStreamingAssetsPath(a.substr(9));
        } else {
            rest.push_back(a);
        }
    }
    return rest;
}

void Folders::Reset() {
    std::lock_guard lock(state().mutex);
    auto& s = state();
    s.persistent.reset();
    s.cache.reset();
    s.assets.reset();
    s.assetsSearched.clear();
    s.resources.reset();
}

} // namespace Engine
