/*
 * Fetches a book's zip in byte ranges, unpacks it on a pool worker and swaps the result in for the
 * old copy. DownloadBook checks the inputs, takes a download slot and hands over to DownloadZip,
 * which chains Download and Unzip; both run as routines of the manager and report through
 * callbacks. One shared cancel flag reaches the routines and the worker. The partial zip stays on
 * disk between attempts and is the only record of how far a download got. Temporary folders are
 * registered while a worker owns them, so that cleaning up and unpacking do not collide.
 */
#include "store/downloads/BookDownloads.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/ThreadPool.h"
#include "engine/io/Zip.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/DeviceInfo.h"
#include "foundation/formats/Value.h"
#include "services/prefs/UserPreferences.h"

namespace VodoZadud {

namespace {

// Temporary folders that an unpacking worker still writes into; a new download of the same
// book must neither reuse nor sweep them.
std::mutex liveMutex;
// Guarded by liveMutex, because the main thread adds names and a worker removes them.
std::set<std::string> liveFolders;
// Counts unpackings from before they are queued until their worker ends, so a cancelled one still
// counts while its worker runs on.
std::atomic<int> workers{0};
// Numbers both the "-tmp-" and the "-old-" folders, so that no two in one run share a name. It
// starts again with each run, which is one reason leftovers are swept first.
std::atomic<std::uint64_t> serial{0};

bool IsLive(const std::string& folder) {
  std::lock_guard lock(liveMutex);
  return liveFolders.count(folder) > 0;
}

// A missing folder is no error and a failed deletion is only logged, so callers can clean up twice
// without harm.
void DeleteFolder(const std::string& path) {
  std::string why;
  if (Engine::Files::Exists(path) && !Engine::Files::DeleteRecursive(path, &why))
    Engine::Log::Error("cannot delete " + path + ": " + why);
}

void DeleteFile(const std::string& path) {
  std::string why;
  if (Engine::Files::Exists(path) && !Engine::Files::Delete(path, &why))
    Engine::Log::Error("cannot delete " + path + ": " + why);
}

// Temporary and replaced folders that earlier runs left beside the book, unless a worker of
// this run still owns them.
void SweepLeftovers(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path book(path);
  const std::string tmp = book.filename().string() + "-tmp";
  const std::string old = book.filename().string() + "-old";
  std::error_code ec;
  // With an error code instead of an exception, a parent folder that does not exist yet simply
  // gives an empty loop.
  for (const auto& entry : fs::directory_iterator(book.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    // These are prefix tests: for a book folder "abc" they match "abc-tmp-3" and "abc-old-4" but
    // leave "abc" and "abc.zip" alone.
    if (name.rfind(tmp, 0) != 0 && name.rfind(old, 0) != 0) continue;
    // is_directory follows links, so links need their own test to be left alone.
    if (!entry.is_directory(ec) || entry.is_symlink(ec)) continue;
    if (!IsLive(entry.path().string())) DeleteFolder(entry.path().string());
  }
}

bool IsSafeWord(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
  return true;
}

bool ParseNumber(std::string_view text, std::uint64_t& out) {
  if (text.empty()) return false;
  // The whole text must be consumed, so "12x" and "*" fail, and so does a number too large for 64
  // bits.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// State of one unpacking, shared by the main thread and its worker.
struct UnzipState {
  std::string zipFile;
  std::string outDirectory;
  // The worker writes these three and the main thread reads them. The worker sets done last, so
  // once it is seen the other two are final.
  std::atomic<float> progress{0.0f};
  std::atomic<bool> failed{false};
  std::atomic<bool> done{false};
  // Whoever comes last of "the worker has ended" and "the main thread gave up" removes the
  // folder, so that a cancelled unpacking never leaves files behind.
  std::mutex mutex;
  bool workerEnded = false;
  bool abandoned = false;
};

}  // namespace

int BookDownloads::UnpackingWorkers() { return workers.load(); }

bool BookDownloads::IsSafeToken(const std::string& token) {
  // It follows the store's address directly: without a leading slash it would change the host
  // or port.
  if (token.empty() || token.front() != '/') return false;
  // The set has no colon, percent sign or question mark, so a token cannot bring in a port, an
  // escaped character or a query.
  for (char c : token) {
    const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '/' ||
                    c == '~';
    if (!ok) return false;
  }
  size_t start = 0;
  while (start <= token.size()) {
    size_t slash = token.find('/', start);
    if (slash == std::string::npos) slash = token.size();
    // Only a whole segment of two dots is refused: "/books/../x" fails while "/a..b/" passes.
    if (token.compare(start, slash - start, "..") == 0 && slash - start == 2) return false;
    start = slash + 1;
  }
  return true;
}

std::optional<BookDownloads::ContentRange> BookDownloads::ParseContentRange(const std::string& header) {
  // For "bytes 0-2048/5000" the numbers start at 6, the dash is at 7 and the slash at 12, which
  // gives from 0, to 2048 and total 5000. An unknown total, written "*", gives nullopt.
  const std::string_view text(header);
  if (text.rfind("bytes ", 0) != 0) return std::nullopt;
  const size_t dash = text.find('-', 6);
  const size_t slash = text.find('/', 6);
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  ContentRange r;
  if (!ParseNumber(text.substr(6, dash - 6), r.from) || !ParseNumber(text.substr(dash + 1, slash - dash - 1), r.to) ||
      !ParseNumber(text.substr(slash + 1), r.total))
    return std::nullopt;
  // The end is inclusive, so it must stay below the total; this also rules out a total of 0.
  if (r.from > r.to || r.to >= r.total) return std::nullopt;
  return r;
}

void BookDownloads::DownloadBook(const BookPtr& book, const std::string& token,
                                 std::function<void(const BookPtr&, float)> onProgress,
                                 std::function<void(const BookPtr&)> onSuccess,
                                 std::function<void(const BookPtr&, Error)> onFail,
                                 std::function<void(const BookPtr&)> onCancel, std::function<void()>* cancelCallback) {
  // Stays null when the download is refused below, so the caller can tell that there is nothing to
  // cancel.
  if (cancelCallback) *cancelCallback = nullptr;
  if (onProgress) onProgress(book, book->DownloadProgress());
  AssetsManager& m = *manager_;
  // Nine running downloads still admit a tenth; with ten running the book is refused.
  if (m.DownloadsInProgress() > 9) {
    onFail(book, Error::QUEUE_IS_FULL);
    return;
  }

  // Platform word and quality.
#ifdef __ANDROID__
  const std::string platform = "android";
#else
  const std::string platform = "ios";
#endif
  // The longer side is taken so that the orientation does not matter: 1280 by 720 counts as low
  // quality, whatever the memory.
  const int side = std::max(Engine::DeviceInfo::screenWidth(), Engine::DeviceInfo::screenHeight());
  const bool low = side < 1300 || Engine::DeviceInfo::systemMemorySize() < 1000;
  const std::string language = UserPreferences::Instance()->Language();

  // Everything that becomes a path or an address is checked before anything is touched.
  const std::string path = m.GetBookPath(book.get());
  if (path.empty() || !IsSafeToken(token) || !IsSafeWord(language) || m.url.empty()) {
    Engine::Log::Error("book download refused: unusable book key, link or language");
    onFail(book, Error::INVALID_CONNECTION);
    return;
  }

  // Taken once here and given back by Finish in each of the three endings below. The refusals
  // above return before it and must not call Finish.
  m.SetDownloadsInProgress(m.DownloadsInProgress() + 1);
  m.downloadingBook = book;

  // This entry names the version a partial zip belongs to. A zip of another version is deleted,
  // because resuming would append new bytes to old ones. The entry is saved before the transfer
  // starts, so an interrupted run leaves it for the next one.
  const std::string key = "downloading-version-" + book->key;
  if (Engine::Files::Exists(path + ".zip") && m.prefs->Get<int32_t>(key, 0) != book->version)
    DeleteFile(path + ".zip");
  m.prefs->Set(key, Value(book->version));
  try {
    m.prefs->Save();
  } catch (const std::exception& e) {
    Engine::Log::Error(std::string("cannot save the store's asset versions: ") + e.what());
  }

  // Shared ownership keeps the flag alive for the routines, the worker and the cancel callback,
  // whichever lasts longest.
  auto params = std::make_shared<MutableParams>();
  if (cancelCallback) *cancelCallback = [params] { params->cancel = true; };

  book->SetIsLowQuality(low);
  // With the token "/books/abc/", the language "en" and low quality on Android, the address ends
  // in "/books/abc/android-en-lowres.zip".
  const std::string address = m.url + token + platform + "-" + language + (low ? "-lowres" : "") + ".zip";

  Engine::Ref<AssetsManager> manager = manager_;
  DownloadZip(
      address, path,
      [manager, book, key, onProgress](float f) {
        if (manager) manager->prefs->Set(key + "-progress", Value(f));
        if (onProgress) onProgress(book, f);
      },
      [this, manager, book, key, onSuccess] {
        if (!manager) return;
        // Only now is the new copy in place: the version it belongs to is recorded.
        manager->prefs->DeleteKey(key);
        manager->prefs->DeleteKey(key + "-progress");
        book->SetDownloadedVersion(book->version);
        try {
          manager->prefs->Save();
        } catch (const std::exception& e) {
          Engine::Log::Error(std::string("cannot save the store's asset versions: ") + e.what());
        }
        // The slot is given back before the callback runs, so that the callback can start another
        // download at once.
        Finish(book);
        onSuccess(book);
      },
      [this, book, onFail] {
        // The version entry and any partial zip stay, so the next DownloadBook for the same
        // version resumes.
        Finish(book);
        onFail(book, Error::INVALID_CONNECTION);
      },
      [this, book, onCancel] {
        Finish(book);
        onCancel(book);
      },
      params);
}

void BookDownloads::Finish(const BookPtr& book) {
  if (!manager_) return;
  manager_->SetDownloadsInProgress(manager_->DownloadsInProgress() - 1);
  // A download started later may have taken this field over, so it is cleared only while it still
  // names this book.
  if (manager_->downloadingBook == book) manager_->downloadingBook = nullptr;
}

void BookDownloads::DownloadZip(const std::string& url, const std::string& path, Progress onProgress,
                                Done onComplete, Done onFail, Done onCancel, Params mutableParams) {
  Engine::Log::Info("Download " + url);
  // The old copy stays readable until the new one is unpacked; the zip stays for resuming.
  SweepLeftovers(path);
  std::string why;
  const std::string parent = std::filesystem::path(path).parent_path().string();
  if (!Engine::Files::CreateDirectories(parent, &why)) Engine::Log::Error("cannot make " + parent + ": " + why);
  const std::string zip = path + ".zip";
  const std::string tmp = path + "-tmp-" + std::to_string(++serial);

  auto unpack = [this, zip, tmp, path, onProgress, onComplete, onFail, onCancel, mutableParams] {
    // The transfer fills the first nine tenths of the progress and unpacking the last: half a
    // transfer reports 0.45, half an unpacking 0.95.
    Unzip(
        zip, tmp, [onProgress](float u) { onProgress(u * 0.1f + 0.9f); },
        [zip, tmp, path, onComplete, onFail, onCancel, mutableParams] {
          // This is the last point where a cancel counts; once the swap begins it runs to its end.
          if (mutableParams->cancel) {
            DeleteFolder(tmp);
            onCancel();
            return;
          }
          // Swap the new folder in; the old one goes only once the new one is there.
          std::string why;
          const std::string old = path + "-old-" + std::to_string(++serial);
          const bool hadOld = Engine::Files::Exists(path);
          // The old copy is moved aside rather than deleted, so that it can be put back if the
          // second move fails.
          if (hadOld && !Engine::Files::Move(path, old, &why)) {
            Engine::Log::Error("cannot move " + path + " aside: " + why);
            DeleteFolder(tmp);
            onFail();
            return;
          }
          if (!Engine::Files::Move(tmp, path, &why)) {
            Engine::Log::Error("cannot move " + tmp + " into place: " + why);
            if (hadOld) Engine::Files::Move(old, path);
            DeleteFolder(tmp);
            onFail();
            return;
          }
          if (hadOld) DeleteFolder(old);
          // The zip goes only after the swap, so a failed move leaves it for the next attempt.
          DeleteFile(zip);
          onComplete();
        },
        [tmp, onFail] {
          DeleteFolder(tmp);
          onFail();
        },
        onCancel, mutableParams);
  };
  // Only the transfer is retried; a failed unpacking goes straight to onFail.
  Download(url, zip, [onProgress](float f) { onProgress(f * 0.9f); }, unpack, onFail, onCancel, mutableParams,
           kRetries);
}

void BookDownloads::Download(const std::string& url, const std::string& file, Progress onProgress, Done onComplete,
                             Done onFail, Done onCancel, Params mutableParams, int tries) {
  if (!manager_) return;
  // Here tries counts the attempts left after this one, so 2 allows three in all. Each new attempt
  // probes again and resumes from the file's size. A cancel does not pass through here and is not
  // retried.
  Done failure = [this, url, file, onProgress, onComplete, onFail, onCancel, mutableParams, tries] {
    if (tries <= 0)
      onFail();
    else
      Download(url, file, onProgress, onComplete, onFail, onCancel, mutableParams, tries - 1);
  };
  manager_->StartRoutine(DownloadCoroutine(url, file, onProgress, onComplete, failure, onCancel, mutableParams));
}

// The arguments are taken by value because the routine outlives the call that starts it, and
// references would dangle after the first wait.
Engine::Routine BookDownloads::DownloadCoroutine(std::string url, std::string file, Progress onProgress,
                                                 Done onComplete, Done onFailure, Done onCancel,
                                                 Params mutableParams) {
  auto probe = Engine::WebRequest::Get(url);
  // Only the headers of this answer are used: "bytes 0-2048/5000" tells that the file has 5000
  // bytes.
  probe->SetRequestHeader("Range", "bytes=0-2048");
  probe->SetTimeout(requestTimeout);
  probe->Send();
  co_await probe;
  // Tested before the result, so that a cancelled probe that also failed does not start a retry.
  if (mutableParams->cancel) {
    onCancel();
    co_return;
  }
  if (!probe->isSuccess()) {
    Engine::Log::Info(url);
    Engine::Log::Error(probe->error());
    onFailure();
    co_return;
  }
  // Only a ranged answer from the start tells the total length; anything else would make a
  // "finished" download with nothing written.
  std::optional<ContentRange> range;
  if (probe->responseCode() == 206) {
    if (auto header = probe->GetResponseHeader("Content-Range")) range = ParseContentRange(*header);
  }
  if (!range || range->from != 0) {
    Engine::Log::Error("download " + url + ": the server answered without a usable byte range");
    onFailure();
    co_return;
  }
  const std::uint64_t size = range->total;
  probe.reset();

  // The bytes already on disk are where the transfer resumes; without a file it starts at 0.
  std::uint64_t index = Engine::Files::FileSize(file).value_or(0);
  // A zip longer than the book's is not this book's: start over.
  File out(std::fopen(file.c_str(), index > size ? "wb" : "ab"));
  if (!out) {
    Engine::Log::Error("cannot open " + file);
    onFailure();
    co_return;
  }
  // This has to follow the opening, because the old value chose the mode that emptied the file.
  if (index > size) index = 0;

  // A zip that is already complete skips the loop and goes on to unpacking.
  while (index < size) {
    // The end is inclusive: with 5000 bytes, a chunk size of 2000 and index 4000, last is 4999 and
    // the chunk has 1000 bytes.
    const std::uint64_t last = std::min(index + kChunkSize, size) - 1;
    auto request = Engine::WebRequest::Get(url + "?index=" + std::to_string(index));
    // The end is asked within the file: some servers echo an end past it in Content-Range.
    request->SetRange(index, last);
    request->SetTimeout(requestTimeout);
    request->Send();
    // Polled each frame rather than awaited, so that a cancel and the progress are handled during
    // the transfer.
    while (true) {
      co_await Engine::NextFrame{};
      if (mutableParams->cancel) {
        out.reset();
        onCancel();
        co_return;
      }
      const float p = request->downloadProgress();
      if (request->error().empty() && p != 0.5f) {
        // The last chunk may be shorter, so its real length is the weight. With 5000 bytes, index
        // 2000, a chunk of 2000 and p at 0.25, the result is (500 + 2000) / 5000, or 0.5.
        const double part = static_cast<double>(std::min<std::uint64_t>(kChunkSize, size - index));
        onProgress(static_cast<float>((p * part + static_cast<double>(index)) / static_cast<double>(size)));
      }
      if (request->isDone()) break;
    }
    // A chunk goes on the file only when it is exactly the bytes that follow it.
    std::string wrong;
    if (!request->isSuccess()) {
      wrong = request->error();
    } else if (request->responseCode() != 206) {
      wrong = "status " + std::to_string(request->responseCode()) + " instead of 206";
    } else {
      const auto header = request->GetResponseHeader("Content-Range");
      const auto got = header ? ParseContentRange(*header) : std::nullopt;
      if (!got || got->from != index || got->to != last || got->total != size)
        wrong = "range " + header.value_or("(none)") + " for bytes " + std::to_string(index) + "-" +
                std::to_string(last);
      else if (request->data().size() != last - index + 1)
        wrong = std::to_string(request->data().size()) + " bytes for a range of " + std::to_string(last - index + 1);
    }
    if (!wrong.empty()) {
      Engine::Log::Error("download " + url + ": " + wrong);
      // The file is closed first because onFailure may start the next attempt, which measures and
      // opens the same file.
      out.reset();
      onFailure();
      co_return;
    }
    const auto& bytes = request->data();
    // Flushing each chunk keeps the file's size in step with index, so an interrupted run loses at
    // most the current chunk. After a short write the next attempt goes on from the size the file
    // really has.
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size() || std::fflush(out.get()) != 0) {
      Engine::Log::Error("cannot write " + file);
      out.reset();
      onFailure();
      co_return;
    }
    index += bytes.size();
  }
  // Closed before unpacking starts, since the worker opens the same file.
  out.reset();
  onComplete();
}

void BookDownloads::Unzip(const std::string& zipFile, const std::string& outDirectory, Progress onProgress,
                          Done onComplete, Done onFail, Done onCancel, Params mutableParams) {
  if (!manager_) return;
  manager_->StartRoutine(
      UnzipCoroutine(zipFile, outDirectory, onProgress, onComplete, onFail, onCancel, mutableParams));
}

Engine::Routine BookDownloads::UnzipCoroutine(std::string zipFile, std::string outDirectory, Progress onProgress,
                                              Done onComplete, Done onFail, Done onCancel, Params mutableParams) {
  // Shared with the worker, which can outlive this routine after a cancel.
  auto state = std::make_shared<UnzipState>();
  state->zipFile = zipFile;
  state->outDirectory = outDirectory;
  DeleteFolder(outDirectory);
  {
    std::lock_guard lock(liveMutex);
    // Registered before the job is queued, so that there is no moment when a sweep could take the
    // folder from a starting worker.
    liveFolders.insert(outDirectory);
  }
  ++workers;
  const bool queued = Engine::ThreadPool::Shared().Enqueue([state, mutableParams] {
    Engine::Zip::Result result;
    // An exception must not leave the job: the lines below would be skipped, done would stay false
    // and the routine would wait forever.
    try {
      result = Engine::Zip::Extract(
          state->zipFile, state->outDirectory, Engine::ZipLimits{}, [state](float p) { state->progress = p; },
          &mutableParams->cancel);
    } catch (const std::exception& e) {
      result.ok = false;
      result.error = e.what();
    }
    const bool cancelled = mutableParams->cancel.load();
    bool cleanup = !result.ok || cancelled;
    if (!result.ok && !cancelled) Engine::Log::Error("cannot unpack " + state->zipFile + ": " + result.error);
    {
      // Setting one flag and reading the other under the same lock settles who cleans up. If the
      // routine gave up first, the worker sees abandoned and deletes the folder; if the worker
      // ended first, the routine sees workerEnded and deletes it.
      std::lock_guard lock(state->mutex);
      state->workerEnded = true;
      cleanup = cleanup || state->abandoned;
    }
    if (cleanup) DeleteFolder(state->outDirectory);
    if (result.ok) state->progress = 1.0f;
    state->failed = !result.ok;
    {
      std::lock_guard lock(liveMutex);
      // Removed only after the deletion above, so a sweep does not meet the folder while the
      // worker still works on it.
      liveFolders.erase(state->outDirectory);
    }
    --workers;
    state->done = true;
  });
  // No job will run, so the registration and the count are undone here.
  if (!queued) {
    {
      std::lock_guard lock(liveMutex);
      liveFolders.erase(outDirectory);
    }
    --workers;
    Engine::Log::Error("cannot unpack " + zipFile + ": no worker");
    onFail();
    co_return;
  }
  while (!state->done) {
    co_await Engine::NextFrame{};
    // Tested before done is looked at again, so a cancel wins over an unpacking that ended in the
    // same frame. The routine does not wait for the worker, which cleans up by itself.
    if (mutableParams->cancel) {
      bool cleanup = false;
      {
        std::lock_guard lock(state->mutex);
        state->abandoned = true;
        cleanup = state->workerEnded;
      }
      if (cleanup) DeleteFolder(outDirectory);
      onCancel();
      co_return;
    }
    onProgress(state->progress.load());
  }
  if (state->failed) {
    onFail();
  } else {
    // The loop can end before the final value was reported, so it is sent once more ahead of
    // onComplete.
    onProgress(state->progress.load());
    onComplete();
  }
}

}  // namespace VodoZadud
