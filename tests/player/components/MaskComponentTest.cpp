#include "player/components/MaskComponent.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/player/components/PageComponentFixture.h"

using namespace pagetest;
using Engine::Color32;
using Engine::Vector2;
using Engine::Vector3;
using Engine::Vector4;
using ZozuVeradi::Components::MaskComponent;

namespace {

Value MaskTable(Vector2 size) { return Table({"mask", Table({"size", size})}); }

// A clipped quad (its mask follows the masks above it).
Value ClippedQuad(float side, Color32 color = Color32(255, 255, 255, 255)) {
    return QuadMesh(side, side, {"clipping", true, "color", color});
}

std::string Words(const Vector4& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%g %g %g %g", r.x, r.y, r.z, r.w);
    return buf;
}

class MaskComponentTest : public PageComponentTest {
protected:
    MaskComponent* MaskOf(int id) const {
        Node* n = project ? project->GetNode(id) : nullptr;
        return n ? n->Get<MaskComponent>() : nullptr;
    }
    // The rectangle the mesh of node `id` is clipped to; "none" without the keyword.
    std::string ClipOf(int id) {
        MeshComponent* m = MeshOf(id);
        if (!m || !m->HasMaterialsClone() || m->MaterialsClone().empty()) return "none";
        const auto& copy = m->MaterialsClone()[0];
        if (!copy->IsKeywordEnabled("MASK")) return "none";
        return Words(copy->GetVector("_MaskRect"));
    }
};

}  // namespace

TEST_F(MaskComponentTest, RectangleFollowsWorldPositionAndAbsoluteScale) {
    struct Case {
        Vector2 size;
        Vector3 position;
        Vector3 scale;
        const char* want;
    } cases[] = {
        {{4, 2}, {10, 0, 0}, {2, 1, 1}, "6 -1 14 1"},
        // Mirrored on either axis: the same area, min below max.
        {{4, 2}, {10, 0, 0}, {-2, 1, 1}, "6 -1 14 1"},
        {{4, 2}, {10, 0, 0}, {2, -1, 1}, "6 -1 14 1"},
        {{4, 2}, {10, 0, 0}, {-2, -1, 1}, "6 -1 14 1"},
        {{1, 1}, {0, 0, 5}, {1, 1, 1}, "-0.5 -0.5 0.5 0.5"},
    };
    Value nodes = Value::NewList();
    int id = 10;
    for (const Case& c : cases) {
        nodes.AsList()->push_back(NodeTable(id, MaskTable(c.size),
                                            {"position", c.position, "scale", c.scale, "nodes",
                                             Value::List({NodeTable(id + 100, Table({"mesh", ClippedQuad(2)}))})}));
        ++id;
    }
    Value scene = Value::Map({"id", 1, "type", "scene2d", "nodes", nodes});
    Build({scene});
    Show(project->scenes[0].Get());
    Frame();
    id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        ASSERT_NE(MaskOf(id), nullptr);
        const Vector4 r = MaskOf(id)->rect;
        EXPECT_EQ(Words(r), c.want) << "scale " << c.scale.x << " " << c.scale.y;
        EXPECT_LT(r.x, r.z);
        EXPECT_LT(r.y, r.w);
        EXPECT_EQ(ClipOf(id + 100), c.want);
        ++id;
    }
}

TEST_F(MaskComponentTest, NestedMaskIntersectsAndTakesOverBelowIt) {
    // Outer mask (4, 2) at (10, 0) scaled (2, 1); the nested one of the same size at world
    // (13, 0) with world scale 1. Node 12 carries the nested mask and a mesh; 13 lies below it.
    Value inner = NodeTable(12, Table({"mask", Table({"size", Vector2(4, 2)}), "mesh", ClippedQuad(1)}),
                            {"position", Vector3(1.5f, 0, 0), "scale", Vector3(0.5f, 1, 1), "nodes",
                             Value::List({NodeTable(13, Table({"mesh", ClippedQuad(1)}))})});
    Build({SceneTable(1, "scene2d",
                      {NodeTable(10, Table({"mask", Table({"size", Vector2(4, 2)}), "mesh", ClippedQuad(1)}),
                                 {"position", Vector3(10, 0, 0), "scale", Vector3(2, 1, 1), "nodes",
                                  Value::List({NodeTable(11, Table({"mesh", ClippedQuad(1)})), inner})})})});
    Show(project->scenes[0].Get());
    Frame();
    Frame();
    // The mask's own node is not clipped by it.
    EXPECT_EQ(ClipOf(10), "none");
    EXPECT_EQ(ClipOf(11), "6 -1 14 1");
    // The nested mask's node gets the outer rectangle on its own mesh ...
    EXPECT_EQ(ClipOf(12), "6 -1 14 1");
    ASSERT_TRUE(MaskOf(12));
    EXPECT_TRUE(MaskOf(12)->hasParent);
    // ... the node below it the intersection.
    EXPECT_EQ(Words(MaskOf(12)->rect), "11 -1 14 1");
    EXPECT_EQ(ClipOf(13), "11 -1 14 1");

    // Moving the outer mask reaches the nested one through its own frame step.
    project->GetNode(10)->transform()->SetLocalPosition({12, 0, 0});
    Frame();
    Frame();
    EXPECT_EQ(ClipOf(11), "8 -1 16 1");
    EXPECT_EQ(ClipOf(13), "13 -1 16 1");
}

TEST_F(MaskComponentTest, DisjointNestedMasksGiveAnEmptyRectangle) {
    Value inner = NodeTable(12, MaskTable({2, 2}),
                            {"position", Vector3(10, 0, 0), "nodes",
                             Value::List({NodeTable(13, Table({"mesh", ClippedQuad(30)}))})});
    Build({SceneTable(1, "scene2d", {NodeTable(10, MaskTable({2, 2}), {"nodes", Value::List({inner})})})});
    Show(project->scenes[0].Get());
    Frame();
    Frame();
    ASSERT_TRUE(MaskOf(12));
    const Vector4 r = MaskOf(12)->rect;
    // Empty in x: min above max, never swapped into a rectangle between the two masks.
    EXPECT_EQ(Words(r), "9 -1 1 1");
    EXPECT_GT(r.x, r.z);
    EXPECT_EQ(ClipOf(13), "9 -1 1 1");
}

TEST_F(MaskComponentTest, WorksOnlyWhenItsTransformOrTheEnclosingMaskChanged) {
    Build({SceneTable(1, "scene2d",
                      {NodeTable(10, MaskTable({2, 2}), {"nodes", Value::List({NodeTable(11, Table({"mesh", ClippedQuad(1)}))})})})});
    Show(project->scenes[0].Get());
    Frame();
    ASSERT_EQ(ClipOf(11), "-1 -1 1 1");
    // Changed behind the mask's back: a still mask does not hand its rectangle down again.
    MeshOf(11)->MaterialsClone()[0]->SetVector("_MaskRect", Vector4(0, 0, 0, 0));
    Frame();
    EXPECT_EQ(ClipOf(11), "0 0 0 0");
    // A moved parent counts.
    project->scenes[0]->transform()->SetLocalPosition({1, 0, 0});
    Frame();
    EXPECT_EQ(ClipOf(11), "0 -1 2 1");
    // So does a new enable.
    MeshOf(11)->MaterialsClone()[0]->SetVector("_MaskRect", Vector4(0, 0, 0, 0));
    MaskOf(10)->SetEnabled(false);
    MaskOf(10)->SetEnabled(true);
    Frame();
    EXPECT_EQ(ClipOf(11), "0 -1 2 1");
}

TEST_F(MaskComponentTest, MeshesWithoutClippingAndChildlessMasksAreLeftAlone) {
    Build({SceneTable(1, "scene2d",
                      {NodeTable(10, MaskTable({2, 2}), {"nodes", Value::List({NodeTable(11, Table({"mesh", QuadMesh(1, 1)}))})}),
                       NodeTable(20, MaskTable({2, 2})), NodeTable(30, Table({"mask", Table({})}), {"position", Vector3(3, 4, 0)})})});
    Show(project->scenes[0].Get());
    Frame();
    EXPECT_FALSE(MeshOf(11)->HasMaterialsClone());
    ASSERT_TRUE(MaskOf(20));
    EXPECT_EQ(Words(MaskOf(20)->rect), "-1 -1 1 1");
    // Without "size": a unit square.
    ASSERT_TRUE(MaskOf(30));
    EXPECT_EQ(Words(MaskOf(30)->rect), "2.5 3.5 3.5 4.5");
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

// ---------------------------------------------------------------------------
// Drawing

class MaskComponentGL : public MaskComponentTest {
protected:
    void SetUp() override {
        withGL = true;
        MaskComponentTest::SetUp();
    }
};

TEST_F(MaskComponentGL, ClippedPixelsAreCutAndAnEmptyIntersectionHidesEverything) {
    const Color32 background(20, 20, 60, 255);
    // 8 x 8 world units on the 64 x 64 screen. Outer mask: (-2, -2, 2, 2). The nested mask at
    // (3, 0) lies outside it, so the green quad below it, which covers the whole screen, must
    // not show anywhere.
    Value inner = NodeTable(12, MaskTable({1, 1}),
                            {"position", Vector3(3, 0, 0), "nodes",
                             Value::List({NodeTable(13, Table({"mesh", ClippedQuad(8, Color32(0, 255, 0, 255))}),
                                                    {"position", Vector3(-3, 0, 0), "render_order", 2})})});
    Build({SceneTable(
        1, "scene2d",
        {NodeTable(100, Table({"camera", Table({"zoom", 4.0f / 14.5f, "background", background})}),
                   {"position", Vector3(0, 0, -20)}),
         NodeTable(10, MaskTable({4, 4}),
                   {"nodes", Value::List({NodeTable(11, Table({"mesh", ClippedQuad(6, Color32(255, 0, 0, 255))}),
                                                    {"render_order", 1}),
                                          inner})})})});
    Show(project->scenes[0].Get());
    Frame();
    Frame();
    Frame();
    const Engine::Image image = RenderTest::ScreenImage();
    int red = 0, green = 0, redOutside = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
            const Color32 c(image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], 255);
            if (c.g > 128) ++green;
            if (c.r > 128) {
                ++red;
                // Rows from the top in the image: world (-2..2) is pixels 16..47 both ways.
                if (x < 15 || x > 48 || y < 15 || y > 48) ++redOutside;
            }
        }
    }
    EXPECT_EQ(green, 0);
    EXPECT_EQ(redOutside, 0);
    // The red quad (6 x 6 units) shows exactly inside the mask: 32 x 32 pixels, give or take an edge.
    EXPECT_NEAR(red, 32 * 32, 2 * 33);
    EXPECT_EQ(RenderTest::ScreenPixel(32, 32), Color32(255, 0, 0, 255));
    // Inside the red quad's own area, outside the mask: cut.
    EXPECT_EQ(RenderTest::ScreenPixel(32 + 20, 32), background);
    EXPECT_TRUE(RenderTest::MatchesGolden(image, "mask_clipping.png", 3,
                                          std::string(PB_SOURCE_DIR) + "/tests/player/components/golden"));
}
