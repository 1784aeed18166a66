/*
 * Extracts a book's colouring template as a grey PNG. The index file is decompressed and decoded
 * into a value tree, and its "files" list is searched for the first picture with the template
 * suffix that can be read and decoded. Unusable entries are skipped silently, while failures to
 * read or decode the index or to write the result are logged and return false.
 */
#include "shell/dev/PlayerMisc.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/ImageCodec.h"
#include "engine/io/PathCheck.h"
#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"
#include "foundation/formats/Value.h"

namespace {

constexpr const char* kPaintSuffix = "-ar-paint.png";
// Book indexes are small; a stream that claims more is not a book.
constexpr size_t kMaxIndexBytes = size_t{64} << 20;

bool EndsWith(std::string_view s, std::string_view tail) {
  // The length test must come first: for a shorter string the subtraction would wrap around and
  // substr would throw.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

bool PlayerMisc::GetARColoringImage(const std::string& projectPath, const std::string& outFilePath) {
  std::string error;
  auto bytes = Engine::Files::ReadAll(projectPath + "/out.datalzf", &error);
  if (!bytes) {
    Engine::Log::Error("Book index cannot be read: " + error);
    return false;
  }
  Value root;
  try {
    root = BOR::Decode(Lzf::Decompress(*bytes, kMaxIndexBytes));
  } catch (const std::exception& e) {
    Engine::Log::Error(std::string("Book index cannot be decoded: ") + e.what());
    return false;
  }
  if (!root.IsMap()) return false;
  Value files = root.AsMap()->Get("files");
  if (!files.IsList()) return false;
  for (const Value& entry : *files.AsList()) {
    if (!entry.IsString() || !EndsWith(entry.AsString(), kPaintSuffix)) continue;
    // Names come from the book: they must stay inside its folder.
    auto path = Engine::PathCheck::Join(projectPath, entry.AsString());
    if (!path) continue;
    auto picture = Engine::Files::ReadAll(*path);
    if (!picture) continue;
    auto image = Engine::ImageCodec::Decode(*picture);
    if (!image || image->empty()) continue;
    Engine::Image rgba = image->channels == 4 ? *image : image->Converted(4);
    // Blue is copied over red and green and alpha is kept, so (10, 200, 90, 255) becomes (90, 90,
    // 90, 255). The step of 4 relies on the conversion above.
    for (size_t i = 0; i + 3 < rgba.pixels.size(); i += 4) {
      rgba.pixels[i] = rgba.pixels[i + 2];
      rgba.pixels[i + 1] = rgba.pixels[i + 2];
    }
    // A failed write ends the search; later entries are not tried.
    if (!Engine::Files::WriteAtomic(outFilePath, Engine::ImageCodec::EncodePng(rgba), &error)) {
      Engine::Log::Error("Colouring template cannot be written: " + error);
      return false;
    }
    return true;
  }
  return false;
}
