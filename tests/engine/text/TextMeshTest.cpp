/*
 * Checks the geometry that TextMesh builds from a font, without needing a picture. Each test makes
 * a text object, changes it through its setters and then reads the bounds, vertices or colours,
 * mostly through mesh() with no frame in between, so those calls have to bring pending changes up
 * to date themselves. Glyph quads are addressed by position: quad n starts at vertex 4 * n. The
 * App is rebuilt for each test, while most tests share one font.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/text/Font.h"
#include "engine/text/TextMesh.h"

using namespace Engine;

namespace {

const std::string kFontPath = std::string(PB_SOURCE_DIR) + "/resources/fonts/DejaVuSans.ttf";

std::shared_ptr<Font> MeshFont() {
    // The static is set on the first call and then outlives each test's App, so glyphs requested
    // by one test can still be in the atlas for the next. A test that depends on the atlas state
    // has to load its own font.
    static std::shared_ptr<Font> font = Font::CreateFromFile(kFontPath, "Mesh");
    return font;
}

class TextMeshTest : public ::testing::Test {
protected:
    TextMesh* Make(const std::string& text, TextAnchor anchor = TextAnchor::UpperLeft) {
        GameObject* go = GameObject::Create("text");
        TextMesh* t = go->AddComponent<TextMesh>();
        t->SetFont(MeshFont());
        t->SetFontSize(20);
        t->SetText(text);
        t->SetAnchor(anchor);
        return t;
    }
    App app_;
};

}  // namespace

struct MeshAnchorCase {
    TextAnchor anchor;
    // h runs 0, 1, 2 for left, centre, right and v runs 0, 1, 2 for upper, middle, lower; the test
    // picks its expected edge from these instead of decoding the enum.
    int h, v;
};

class TextMeshAnchorTest : public TextMeshTest, public ::testing::WithParamInterface<MeshAnchorCase> {};

TEST_P(TextMeshAnchorTest, AnchorPointSitsAtTheOrigin) {
    const MeshAnchorCase c = GetParam();
    TextMesh* t = Make("Ab", c.anchor);
    const Bounds b = t->bounds();
    ASSERT_GT(b.size().x, 1.0f);  // two glyphs of 20 px at 0.1 units per pixel
    const float lh = MeshFont()->Metrics(20).lineHeight * TextMesh::kUnitsPerPixel;
    const float slack = 0.15f;  // side bearings, rounding to pixels
    switch (c.h) {
        case 0: EXPECT_NEAR(b.min().x, 0.0f, slack); break;
        case 1: EXPECT_NEAR(b.center.x, 0.0f, slack); break;
        default: EXPECT_NEAR(b.max().x, 0.0f, slack); break;
    }
    // Vertically the block is one line high; the ink lies inside it.
    const float top = c.v == 0 ? 0.0f : (c.v == 1 ? lh / 2 : lh);
    EXPECT_LE(b.max().y, top + 0.01f);
    EXPECT_GE(b.min().y, top - lh - 0.01f);
    EXPECT_GT(b.max().y, top - lh * 0.4f);  // cap height reaches near the top
}

INSTANTIATE_TEST_SUITE_P(
    AllAnchors, TextMeshAnchorTest,
    ::testing::Values(MeshAnchorCase{TextAnchor::UpperLeft, 0, 0}, MeshAnchorCase{TextAnchor::UpperCenter, 1, 0},
                      MeshAnchorCase{TextAnchor::UpperRight, 2, 0}, MeshAnchorCase{TextAnchor::MiddleLeft, 0, 1},
                      MeshAnchorCase{TextAnchor::MiddleCenter, 1, 1}, MeshAnchorCase{TextAnchor::MiddleRight, 2, 1},
                      MeshAnchorCase{TextAnchor::LowerLeft, 0, 2}, MeshAnchorCase{TextAnchor::LowerCenter, 1, 2},
                      MeshAnchorCase{TextAnchor::LowerRight, 2, 2}));

TEST_F(TextMeshTest, FillsTheObjectsMeshFilterAndRenderer) {
    TextMesh* t = Make("Hi");
    t->SetColor(Color(1, 0, 0, 0.5f));
    GameObject* go = t->gameObject();
    auto* filter = go->GetComponent<MeshFilter>();
    auto* renderer = go->GetComponent<MeshRenderer>();
    ASSERT_TRUE(filter);
    ASSERT_TRUE(renderer);
    EXPECT_EQ(filter->sharedMesh(), t->mesh());
    EXPECT_EQ(renderer->sharedMaterial(), MeshFont()->material());
    const auto& mesh = *t->mesh();
    // Two glyphs give two quads: 2 * 4 = 8 vertices and 2 * 6 = 12 indices.
    EXPECT_EQ(mesh.vertexCount(), 8);
    EXPECT_EQ(mesh.GetTriangles(0).size(), 12u);
    // An alpha of 0.5 is 127.5 in bytes and has to round up to 128.
    for (const auto& c : mesh.colors32()) EXPECT_EQ(c, Color32(255, 0, 0, 128));
    // Changing the text changes the mesh.
    t->SetText("Hi there");
    // The string has eight characters, but the space yields no quad, which leaves seven.
    EXPECT_EQ(t->mesh()->vertexCount(), 7 * 4);
    // Empty text must leave a mesh with no vertices, not a null one, since the result is
    // dereferenced.
    t->SetText("");
    EXPECT_EQ(t->mesh()->vertexCount(), 0);
}

TEST_F(TextMeshTest, CharacterSizeScalesAndAlignmentLinesUp) {
    TextMesh* t = Make("ab\nlonger line");
    const Bounds small = t->bounds();
    t->SetCharacterSize(2.0f);
    const Bounds big = t->bounds();
    // Glyphs are placed on whole pixels, so doubling is checked with some slack and not exactly.
    EXPECT_NEAR(big.size().x, 2 * small.size().x, 0.25f);
    EXPECT_NEAR(big.size().y, 2 * small.size().y, 0.25f);

    t->SetCharacterSize(1.0f);
    // Quads in order: a, b, then "longer line" without the space.
    t->SetAlignment(TextAlignment::Right);
    // Plain auto makes v a snapshot, so it has to be fetched again after each change of alignment.
    auto v = t->mesh()->vertices();
    // "ab" gives 2 quads and "longer line" gives 6 + 4, so the last "e" is quad 11. Within a quad,
    // corner 0 is on the left edge and corner 1 on the right, which makes vertex 45 the right edge
    // of the second line.
    ASSERT_EQ(v.size(), 12u * 4);
    EXPECT_NEAR(v[1 * 4 + 1].x, v[11 * 4 + 1].x, 0.2f);  // right edges of "b" and "e"
    t->SetAlignment(TextAlignment::Left);
    v = t->mesh()->vertices();
    EXPECT_NEAR(v[0].x, v[2 * 4].x, 0.2f);  // left edges of "a" and "l"
    t->SetAlignment(TextAlignment::Center);
    v = t->mesh()->vertices();
    const float firstMid = (v[0].x + v[1 * 4 + 1].x) / 2, secondMid = (v[2 * 4].x + v[11 * 4 + 1].x) / 2;
    EXPECT_NEAR(firstMid, secondMid, 0.2f);
}

TEST_F(TextMeshTest, ACopyDrawsItsOwnMesh) {
    TextMesh* t = Make("Copy");
    (void)t->mesh();
    GameObject* copy = Instantiate(t->gameObject());
    TextMesh* c = copy->GetComponent<TextMesh>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->text(), "Copy");
    EXPECT_NE(c->mesh(), t->mesh());
    EXPECT_EQ(copy->GetComponent<MeshFilter>()->sharedMesh(), c->mesh());
    c->SetColor(Color::green);
    EXPECT_EQ(c->mesh()->colors32()[0], Color32(0, 255, 0, 255));
    // The source stays white after the copy turns green, which shows that the vertex data is
    // separate as well as the mesh pointer.
    EXPECT_EQ(t->mesh()->colors32()[0], Color32(255, 255, 255, 255));
}

TEST_F(TextMeshTest, RegeneratesBeforeDrawingAndWhenTheAtlasIsRebuilt) {
    FontOptions o;
    // A small starting atlas makes sure the 36 large glyphs requested below cannot fit without a
    // rebuild. The font is private to this test so that the shared one keeps its atlas.
    o.atlasInitialSize = 64;
    auto font = Font::CreateFromFile(kFontPath, "Small", o);
    GameObject* go = GameObject::Create("t");
    TextMesh* t = go->AddComponent<TextMesh>();
    t->SetFont(font);
    t->SetFontSize(20);
    t->SetText("a");
    app_.Step(0.016f);  // the frame regenerates it before drawing
    auto* filter = go->GetComponent<MeshFilter>();
    ASSERT_EQ(filter->sharedMesh()->vertexCount(), 4);
    const auto before = filter->sharedMesh()->GetUVs(0)[3];

    font->RequestCharactersInTexture("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 48);  // grows the atlas
    CharacterInfo info;
    // The size has to match the text's 20, because the 48 px request concerns other glyph images.
    ASSERT_TRUE(font->GetCharacterInfo(U'a', info, 20));
    // The mesh is read through the filter, with no frame and no call to t->mesh() since the
    // request. New coordinates here therefore show that the atlas rebuild itself refreshed the
    // text.
    const auto after = filter->sharedMesh()->GetUVs(0)[3];  // bottom-left corner
    EXPECT_NE(after, before);
    EXPECT_NEAR(after.x, info.uvBottomLeft.x, 1e-6);
    EXPECT_NEAR(after.y, info.uvBottomLeft.y, 1e-6);
}

TEST_F(TextMeshTest, NoFontGivesAnEmptyMesh) {
    GameObject* go = GameObject::Create("t");
    TextMesh* t = go->AddComponent<TextMesh>();
    t->SetText("nothing to draw with");
    EXPECT_EQ(t->mesh()->vertexCount(), 0);
    EXPECT_TRUE(go->GetComponent<MeshRenderer>()->sharedMaterials().empty());
}
