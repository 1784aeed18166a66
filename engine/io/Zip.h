#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

// Caps for one extraction.
struct ZipLimits {
    std::uint64_t maxEntries = 100000;
    std::uint64_t maxTotalBytes = 4ull << 30; // 4 GiB uncompressed
};

// Safe zip extraction and creation on libzip. Archives are untrusted: entries whose names leave
// the target folder, absolute names, symbolic links, devices, fifos and encrypted entries are
// refused, and the entry count and the total uncompressed size are capped (declared sizes are
// checked first, actual bytes while writing). The whole archive is checked before anything is
// written; a failure part-way (disk full, bad data) may leave files behind, which the caller
// removes with the folder.
class Zip {
public:
    using Limits = ZipLimits;

    struct Result {
        bool ok = false;
        std::string error;          // empty on success
        std::uint64_t entries = 0;  // files and folders written
        std::uint64_t bytes = 0;    // uncompressed bytes written
    };

    // Progress 0..1 by bytes, called on the extracting thread.
    using Progress = std::function<void(float)>;

    static Result Extract(const std::string& zipPath, const std::string& destDir,
                          const Limits& limits = Limits{}, const Progress& progress = {},
                          const std::atomic<bool>* cancel = nullptr);

    // State of an extraction on a worker thread. The worker writes progress, then result and
    // failed, and sets done last; once done reads true the other fields are final.
    struct Job {
        std::atomic<float> progress{0.0f};
        std::atomic<bool> failed{false};
        std::atomic<bool> done{false};
        std::atomic<bool> cancel{false}; // set by the caller to stop between entries
        Result result;                    // read only after done
    };

    // Runs Extract on the shared thread pool; progress (when given) is called on that thread.
    static std::shared_ptr<Job> ExtractAsync(const std::string& zipPath, const std::string& destDir,
                                             const Limits& limits = Limits{},
                                             Progress progress = {});

    // Writes an archive of the given files (each stored under its file name) and folders
    // (stored with their content under the folder's name). The archive is written to a
    // temporary file and renamed into place; two items with the same name are refused.
    static Result Create(const std::string& zipPath, const std::vector<std::string>& paths);
};

} // namespace Engine
