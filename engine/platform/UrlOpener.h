#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Opens links in the system's browser or mail program. Only http, https and mailto links are
// opened; anything else is refused and logged. The link goes to "xdg-open" as one argument of
// an argument list (posix_spawnp, never a shell), so its characters cannot turn into commands.
class UrlOpener {
public:
    // Starts the program named by argv[0] with that argument list; true when it started.
    using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

    static bool OpenURL(std::string_view url);
    // The scheme test on its own: http://, https:// or mailto:, no control characters.
    static bool IsAllowed(std::string_view url);

    // Tests replace the spawner to see the argument list; ResetSpawner restores SpawnProcess.
    static void SetSpawner(Spawner spawner);
    static void ResetSpawner();
    // posix_spawnp with the environment of this process; the child is reaped in the background.
    static bool SpawnProcess(const std::vector<std::string>& argv);
};

} // namespace Engine
