// The colouring template made from a book's augmented-reality paint picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/Files.h"
#include "engine/io/ImageCodec.h"
#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"
#include "foundation/formats/Value.h"
#include "shell/dev/PlayerMisc.h"

namespace {

// Gives each test a temporary folder of its own, with the book in a subfolder and the template's
// path beside it, so a template found there was made by the call under test.
class PlayerMiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pb-misc-XXXXXX").string();
    // mkdtemp overwrites the X's in the string it is given, so it needs a writable buffer and not
    // a literal.
    dir_ = mkdtemp(tmpl.data());
    book_ = dir_ + "/book";
    std::filesystem::create_directories(book_);
    out_ = dir_ + "/template.png";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Index(std::vector<Value> files) {
    Value list = Value::NewList();
    for (Value& f : files) list.AsList()->push_back(f);
    // The index is written the way the book stores it: the map is encoded as BOR first and
    // compressed with LZF second.
    const auto bytes = Lzf::Compress(BOR::Encode(Value::Map({"converter_version", 2, "files", list})));
    ASSERT_TRUE(Engine::Files::WriteAtomic(book_ + "/out.datalzf", bytes));
  }
  // Two pixels: (10, 20, 30, 255) and (200, 100, 50, 128).
  static std::vector<uint8_t> Picture() {
    Engine::Image image;
    image.width = 2;
    image.height = 1;
    image.channels = 4;
    image.pixels = {10, 20, 30, 255, 200, 100, 50, 128};
    return Engine::ImageCodec::EncodePng(image);
  }

  std::string dir_, book_, out_;
};

TEST_F(PlayerMiscTest, TheFirstDecodablePaintPictureBecomesAGreyTemplate) {
  // The entries ahead of the good one each test a skip: a picture without the paint suffix, a
  // number instead of a name, and a paint name whose file does not decode.
  Index({Value("pages/1.png"), Value(7), Value("a-ar-paint.png"), Value("b-ar-paint.png"), Value("c-ar-paint.png")});
  ASSERT_TRUE(Engine::Files::WriteAtomic(book_ + "/a-ar-paint.png", std::string_view("not a picture")));
  ASSERT_TRUE(Engine::Files::WriteAtomic(book_ + "/b-ar-paint.png", Picture()));
  std::filesystem::create_directories(book_ + "/pages");
  ASSERT_TRUE(Engine::Files::WriteAtomic(book_ + "/pages/1.png", Picture()));
  ASSERT_TRUE(PlayerMisc::GetARColoringImage(book_, out_));
  auto bytes = Engine::Files::ReadAll(out_);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(Engine::ImageCodec::Detect(*bytes), Engine::ImageFormat::Png);
  auto image = Engine::ImageCodec::Decode(*bytes);
  ASSERT_TRUE(image);
  Engine::Image rgba = image->channels == 4 ? *image : image->Converted(4);
  EXPECT_EQ(rgba.width, 2);
  // Each grey is the pixel's blue value: (10, 20, 30) gives 30 and (200, 100, 50) gives 50, so it
  // is neither the brightest channel nor an average. Alpha stays 255 and 128.
  EXPECT_EQ(rgba.pixels, (std::vector<uint8_t>{30, 30, 30, 255, 50, 50, 50, 128}));
}

TEST_F(PlayerMiscTest, WithoutAUsablePaintPictureThereIsNoTemplate) {
  // No index at all.
  EXPECT_FALSE(PlayerMisc::GetARColoringImage(book_, out_));
  // An index that is not a compressed book.
  ASSERT_TRUE(Engine::Files::WriteAtomic(book_ + "/out.datalzf", std::string_view("garbage")));
  EXPECT_FALSE(PlayerMisc::GetARColoringImage(book_, out_));
  // No paint picture listed, only other pictures.
  ASSERT_TRUE(Engine::Files::WriteAtomic(book_ + "/cover.png", Picture()));
  Index({Value("cover.png")});
  EXPECT_FALSE(PlayerMisc::GetARColoringImage(book_, out_));
  // Listed but missing, or outside the book's folder.
  ASSERT_TRUE(Engine::Files::WriteAtomic(dir_ + "/x-ar-paint.png", Picture()));
  // The picture just written is valid, so the last two entries can fail only because of where they
  // point, once by a relative path and once by an absolute one.
  Index({Value("missing-ar-paint.png"), Value("../x-ar-paint.png"), Value(dir_ + "/x-ar-paint.png")});
  EXPECT_FALSE(PlayerMisc::GetARColoringImage(book_, out_));
  EXPECT_FALSE(Engine::Files::FileExists(out_));
}

}  // namespace
