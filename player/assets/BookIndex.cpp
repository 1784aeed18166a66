/*
 * Fetches a book's index, decodes it and turns its root table into the file set and bundle groups
 * that names are looked up in. Begin asks for the compressed index; Poll moves the read on and
 * falls back to the plain index when that request fails. Decode leaves its result in decoded_,
 * either at once or when a worker is done, and Poll then passes it to Finish, which fills the
 * tables through Apply and runs one of the two callbacks. StopReading and Reset drop a read
 * without running either.
 */
#include "player/assets/BookIndex.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/io/PathCheck.h"
#include "engine/io/ThreadPool.h"
#include "engine/net/WebRequest.h"
#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"

namespace ZozuVeradi {

using Engine::Log;

// A non-empty error wins over root. A null root without an error also ends in onFail.
struct BookIndex::Decoded {
  Value root;
  std::string error;
};

namespace {

// Escapes the characters that would alter the path part of a URL, so /a/50%#1 becomes
// /a/50%25%231. The percent sign has to be among them, or a file name that really contains %23
// would be read back as #.
std::string EncodeFilePath(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '%') out += "%25";
    else if (c == '?') out += "%3F";
    else if (c == '#') out += "%23";
    else out += c;
  }
  return out;
}

}  // namespace

BookIndex::BookIndex() = default;

// The completion handler made in Decode holds a raw this, so the job is cancelled before the
// object goes.
BookIndex::~BookIndex() { job_.Cancel(); }

// Built once, on first use. Platform::Other has no entry, so a lookup can fail; Begin then takes
// the OSXEditor list.
const std::map<BookIndex::Platform, std::vector<BookIndex::AssetType>>& BookIndex::platformAssetTypes() {
  static const std::map<Platform, std::vector<AssetType>> tables = [] {
    std::vector<AssetType> mobile = {
        {AssetKind::Audio, ".mp3"},          {AssetKind::Audio, ".wav"},
        {AssetKind::Audio, ".ogg"},          {AssetKind::Image, ".png"},
        {AssetKind::Image, ".jpg"},          {AssetKind::ExternalImage, ".webp"},
        {AssetKind::ExternalAudio, ".opus"}, {AssetKind::Binary, ".bor"},
        {AssetKind::LZFCompressedData, ".borlzf"},
    };
    std::vector<AssetType> windows = {
        {AssetKind::Audio, ".ogg"},          {AssetKind::Audio, ".wav"},
        {AssetKind::Image, ".png"},          {AssetKind::Image, ".jpg"},
        {AssetKind::ExternalImage, ".webp"}, {AssetKind::ExternalAudio, ".opus"},
        {AssetKind::Binary, ".bor"},         {AssetKind::LZFCompressedData, ".borlzf"},
    };
    return std::map<Platform, std::vector<AssetType>>{
        {Platform::Android, mobile},
        {Platform::IPhonePlayer, mobile},
        {Platform::OSXEditor, mobile},
        {Platform::WindowsPlayer, windows},
    };
  }();
  return tables;
}

BookIndex::Platform BookIndex::RunningPlatform() {
#if defined(__ANDROID__)
  return Platform::Android;
#elif defined(_WIN32)
  return Platform::WindowsPlayer;
#elif defined(__APPLE__)
  return Platform::OSXEditor;
#else
  return Platform::Other;
#endif
}

// ---- paths ----------------------------------------------------------------

std::string BookIndex::ToUrl(const std::string& p) {
  if ((!p.empty() && p[0] == '/') || (p.size() > 1 && p[1] == ':')) return "file://" + EncodeFilePath(p);
  return p;
}

bool BookIndex::IsSafeFileName(const std::string& filename) {
  auto normal = Engine::PathCheck::Normalize(filename);
  return normal && filename.find('\\') == std::string::npos && filename.find(':') == std::string::npos;
}

std::string BookIndex::FilePath(const std::string& filename) const {
  if (!IsSafeFileName(filename)) return {};
  if (localFolder_) {
    // Also refuses links inside the folder that point out of it.
    auto joined = Engine::PathCheck::Join(path, filename);
    return joined ? *joined : std::string();
  }
  // Normalize gives a value here, since IsSafeFileName has already required one for this name.
  return path + "/" + *Engine::PathCheck::Normalize(filename);
}

// ---- reading --------------------------------------------------------------

void BookIndex::Begin(const std::string& folder, std::function<void(const MapPtr&)> onComplete,
                      std::function<void()> onFail) {
  // An earlier read may still be decoding, and its late result must not land in decoded_ during
  // the new read.
  job_.Cancel();
  decoded_.reset();
  path = folder;
  const auto& tables = platformAssetTypes();
  auto it = tables.find(RunningPlatform());
  assetTypes = it != tables.end() ? it->second : tables.at(Platform::OSXEditor);
  localFolder_ = (!folder.empty() && folder[0] == '/') || (folder.size() > 1 && folder[1] == ':');
  loading_ = true;
  data = nullptr;
  complete_ = std::move(onComplete);
  fail_ = std::move(onFail);
  compressedStage_ = true;
  Request(ToUrl(path + "/out.data") + "lzf");
}

void BookIndex::Request(const std::string& url) {
  request_ = Engine::WebRequest::Get(url);
  request_->Send();
}

void BookIndex::Decode(std::vector<uint8_t> bytes, bool compressed) {
  job_ = Engine::CancelToken();
  const size_t cap = maxDecompressedBytes;
  // Taken before bytes is moved into the job. The choice below goes by the size as fetched, not by
  // what it decompresses to: 65536 bytes are decoded here, 65537 go to a worker.
  const size_t size = bytes.size();
  auto work = std::function<Decoded()>([bytes = std::move(bytes), compressed, cap] {
    Decoded out;
    try {
      out.root = compressed ? BOR::Decode(Lzf::Decompress(bytes, cap)) : BOR::Decode(bytes);
    } catch (const LzfError& e) {
      // A present but broken compressed index is not retried as the plain one.
      out.error = std::string("Book index out.datalzf cannot be decompressed: ") + e.what();
    } catch (const std::exception& e) {
      out.error = std::string("Book index cannot be decoded: ") + e.what();
    }
    return out;
  });
  if (size <= kInlineDecodeBytes) {
    decoded_ = std::make_shared<Decoded>(work());
    return;
  }
  auto done = std::function<void(Decoded)>([this](Decoded d) { decoded_ = std::make_shared<Decoded>(std::move(d)); });
  if (!Engine::ThreadPool::Shared().RunJob(job_, std::move(work), std::move(done))) {
    // A refused job becomes an ordinary decode error, so the next Poll still reaches Finish and
    // the loading state ends.
    decoded_ = std::make_shared<Decoded>();
    decoded_->error = "Book index cannot be decoded: no worker threads";
  }
}

void BookIndex::Poll(ResourceCache& cache, const std::function<void(float)>& progress) {
  if (decoded_) {
    FinishInline(cache);
    return;
  }
  if (!request_) return;
  if (!request_->isDone()) {
    if (progress) progress(request_->downloadProgress());
    return;
  }
  if (progress) progress(1.0f);
  // Leaves request_ null, so later Polls do nothing while a worker decodes, and the plain request
  // can take its place below.
  auto request = std::move(request_);
  if (compressedStage_) {
    if (request->isSuccess()) {
      Decode(request->data(), true);
      FinishInline(cache);
      return;
    }
    compressedStage_ = false;
    Request(ToUrl(path + "/out.data"));
    return;
  }
  if (!request->isSuccess()) Log::Error("Book index cannot be read: " + request->error());
  // An empty body goes on as a null root, which Finish treats as a failure without logging another
  // line.
  if (request->data().empty()) {
    Decoded none;
    Finish(cache, none);
    return;
  }
  Decode(request->data(), false);
  FinishInline(cache);
}

void BookIndex::FinishInline(ResourceCache& cache) {
  if (!decoded_) return;
  auto decoded = std::move(decoded_);
  Finish(cache, *decoded);
}

void BookIndex::Finish(ResourceCache& cache, Decoded& decoded) {
  if (!decoded.error.empty()) {
    Log::Error(decoded.error);
    data = nullptr;
  } else if (decoded.root.IsMap()) {
    Apply(cache, decoded.root.AsMap());
  } else if (!decoded.root.IsNull()) {
    Log::Error("Book index is not a table");
  }
  loading_ = false;
  // Both callbacks are moved out and the members cleared before either runs. A callback that calls
  // Begin again would otherwise have its new callbacks wiped.
  auto complete = std::move(complete_);
  auto fail = std::move(fail_);
  complete_ = nullptr;
  fail_ = nullptr;
  if (data) {
    if (complete) complete(data);
  } else if (fail) {
    fail();
  }
}

void BookIndex::Apply(ResourceCache& cache, const MapPtr& root) {
  files.clear();
  bundleResources.clear();
  const Value filesValue = root->Get("files");
  if (filesValue.IsList()) {
    for (const Value& f : *filesValue.AsList()) {
      if (!f.IsString()) continue;
      std::string name = f.ToStdString();
      // A refused name is left out and the rest of the index is still used.
      if (!IsSafeFileName(name)) {
        Log::Error("Refused book file name: " + name);
        continue;
      }
      files.insert(std::move(name));
    }
  }
  const Value groups = root->Get("groups");
  if (groups.IsMap()) {
    for (const auto& [groupKey, groupFiles] : *groups.AsMap()) {
      if (!groupKey.IsString()) continue;
      const std::string group = groupKey.ToStdString();
      const std::string bundleFile = group + ".bundle";
      if (!IsSafeFileName(bundleFile)) {
        Log::Error("Refused book bundle name: " + bundleFile);
        continue;
      }
      // bundleResources keeps the group's raw address, which stays the same when the unique_ptr is
      // moved into bundles below. A file listed in two groups ends up with the group visited last.
      auto bundle = std::make_unique<AssetGroup>();
      bundle->key = group;
      if (groupFiles.IsList())
        for (const Value& f : *groupFiles.AsList())
          if (f.IsString() && IsSafeFileName(f.ToStdString())) bundleResources[f.ToStdString()] = bundle.get();
      cache.AddBundle(*bundle, bundleFile);
      bundles.push_back(std::move(bundle));
    }
  }
  // Set after the tables are filled, because HasFileName answers false while data is null.
  data = root;
}

void BookIndex::StopReading() {
  // Cancelled first, so that a decode still on a worker does not bring back a result for a dropped
  // read.
  job_.Cancel();
  decoded_.reset();
  request_.reset();
  loading_ = false;
  complete_ = nullptr;
  fail_ = nullptr;
}

void BookIndex::Reset() {
  StopReading();
  bundles.clear();
  bundleResources.clear();
  files.clear();
  data = nullptr;
  path.clear();
}

}  // namespace ZozuVeradi
