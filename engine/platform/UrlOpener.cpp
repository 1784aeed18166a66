/*
 * Checks a link's scheme and hands an allowed link to a replaceable spawner, which by default
 * starts xdg-open as a child process. Success from the default spawner means that the program
 * started, not that the link opened, as the exit status is discarded.
 */
#include "engine/platform/UrlOpener.h"

#include "engine/core/Log.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Engine {
namespace {

std::mutex spawnerMutex;
UrlOpener::Spawner& spawner() {
    static UrlOpener::Spawner s = &UrlOpener::SpawnProcess;
    return s;
}

std::string lowerScheme(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos)
        return {};
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

} // namespace

bool UrlOpener::IsAllowed(std::string_view url) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from being negative and failing the
    // control-character test.
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    std::string scheme = lowerScheme(url);
    if (scheme == "http" || scheme == "https")
        return url.size() > scheme.size() + 3 && url.substr(scheme.size(), 3) == "://";
    if (scheme == "mailto")
        return url.size() > scheme.size() + 1;
    return false;
}

bool UrlOpener::OpenURL(std::string_view url) {
    if (!IsAllowed(url)) {
        std::string scheme = lowerScheme(url);
        Log::Warning("Refused to open a link" +
                     (scheme.empty() ? std::string(" without a known scheme")
                                     : " with the scheme \"" + scheme + "\""));
        return false;
    }
    Spawner s;
    {
        // Copied so the lock is released before the call; a spawner that itself calls SetSpawner
        // would otherwise lock the mutex twice.
        std::lock_guard lock(spawnerMutex);
        s = spawner();
    }
    if (!s({"xdg-open", std::string(url)})) {
        Log::Error("Cannot start xdg-open to open a link");
        return false;
    }
    return true;
}

void UrlOpener::SetSpawner(Spawner s) {
    std::lock_guard lock(spawnerMutex);
    // An empty function selects the default, so OpenURL does not call an empty std::function,
    // which would throw.
    spawner() = s ? std::move(s) : Spawner(&UrlOpener::SpawnProcess);
}

void UrlOpener::ResetSpawner() { SetSpawner(nullptr); }

bool UrlOpener::SpawnProcess(const std::vector<std::string>& argv) {
    if (argv.empty())
        return false;
    // These pointers borrow the strings of argv, which outlive the spawn call.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The null entry marks the end of the list for posix_spawnp.
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // The error number is the return value, not errno.
    if (rc != 0) {
        Log::Error(std::string("posix_spawnp ") + argv[0] + ": " + std::strerror(rc));
        return false;
    }
    // The opener returns quickly; wait for it off the main thread so it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        // Waits again when a signal interrupts the call; any other error ends the loop.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace Engine
