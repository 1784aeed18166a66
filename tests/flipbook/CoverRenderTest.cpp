#include <gtest/gtest.h>

#include "engine/core/LogCapture.h"
#include "flipbook/Cover.h"
#include "flipbook/CoverTemplate.h"
#include "tests/engine/render/RenderTestUtil.h"

using Engine::Color;
using Engine::Color32;
using Engine::Vector3;
using FlipBook::Cover;

namespace {

// The book drawn by the GL backend, seen from the reader's side (-z) by an orthographic camera.
class CoverRender : public RenderTest::RenderFixture {
protected:
    void SetUp() override {
        StartRenderer(Engine::RenderBackend::GL, 96, 64);
        if (HasFatalFailure()) return;
        Engine::Shader::AddSearchPath(PB_SOURCE_DIR "/resources/shaders");
        camera = RenderTest::OrthoCamera(3.0f, Color(0, 0, 1, 1));
        cover = FlipBook::CreateCover();
        cover->bookProgress = 0.5f;
        cover->flipSide = Cover::FlipSide::right2left;
        // Slot 0 is the face mapped like a left page, slot 1 the one mapped like a right page.
        cover->flippingPageMaterialsInstance[0]->SetColor(Color(0, 1, 0, 1));
        cover->flippingPageMaterialsInstance[1]->SetColor(Color(1, 0, 0, 1));
        cover->materialsChanged = true;
    }
    Color32 At(float x, float y) const {
        const Vector3 s = camera->WorldToScreenPoint({x, y, 0});
        return RenderTest::ScreenPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    void Frame() { app->Step(1.0f / 60.0f); }

    Engine::Camera* camera = nullptr;
    Cover* cover = nullptr;
};

bool Paper(Color32 c) { return c.r > 180 && c.g > 180 && c.b > 160; }
bool Mostly(Color32 c, int channel) {
    const int v[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
        if (i != channel && v[i] * 2 > v[channel]) return false;
    return v[channel] > 120;
}

}  // namespace

TEST_F(CoverRender, EachSheetFaceShowsOnItsOwnSide) {
    Engine::LogCapture logs;
    // Just after the start of a forward turn the sheet lies on the right page, its right face up.
    cover->pagesProgress = 0.05f;
    Frame();
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error), 0u);
    EXPECT_TRUE(Mostly(At(1.6f, 0.3f), 0)) << "right page: the sheet's right face";
    EXPECT_TRUE(Paper(At(-1.6f, 0.3f))) << "left page uncovered";

    // Near the end it has landed on the left page, showing its other face.
    cover->pagesProgress = 0.95f;
    Frame();
    EXPECT_TRUE(Mostly(At(-1.6f, 0.3f), 1)) << "left page: the sheet's left face";
    EXPECT_TRUE(Paper(At(1.6f, 0.3f))) << "right page uncovered";

    // Landed: the sheet is hidden and both pages show.
    cover->pagesProgress = 1.0f;
    Frame();
    EXPECT_TRUE(Paper(At(-1.6f, 0.3f)));
    EXPECT_TRUE(Paper(At(1.6f, 0.3f)));
    // Beyond the pages the board's inside shows; beyond the board the background.
    const Color32 board = At(-1.6f, 2.31f);
    EXPECT_FALSE(Mostly(board, 2));
    EXPECT_TRUE(Mostly(At(-1.6f, 2.8f), 2));
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error), 0u);
}
