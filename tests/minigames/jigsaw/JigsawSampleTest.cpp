// The sample book's jigsaw as its generator wrote it: the template decodes into pieces that
// tile the board, each showing its own part of the picture.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/LogCapture.h"
#include "foundation/formats/BOR.h"
#include "minigames/jigsaw/Jigsaw.h"

namespace {

using ZozuVeradi::Popups::Jigsaw::Jigsaw;

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(JigsawSample, TheMeadowTemplateTilesTheBoardWithEightPieces) {
    Engine::LogCapture log;
    const auto files = std::filesystem::path(PB_SOURCE_DIR) / "books/single/files";
    const std::vector<uint8_t> bytes = ReadAll(files / "jigsaw/meadow/data.bor");
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(std::filesystem::exists(files / "jigsaw/meadow/0.png"));
    ASSERT_TRUE(std::filesystem::exists(files / "jigsaw-picture.png"));
    const Value root = BOR::Decode(bytes);
    ASSERT_TRUE(root.IsMap());
    EXPECT_EQ(root.AsMap()->Get("atlas_count").ToInt64(), 1);
    const auto pieces = Jigsaw::ReadPieces(root.AsMap());
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
    ASSERT_EQ(pieces.size(), 8u);
    double area = 0.0;
    for (const auto& p : pieces) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(p.atlas, 0);
        // Inside the 1024 x 768 board.
        EXPECT_LE(std::abs(p.x) + p.width / 2, 512);
        EXPECT_LE(std::abs(p.y) + p.height / 2, 384);
        area += double(p.width) * double(p.height);
        ASSERT_EQ(p.vertices.size(), 4u);
        // The quad at full size is the piece's rectangle, and it shows the picture under it.
        for (std::size_t i = 0; i < 4; ++i) {
            const float bx = float(p.x) + p.vertices[i].x * 100.0f;
            const float by = float(p.y) + p.vertices[i].y * 100.0f;
            EXPECT_NEAR(p.uv1[i].x, (bx + 512.0f) / 1024.0f, 1e-4f);
            EXPECT_NEAR(p.uv1[i].y, (by + 384.0f) / 768.0f, 1e-4f);
        }
    }
    EXPECT_DOUBLE_EQ(area, 1024.0 * 768.0);
}

}  // namespace
