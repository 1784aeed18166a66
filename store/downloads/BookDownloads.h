#pragma once
// Downloads a store book as one zip in ranged chunks beside the book's folder, resumes a
// partial zip across attempts and runs, unpacks it on a worker into a temporary folder of its
// own and only then puts it in place of the old copy. Main thread only, except the worker.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "store/assets/AssetsManager.h"
#include "store/catalogue/Book.h"

namespace VodoZadud {

class BookDownloads {
 public:
  using Error = AssetsManager::Error;
  using BookPtr = std::shared_ptr<Structure::Book>;

  // Shared by the caller, the routines and the unpacking worker of one download.
  struct MutableParams {
    std::atomic<bool> cancel{false};
  };
  using Params = std::shared_ptr<MutableParams>;

  using Progress = std::function<void(float)>;
  using Done = std::function<void()>;

  static constexpr std::uint64_t kChunkSize = 1048576;
  static constexpr int kRetries = 3;

  // Lives as long as any download it started.
  explicit BookDownloads(AssetsManager& manager) : manager_(&manager) {}

  // A probe or chunk that has not finished after this many seconds counts as failed (and is
  // retried), so that a stalled server cannot hold a download for ever.
  double requestTimeout = 60.0;

  void DownloadBook(const BookPtr& book, const std::string& token,
                    std::function<void(const BookPtr&, float)> onProgress,
                    std::function<void(const BookPtr&)> onSuccess,
                    std::function<void(const BookPtr&, Error)> onFail,
                    std::function<void(const BookPtr&)> onCancel,
                    std::function<void()>* cancelCallback);

  void DownloadZip(const std::string& url, const std::string& path, Progress onProgress, Done onComplete,
                   Done onFail, Done onCancel, Params mutableParams);

  void Download(const std::string& url, const std::string& file, Progress onProgress, Done onComplete,
                Done onFail, Done onCancel, Params mutableParams, int tries);

  // Unpacks zipFile into outDirectory on the shared thread pool; the zip itself is left alone.
  void Unzip(const std::string& zipFile, const std::string& outDirectory, Progress onProgress, Done onComplete,
             Done onFail, Done onCancel, Params mutableParams);

  // Unpacking workers still running, cancelled ones included.
  static int UnpackingWorkers();

  // A link fragment from the server that may go into an address: a leading "/", then letters,
  // digits and "-_./~" only, no ".." segment.
  static bool IsSafeToken(const std::string& token);
  // "bytes FROM-TO/TOTAL" with plain decimal numbers, FROM <= TO < TOTAL.
  struct ContentRange {
    std::uint64_t from = 0, to = 0, total = 0;
  };
  static std::optional<ContentRange> ParseContentRange(const std::string& header);

 private:
  Engine::Routine DownloadCoroutine(std::string url, std::string file, Progress onProgress, Done onComplete,
                                    Done onFailure, Done onCancel, Params mutableParams);
  Engine::Routine UnzipCoroutine(std::string zipFile, std::string outDirectory, Progress onProgress,
                                 Done onComplete, Done onFail, Done onCancel, Params mutableParams);
  void Finish(const BookPtr& book);

  Engine::Ref<AssetsManager> manager_;
};

}  // namespace VodoZadud
