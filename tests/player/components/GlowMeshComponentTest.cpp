/*
 * Checks which shader a glow mesh's materials get, and how a glow is switched off by writing a
 * fixed "parked" set of numbers into them. The tests build a scene from data tables, fetch the
 * component by node id and read names or floats straight from its materials. Two sets of materials
 * matter: the shared ones in `materials`, and the copies handed out by MaterialsClone. Enabling
 * parks the shared ones; Hide parks the copies once they exist. The GL tests change a material,
 * draw with Frame and only then read pixels, because a change reaches the screen with the next
 * frame.
 */
#include "player/components/GlowMeshComponent.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/player/components/PageComponentFixture.h"

using namespace pagetest;
using Engine::Color32;
using Engine::Vector2;
using Engine::Vector3;
using ZozuVeradi::Components::GlowMeshComponent;

namespace {

// Exposes the texture callback for the tests.
// Calls the protected texture hook on a real glow mesh through a member pointer of the base.
struct TextureHook : GlowMeshComponent {
    // Naming the hook through TextureHook is what satisfies the protected access check. The
    // resulting pointer belongs to the class that declares the hook, so it can be applied to a
    // plain GlowMeshComponent without a cast.
    static void Changed(GlowMeshComponent& g, const MaterialPtr& m, int index) {
        (g.*(&TextureHook::OnTextureChanged))(m, index);
    }
};

// Compares the three floats as text: %g rounds to six significant digits, so the float nearest to
// 0.0001 still prints as 0.0001 and no tolerance is needed.
std::string ParkedWords(const Engine::Material& m) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%g %g %g", m.GetFloat("_Size"), m.GetFloat("_Center"), m.GetFloat("_Pow"));
    return buf;
}

// Same order as in ParkedWords: _Size 100, _Center 2, _Pow 0.0001.
const std::string kParked = "100 2 0.0001";

class GlowMeshComponentTest : public PageComponentTest {
protected:
    // Null both when the node has no mesh and when its mesh is of another kind, so one null check
    // in a test covers both.
    GlowMeshComponent* GlowOf(int id) const { return dynamic_cast<GlowMeshComponent*>(MeshOf(id)); }
};

}  // namespace

// The scene type picks between the plain and the popup glow, and an explicit "shader" key wins
// over that choice.
TEST_F(GlowMeshComponentTest, ShaderNameByTheShaderKeyAndTheSceneType) {
    struct Case {
        const char* sceneType;
        Value extra;  // keys added to the quad's table
        const char* material;
        const char* shaderName;
    } cases[] = {
        {"scene2d", Value::Map({}), "ZozuVeradi/Glow", "Glow"},
        {"popup", Value::Map({}), "ZozuVeradi/GlowPopup", "GlowPopup"},
        // The colouring variants do not apply to a glow.
        {"scene2d", Value::Map({"augmented_paint", Table({"autofill", true})}), "ZozuVeradi/Glow", "Glow"},
        {"popup", Value::Map({"augmented_paint", Table({})}), "ZozuVeradi/GlowPopup", "GlowPopup"},
        {"scene2d", Value::Map({"shader", "Default"}), "ZozuVeradi/Default", "Default"},
    };
    // Scene and node ids move on together, from 1 and 11 up to 5 and 15, so no case looks up a
    // node of an earlier one.
    int sceneId = 1;
    for (const Case& c : cases) {
        // Made anew in each round, because the extra keys are written into this table and must not
        // carry over into the next case.
        Value quad = QuadMesh(2, 2);
        for (std::size_t i = 0; i < c.extra.AsMap()->size(); ++i)
            quad.AsMap()->Set(c.extra.AsMap()->EntryAt(i).first, c.extra.AsMap()->EntryAt(i).second);
        Build({SceneTable(sceneId, c.sceneType, {NodeTable(10 + sceneId, Table({"glow_mesh", quad}))})});
        SCOPED_TRACE(std::string(c.sceneType) + " " + c.material);
        GlowMeshComponent* g = GlowOf(10 + sceneId);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->materials.size(), 1u);
        ASSERT_TRUE(g->materials[0] && g->materials[0]->shader());
        EXPECT_EQ(g->materials[0]->shader()->name(), c.material);
        // The component keeps the short name; the shader itself carries the "ZozuVeradi/" prefix.
        EXPECT_EQ(g->shaderName, c.shaderName);
        ++sceneId;
    }
}

TEST_F(GlowMeshComponentTest, PooledMaterialsTakeTheGlowShaderOfTheirTable) {
    // Geometry per locale: the materials come from the "default" table.
    Value geometry = Table({"vertices", Value::TypedArray(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}),
                            "indices", Value::List({Value::TypedArray(std::vector<int32_t>{0, 1, 2})}), "materials",
                            Value::List({Table({"key", "glow-a"})})});
    // The geometry sits one level deeper than in the other tests, under "default", so finding a
    // material and three vertices shows that the locale level was resolved.
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"glow_mesh", Table({"default", geometry})}))})});
    GlowMeshComponent* g = GlowOf(10);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->materials.size(), 1u);
    ASSERT_TRUE(g->materials[0]);
    EXPECT_EQ(g->materials[0]->shader()->name(), "ZozuVeradi/Glow");
    EXPECT_EQ(g->shaderName, "Glow");
    ASSERT_TRUE(g->mesh);
    EXPECT_EQ(g->mesh->vertexCount(), 3);
}

TEST_F(GlowMeshComponentTest, ParkedAtEveryEnableAndByHide) {
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"glow_mesh", QuadMesh(2, 2)}))})});
    GlowMeshComponent* g = GlowOf(10);
    ASSERT_NE(g, nullptr);
    // Spoils the parked state first, so that the check after Show can pass only if showing the
    // page writes the numbers again.
    g->materials[0]->SetFloat("_Size", 3.0f);
    Show(project->scenes[0].Get());
    EXPECT_EQ(ParkedWords(*g->materials[0]), kParked);

    // Hide works on the copies once they exist and leaves the materials alone.
    const auto& copies = g->MaterialsClone();
    ASSERT_EQ(copies.size(), 1u);
    copies[0]->SetFloat("_Size", 1.0f);
    copies[0]->SetFloat("_Center", 0.5f);
    copies[0]->SetFloat("_Pow", 2.0f);
    // A marker on the shared material: Hide must leave this 7 alone while it resets the copy.
    g->materials[0]->SetFloat("_Pow", 7.0f);
    g->Hide();
    EXPECT_EQ(ParkedWords(*copies[0]), kParked);
    EXPECT_EQ(g->materials[0]->GetFloat("_Pow"), 7.0f);

    // Disabled and enabled again: the materials are parked anew.
    g->SetEnabled(false);
    // The shared material still holds the 7 from above, so reading 0.0001 afterwards proves that
    // enabling wrote it.
    g->SetEnabled(true);
    EXPECT_EQ(ParkedWords(*g->materials[0]), kParked);
}

TEST_F(GlowMeshComponentTest, GlowMadeOnAShownPageStartsParked) {
    // Each call returns a separate table with the same material key, which makes the two meshes
    // share one pool material.
    auto pooled = [] {
        return Table({"vertices", Value::TypedArray(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), "indices",
                      Value::List({Value::TypedArray(std::vector<int32_t>{0, 1, 2})}), "materials",
                      Value::List({Table({"key", "glow-a"})})});
    };
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"glow_mesh", pooled()}))})});
    Scene* page = project->scenes[0].Get();
    Show(page);
    GlowMeshComponent* shown = GlowOf(10);
    ASSERT_TRUE(shown && !shown->materials.empty());
    // The shared pool material was left glowing.
    shown->materials[0]->SetFloat("_Size", 1.0f);
    // Created after the page was shown, so the node gets no later Show; it has to park its
    // material while it is being made.
    Node* late = page->CreateChild<Node>(NodeTable(20, Table({"glow_mesh", pooled()})).AsMap());
    ASSERT_NE(late, nullptr);
    auto* g = dynamic_cast<GlowMeshComponent*>(late->Get<MeshComponent>());
    ASSERT_TRUE(g && !g->materials.empty());
    // Without this identity the last check would prove nothing, as only the shared material was
    // set to a _Size of 1.
    ASSERT_EQ(g->materials[0], shown->materials[0]);
    EXPECT_EQ(ParkedWords(*g->materials[0]), kParked);
}

TEST_F(GlowMeshComponentTest, GlowWithoutMaterialsHasNothingToPark) {
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"glow_mesh", Table({})}))})});
    Show(project->scenes[0].Get());
    GlowMeshComponent* g = GlowOf(10);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->materials.empty());
    // Hide has to cope with an empty material list, without logging an error.
    g->Hide();
    EXPECT_TRUE(g->IsEmpty());
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(GlowMeshComponentTest, AlphaOnlyTextureSwitchesToTheA8Variant) {
    struct Case {
        const char* sceneType;
        Engine::TextureFormat format;
        bool withCopies;
        const char* want;
    } cases[] = {
        {"scene2d", Engine::TextureFormat::Alpha8, false, "ZozuVeradi/GlowA8"},
        {"popup", Engine::TextureFormat::Alpha8, true, "ZozuVeradi/GlowPopupA8"},
        {"scene2d", Engine::TextureFormat::RGBA32, true, "ZozuVeradi/Glow"},
    };
    int sceneId = 1;
    for (const Case& c : cases) {
        Build({SceneTable(sceneId, c.sceneType, {NodeTable(10 + sceneId, Table({"glow_mesh", QuadMesh(2, 2)}))})});
        SCOPED_TRACE(c.want);
        GlowMeshComponent* g = GlowOf(10 + sceneId);
        ASSERT_NE(g, nullptr);
        // Creates the copies before the texture changes, so that the switch has to reach them as
        // well as the shared material.
        if (c.withCopies) (void)g->MaterialsClone();
        g->materials[0]->SetMainTexture(Engine::Texture2D::Create(2, 2, c.format));
        // The hook is called by hand, after the texture is set, since the variant depends on the
        // format of that texture.
        TextureHook::Changed(*g, g->materials[0], 0);
        EXPECT_EQ(g->materials[0]->shader()->name(), c.want);
        // Asked only where copies already exist, because MaterialsClone would otherwise create
        // them here.
        if (c.withCopies) {
            EXPECT_EQ(g->MaterialsClone()[0]->shader()->name(), c.want);
        }
        ++sceneId;
    }
}

// ---------------------------------------------------------------------------
// Drawing

class GlowMeshComponentGL : public GlowMeshComponentTest {
protected:
    void SetUp() override {
        // Set ahead of the base SetUp, so that the flag is already in place while the fixture is
        // being prepared.
        withGL = true;
        GlowMeshComponentTest::SetUp();
    }
};

// The expected values fit clamp(1 - |d - _Center| * _Size) ^ _Pow * _Opacity, where d is the
// distance from the middle and reaches 1 at the middle of an edge. Parked, even a corner with d of
// about 1.41 gives 1 - 0.59 * 100, far below zero, so nothing shows.
TEST_F(GlowMeshComponentGL, HaloDrawsSoftlyAndParkedDrawsNothing) {
    // 8 x 8 world units on the 64 x 64 screen; the glow quad fills it.
    Build({SceneTable(1, "scene2d",
                      {NodeTable(100, Table({"camera", Table({"zoom", 4.0f / 14.5f, "background", Color32(0, 0, 0, 255)})}),
                                 {"position", Vector3(0, 0, -20)}),
                       NodeTable(10, Table({"glow_mesh", QuadMesh(8, 8, {"color", Color32(255, 200, 0, 255)})}))})});
    Show(project->scenes[0].Get());
    GlowMeshComponent* g = GlowOf(10);
    ASSERT_NE(g, nullptr);
    Frame();
    // Parked at the enable: nothing shows.
    int lit = 0;
    Engine::Image image = RenderTest::ScreenImage();
    // Four bytes per pixel. Blue is not tested because the glow colour has none, and values up to
    // 8 still count as dark.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
        if (image.pixels[i] > 8 || image.pixels[i + 1] > 8) ++lit;
    EXPECT_EQ(lit, 0);

    // A halo brightest in the middle, fading to nothing at the middle of each edge.
    const auto& copy = g->MaterialsClone()[0];
    copy->SetFloat("_Center", 0.0f);
    copy->SetFloat("_Size", 1.0f);
    copy->SetFloat("_Pow", 1.0f);
    copy->SetFloat("_Opacity", 1.0f);
    Frame();
    const Color32 middle = RenderTest::ScreenPixel(32, 32);
    // Pixel 48 is 16 of 32 pixels from the middle, so d is about 0.5 and red about 255 * 0.5 =
    // 127.
    const Color32 half = RenderTest::ScreenPixel(48, 32);  // half-way to the right edge
    const Color32 edge = RenderTest::ScreenPixel(63, 32);
    const Color32 corner = RenderTest::ScreenPixel(2, 2);
    EXPECT_NEAR(middle.r, 255, 12);
    EXPECT_NEAR(middle.g, 200, 12);
    EXPECT_NEAR(half.r, 127, 12);
    EXPECT_LT(edge.r, 12);
    EXPECT_EQ(corner.r, 0);
    // Softer falloff with a lower power, a ring with a centre further out.
    copy->SetFloat("_Pow", 0.5f);
    Frame();
    // The square root of 0.5 is about 0.71, and 255 * 0.71 gives 180.
    EXPECT_NEAR(RenderTest::ScreenPixel(48, 32).r, 180, 12);
    copy->SetFloat("_Pow", 1.0f);
    copy->SetFloat("_Center", 0.5f);
    copy->SetFloat("_Size", 4.0f);
    Frame();
    // The middle is 0.5 away from the ring's centre: 1 - 0.5 * 4 is negative and clamps to black,
    // while pixel 48 lies almost on the ring.
    EXPECT_LT(RenderTest::ScreenPixel(32, 32).r, 12);
    EXPECT_NEAR(RenderTest::ScreenPixel(48, 32).r, 240, 12);
    // Opacity scales the whole.
    copy->SetFloat("_Opacity", 0.5f);
    Frame();
    EXPECT_NEAR(RenderTest::ScreenPixel(48, 32).r, 127, 12);
    // Back to full opacity, since the golden image shows the ring undimmed.
    copy->SetFloat("_Opacity", 1.0f);
    Frame();
    EXPECT_TRUE(RenderTest::MatchesGolden(RenderTest::ScreenImage(), "glow_ring.png", 3,
                                          std::string(PB_SOURCE_DIR) + "/tests/player/components/golden"));

    g->Hide();
    Frame();
    image = RenderTest::ScreenImage();
    lit = 0;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
        if (image.pixels[i] > 8 || image.pixels[i + 1] > 8) ++lit;
    EXPECT_EQ(lit, 0);
}

TEST_F(GlowMeshComponentGL, EveryGlowVariantHonoursTheMask) {
    auto* go = Engine::GameObject::Create("camera");
    go->transform()->SetPosition({0, 0, -10});
    auto* cam = go->AddComponent<Engine::Camera>();
    cam->SetOrthographic(true);
    // Half the visible height: 4 units are 32 pixels, so pixel 16 lies near x = -2 and pixel 48
    // near x = 2.
    cam->SetOrthographicSize(4);
    cam->SetBackgroundColor(Engine::Color(0, 0, 0, 1));
    for (const char* name : {"ZozuVeradi/Glow", "ZozuVeradi/GlowA8", "ZozuVeradi/GlowPopup", "ZozuVeradi/GlowPopupA8"}) {
        SCOPED_TRACE(name);
        auto material = Engine::Material::Create(name);
        ASSERT_TRUE(material->shader());
        // Full glow everywhere.
        material->SetFloat("_Center", 0.0f);
        material->SetFloat("_Size", 0.0f);
        material->SetFloat("_Pow", 1.0f);
        // The rectangle is given as min x, min y, max x, max y; this one keeps only the left half
        // of the quad.
        material->EnableKeyword("MASK");
        material->SetVector("_MaskRect", Engine::Vector4(-4, -4, 0, 4));
        auto* quad = Engine::GameObject::Create(name);
        quad->AddComponent<Engine::MeshFilter>(RenderTest::Quad(8, 8, {0, 255, 0, 255}));
        quad->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
        Frame();
        EXPECT_GT(RenderTest::ScreenPixel(16, 32).g, 240);
        EXPECT_EQ(RenderTest::ScreenPixel(48, 32).g, 0);
        // An empty rectangle (min above max) hides everything.
        material->SetVector("_MaskRect", Engine::Vector4(2, -4, -2, 4));
        Frame();
        // Pixels 16 and 32 would light up if the shader swapped min and max into -2..2, and pixel
        // 48 if it tested only the minimum.
        EXPECT_EQ(RenderTest::ScreenPixel(16, 32).g, 0);
        EXPECT_EQ(RenderTest::ScreenPixel(32, 32).g, 0);
        EXPECT_EQ(RenderTest::ScreenPixel(48, 32).g, 0);
        // Removed at once, so that the next variant is drawn without this quad in the scene.
        Engine::DestroyImmediate(quad);
    }
}
