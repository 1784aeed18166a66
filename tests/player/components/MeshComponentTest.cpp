/*
 * Builds small books from in-memory tables, lets the player turn them into scenes and nodes, and
 * checks the mesh component that comes out: geometry, materials, opacity, draw order, colliders,
 * listeners and finally rendered pixels. A typical test nests a geometry or quad table in a node
 * table and a scene table, passes that to Build, and fetches the component by node id. The
 * fixture's player, project, material pool and log are shared by all steps of a test, so tests
 * that build in a loop destroy the project's game object before the next round. Two tests swap the
 * class registered for "mesh" and register the normal one again at the end. The drawing tests set
 * up everything first, run a Frame, and only then read the screen.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/input/EventTrigger.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "player/tree/BookAudit.h"
#include "player/tree/BookData.h"
#include "player/tree/Constants.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/player/components/PageComponentFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace pagetest;
using Engine::Color32;
using Engine::Vector2;
using Engine::Vector3;

namespace {

// The parameter type names the element type that a bare braced list would leave open, so callers
// can write plain coordinates. Taking the vector by value and moving it on hands its storage over
// without a second copy.
Value Vec3s(std::vector<Vector3> v) { return Value::TypedArray(std::move(v)); }
Value Vec2s(std::vector<Vector2> v) { return Value::TypedArray(std::move(v)); }
Value Ints(std::vector<int32_t> v) { return Value::TypedArray(std::move(v)); }

// A square of two triangles as sub-mesh 0 and a third triangle as sub-mesh 1.
Value Geometry(std::initializer_list<Value> extra = {}) {
    // Each uv list has five entries, one per vertex, and the two index lists stand against two
    // material entries. Vertex 4 is used by the second triangle alone. The first four uv1 entries
    // are a tenth of their uv0 counterparts, which keeps the two sets distinguishable; the
    // painting test works from uv1[2], (0.1, 0.1).
    Value m = Value::Map({
        "vertices", Vec3s({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}}),
        "uv0", Vec2s({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}}),
        "uv1", Vec2s({{0, 0}, {0.1f, 0}, {0.1f, 0.1f}, {0, 0.1f}, {0.2f, 0.2f}}),
        "indices", Value::List({Ints({0, 1, 2, 0, 2, 3}), Ints({1, 4, 2})}),
        "materials", Value::List({Table({"key", "page-a"}), Table({"key", "page-b", "key2", "page-b-alpha"})}),
    });
    // The extras are a flat run of key, value, key, value; an initializer_list has no index
    // operator, hence the copy. Testing i + 1 against the size keeps an empty list and an unpaired
    // last item out of the loop. A key that is already present is replaced, which is how a test
    // swaps in its own "vertices".
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) m.AsMap()->Set(items[i], items[i + 1]);
    return m;
}

// Exposes the protected steps for the tests.
class OpenMesh : public MeshComponent {
public:
    using MeshComponent::GetShaderName;
    using MeshComponent::OnTextureChanged;
};

}  // namespace

// Adds nothing to the fixture; the separate type gives these tests a suite name of their own,
// apart from the drawing tests below that ask for GL.
class MeshComponentTest : public PageComponentTest {};

TEST_F(MeshComponentTest, GeometryFromDataBuildsTheMeshAndDropsTheDecodedArrays) {
    // Held in a local because the end of the test looks at this same table again after the build.
    // Values share the underlying map, so what the component takes out of it is visible here.
    Value mesh = Geometry({"opacity", 0.5f, "color", Color32(10, 20, 30, 255)});
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", mesh}), {"render_order", 2})})});
    MeshComponent* m = MeshOf(10);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->mesh);

    EXPECT_EQ(m->mesh->vertexCount(), 5);
    EXPECT_EQ(m->mesh->vertices()[2], Vector3(1, 1, 0));
    ASSERT_EQ(m->mesh->subMeshCount(), 2);
    EXPECT_EQ(m->mesh->GetTriangles(0), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(m->mesh->GetTriangles(1), (std::vector<int>{1, 4, 2}));
    EXPECT_EQ(m->mesh->GetUVs(0)[4], Vector2(0.5f, 0.5f));
    EXPECT_EQ(m->mesh->GetUVs(1)[1], Vector2(0.1f, 0));
    // Vertex colour = "color" with the opacity as alpha (0.5 * 255 cut to 127).
    for (const Color32& c : m->mesh->colors32()) EXPECT_EQ(c, Color32(10, 20, 30, 127));
    EXPECT_FLOAT_EQ(m->initialOpacity, 0.5f);
    // Both start at the node's "render_order"; the sorting order is still that plain number
    // because the scene has not been shown and no manager has assigned another one.
    EXPECT_EQ(m->renderOrder, 2);
    EXPECT_EQ(m->sortingOrder, 2);

    // One pool material per entry, shown by a renderer with a filter for the mesh.
    ASSERT_EQ(m->materials.size(), 2u);
    ASSERT_TRUE(m->materials[0] && m->materials[1]);
    EXPECT_EQ(m->materials[0]->shader()->name(), "ZozuVeradi/Default");
    EXPECT_EQ(pool->materials.size(), 2u);
    ASSERT_TRUE(m->meshRenderer);
    EXPECT_EQ(m->meshRenderer->sharedMaterials(), m->materials);
    EXPECT_EQ(m->meshRenderer->sortingOrder(), 2);
    ASSERT_TRUE(m->meshFilter);
    EXPECT_EQ(m->meshFilter->sharedMesh(), m->mesh);

    // With "materials" beside the geometry, the arrays are removed from the caller's own table
    // once they are in the mesh, so a second read of this table would find no geometry. The
    // material entries stay. Tables nested per locale behave differently, as the locale test
    // shows.
    const MapPtr& table = mesh.AsMap();
    EXPECT_FALSE(table->Contains("vertices"));
    EXPECT_FALSE(table->Contains("uv0"));
    EXPECT_FALSE(table->Contains("uv1"));
    EXPECT_FALSE(table->Contains("indices"));
    EXPECT_TRUE(table->Contains("materials"));
}

TEST_F(MeshComponentTest, TwoNodesWithTheSameKeysShareThePoolMaterial) {
    Build({SceneTable(1, "scene2d",
                      {NodeTable(10, Table({"mesh", Geometry()})), NodeTable(11, Table({"mesh", Geometry()}))})});
    ASSERT_TRUE(MeshOf(10) && MeshOf(11));
    // Equal "key" and "key2" lead to one pool material, so a change written to it shows on both
    // nodes. The meshes have to be separate, since opacity and animation frames are written into
    // each component's own vertices.
    EXPECT_EQ(MeshOf(10)->materials[0], MeshOf(11)->materials[0]);
    EXPECT_NE(MeshOf(10)->mesh, MeshOf(11)->mesh);
}

TEST_F(MeshComponentTest, QuadCornersFollowWidthHeightAndPivot) {
    Build({SceneTable(1, "scene2d",
                      {NodeTable(10, Table({"mesh", QuadMesh(4, 2, {"pivot", Vector2(1, 0)})}))})});
    MeshComponent* m = MeshOf(10);
    ASSERT_TRUE(m && m->mesh);
    // The pivot is the centre of the rectangle: x runs from 1 - 4/2 = -1 to 1 + 4/2 = 3 and y from
    // 0 - 2/2 = -1 to 1. Corners go round from the lower left, and the triangle indices and uvs
    // below depend on that order.
    const std::vector<Vector3> want = {{-1, -1, 0}, {3, -1, 0}, {3, 1, 0}, {-1, 1, 0}};
    EXPECT_EQ(m->mesh->vertices(), want);
    EXPECT_EQ(m->mesh->GetTriangles(0), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(m->mesh->GetUVs(0), (std::vector<Vector2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    // Dimension 0 means that the second uv set is absent, not filled with zeros.
    EXPECT_EQ(m->mesh->uvDimension(1), 0);
    // The quad's material is its own, not the pool's.
    ASSERT_EQ(m->materials.size(), 1u);
    EXPECT_EQ(m->materials[0]->shader()->name(), "ZozuVeradi/Default");
    EXPECT_TRUE(pool->materials.empty());
}

TEST_F(MeshComponentTest, GeometryWithoutMaterialsIsReadPerLocale) {
    // Returns new tables on each call, so one round cannot see what an earlier build did to its
    // data. The outer table has no "materials", and its keys are locale names with whole
    // geometries behind them.
    auto localized = [] {
        return Table({"en", Geometry({"vertices", Vec3s({{7, 0, 0}, {8, 0, 0}, {8, 1, 0}, {0, 1, 0}, {2, 0, 0}})}),
                      "default", Geometry()});
    };
    struct Case {
        const char* locale;
        float firstX;
    } cases[] = {{"en", 7.0f}, {"fr", 0.0f}};
    // "en" has an entry and gives a first x of 7. "fr" has none, so "default" is read and the
    // first x is 0.
    for (const Case& c : cases) {
        ZozuVeradi::PlayerTestAccess::SetLocale(*player, c.locale);
        Value mesh = localized();
        Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", mesh}))})});
        ASSERT_TRUE(MeshOf(10) && MeshOf(10)->mesh) << c.locale;
        EXPECT_FLOAT_EQ(MeshOf(10)->mesh->vertices()[0].x, c.firstX) << c.locale;
        // The per-locale tables keep their own geometry.
        EXPECT_TRUE(mesh.AsMap()->Get("en").AsMap()->Contains("vertices")) << c.locale;
        // The next round uses scene 1 and node 10 again, so this project has to be gone before
        // then.
        Engine::DestroyImmediate(project->gameObject());
    }

    // Neither the locale nor "default": the table itself (here: without materials).
    ZozuVeradi::PlayerTestAccess::SetLocale(*player, "fr");
    // The "en" geometry is a decoy: with the locale "fr" it must be passed over, and without a
    // "default" the outer table's own vertices count. A first x of 5 proves that, since the decoy
    // starts at 0.
    Value bare = Table({"en", Geometry(), "vertices", Vec3s({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}}),
                        "indices", Value::List({Ints({0, 1, 2})})});
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", bare}))})});
    MeshComponent* m = MeshOf(10);
    ASSERT_TRUE(m && m->mesh);
    EXPECT_FLOAT_EQ(m->mesh->vertices()[0].x, 5.0f);
    EXPECT_TRUE(m->materials.empty());
    EXPECT_FALSE(m->meshRenderer);  // no materials, no renderer
}

TEST_F(MeshComponentTest, EmptyTableGivesNoMeshAndAShapelessCollider) {
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", Table({})}))})});
    MeshComponent* m = MeshOf(10);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->mesh);
    EXPECT_FALSE(m->meshRenderer);
    EXPECT_TRUE(m->IsEmpty());
    // A collider is made because someone needs it, not because there is a shape for it. With no
    // mesh it is enabled all the same and simply has no shared mesh, so callers may use
    // GetCollider without asking about the geometry first.
    m->SetColliderReferenceCount(1);
    ASSERT_TRUE(m->GetCollider());
    EXPECT_FALSE(m->GetCollider()->sharedMesh());
    EXPECT_TRUE(m->GetCollider()->enabled());
}

TEST_F(MeshComponentTest, ShaderNameByDataSceneAndPainting) {
    struct Case {
        const char* scene;
        Value data;
        bool defaultPainting;
        const char* want;
    } cases[] = {
        {"scene2d", Table({}), false, "Default"},
        {"popup", Table({}), false, "DefaultPopup"},
        {"scene2d", Table({"shader", "Glow"}), false, "Glow"},
        {"scene2d", Table({"augmented_paint", Table({})}), false, "DefaultARPaint"},
        {"scene2d", Table({"augmented_paint", Table({"autofill", true})}), false, "DefaultARPaintAutoFill"},
        {"scene2d", Table({"augmented_paint", Table({"autofill", true})}), true, "DefaultARPaintDefault"},
        {"popup", Table({"augmented_paint", Table({"autofill", true})}), false, "DefaultPopup"},
    };
    // Has to come before Build: the factory then makes OpenMesh objects for "mesh" entries, which
    // is what makes the static_cast below valid and opens the protected method to the test.
    ZozuVeradi::ComponentFactory::RegisterClass<OpenMesh>("mesh");
    for (const Case& c : cases) {
        player->setup.arDefaultPainting = c.defaultPainting;
        Build({SceneTable(1, c.scene, {NodeTable(10, Table({"mesh", c.data}))})});
        auto* m = static_cast<OpenMesh*>(MeshOf(10));
        ASSERT_NE(m, nullptr);
        // The look as the data describes it (an empty table makes no mesh of its own).
        auto look = ZozuVeradi::Components::MeshShape::ReadGeometry(c.data.AsMap(), "default", nullptr);
        ASSERT_TRUE(look);
        EXPECT_EQ(m->GetShaderName(*look), c.want) << c.want;
        Engine::DestroyImmediate(project->gameObject());
    }
    // The registration belongs to the factory and not to this test, so the usual class is put back
    // for tests that run later.
    ZozuVeradi::ComponentFactory::Unregister("mesh");
    ZozuVeradi::Components::ComponentTypes::RegisterAll();
}

TEST_F(MeshComponentTest, EachQuadGetsTheShaderItsDataNames) {
    // Runs of one name and changes of name; a name without a shader is looked up each time.
    const char* names[] = {"Default", "Glow", "Glow", "Default", "Missing", "Missing", "Glow", "Default"};
    // The nodes are added in a loop, so the scene table is spelled out for Build below instead of
    // being made by SceneTable from a braced list.
    Value nodes = Value::NewList();
    for (int i = 0; i < 8; ++i)
        nodes.AsList()->push_back(NodeTable(10 + i, Table({"mesh", QuadMesh(1, 1, {"shader", names[i]})})));
    Build({Value::Map({"id", 1, "type", "scene2d", "nodes", nodes})});
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(names[i]);
        MeshComponent* m = MeshOf(10 + i);
        ASSERT_TRUE(m && m->materials.size() == 1 && m->materials[0]);
        Engine::Shader* shader = m->materials[0]->shader();
        // An unknown name still leaves the quad with a material, as the assertion above demands;
        // only the shader pointer in it is null. Code that reads materials[0]->shader() has to
        // expect that.
        if (std::string_view(names[i]) == "Missing") {
            EXPECT_EQ(shader, nullptr);
        } else {
            ASSERT_NE(shader, nullptr);
            EXPECT_EQ(shader->name(), std::string("ZozuVeradi/") + names[i]);
        }
    }
    // One error for each of the two quads named "Missing", although they are neighbours: a failed
    // lookup is not remembered, while a run of a known name logs nothing.
    EXPECT_EQ(log.Count("no shader named 'ZozuVeradi/Missing'", Engine::LogLevel::Error), 2u);
}

TEST_F(MeshComponentTest, PaintingUvsAreMappedIntoThePaintCanvas) {
    // The mesh brings its place in the painting through scale, position and size, and the scene
    // brings the canvas size, here 100 x 200. Both are needed before uv1 can be written to the
    // mesh.
    Value mesh = Geometry({"augmented_paint",
                           Table({"scale", Vector2(2, 2), "position", Vector2(10, 20), "size", Vector2(11, 21)})});
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", mesh}))}, {"augmented_paint_size", Vector2(100, 200)})});
    MeshComponent* m = MeshOf(10);
    ASSERT_TRUE(m && m->mesh);
    // uv1 (0.1, 0.1): bx = 10 * 0.1 = 1, cy = 20 * 0.9 = 18; u' = (10 + 2 * 1) / 100,
    // v' = 1 - (20 + 2 * 18) / 200.
    const Vector2 uv = m->mesh->GetUVs(1)[2];
    // By the formula above u is 12 / 100 = 0.12 and v is 1 - 56 / 200 = 0.72. The vertical axis is
    // turned over on the way in, where 0.1 becomes 0.9, and turned back by the outer 1 - v.
    // Leaving out either turn moves the result well beyond the tolerance.
    EXPECT_NEAR(uv.x, 0.12f, 1e-5f);
    EXPECT_NEAR(uv.y, 0.72f, 1e-5f);
    EXPECT_EQ(m->materials[0]->shader()->name(), "ZozuVeradi/DefaultARPaint");
}

TEST_F(MeshComponentTest, StoredOpacityIsClampedToZeroAndOne) {
    struct Case {
        float opacity;
        float stored;
        uint8_t alpha;
    } cases[] = {{0.5f, 0.5f, 127}, {1.0f, 1.0f, 255}, {2.0f, 1.0f, 255}, {-1.0f, 0.0f, 0}};
    for (const Case& c : cases) {
        Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", QuadMesh(1, 1, {"opacity", c.opacity})}))})});
        MeshComponent* m = MeshOf(10);
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->initialOpacity, c.stored) << c.opacity;
        EXPECT_FLOAT_EQ(m->DefaultOpacity(), c.stored) << c.opacity;
        EXPECT_EQ(m->color.a, c.alpha) << c.opacity;
        EXPECT_EQ(m->mesh->colors32()[0].a, c.alpha) << c.opacity;
        // The setter keeps the same range as the data path, so later products with the hierarchy's
        // opacity stay between 0 and 1 as long as that factor does.
        m->SetDefaultOpacity(3.0f);
        EXPECT_FLOAT_EQ(m->DefaultOpacity(), 1.0f);
        m->SetDefaultOpacity(-3.0f);
        EXPECT_FLOAT_EQ(m->DefaultOpacity(), 0.0f);
        Engine::DestroyImmediate(project->gameObject());
    }
}

TEST_F(MeshComponentTest, HierarchyOpacityReachesTheVertexAlphaOnlyWhenItChanges) {
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", QuadMesh(1, 1, {"opacity", 0.5f})}))})});
    MeshComponent* m = MeshOf(10);
    ASSERT_TRUE(m && m->mesh);
    m->UpdateVisibility(true, 0.5f);  // 0.5 * 0.5 * 255 = 63.75 -> 63
    EXPECT_EQ(m->mesh->colors32()[3].a, 63);
    // The version number is how the test sees a write to the vertices. Passing the same visibility
    // and opacity again must leave it alone, so a still page does not rewrite its colours on each
    // update.
    const auto version = m->mesh->vertexVersion();
    m->UpdateVisibility(true, 0.5f);
    EXPECT_EQ(m->mesh->vertexVersion(), version);
    // Back at full hierarchy opacity the alpha is 127 again, because it is worked out from the
    // component's own 0.5 and not from the 63 now in the mesh. Scaling the stored byte would lose
    // precision with each fade.
    m->UpdateVisibility(true, 1.0f);
    EXPECT_EQ(m->mesh->colors32()[0].a, 127);
    EXPECT_NE(m->mesh->vertexVersion(), version);
}

TEST_F(MeshComponentTest, HiddenOrTransparentHierarchyHidesRendererAndCollider) {
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", QuadMesh(1, 1)}))})});
    MeshComponent* m = MeshOf(10);
    ASSERT_TRUE(m && m->meshRenderer);
    // Without a user the collider would be missing or disabled for that reason alone, and the
    // checks below would say nothing about visibility.
    m->SetColliderReferenceCount(1);
    ASSERT_TRUE(m->GetCollider() && m->GetCollider()->enabled());
    struct Case {
        bool visible;
        float opacity;
        bool shown;
    } cases[] = {{true, 0.0f, false}, {false, 1.0f, false}, {true, 0.3f, true}};
    // Zero opacity hides just as the visible flag does. The shown row comes last on purpose: the
    // SetVisible checks after the loop start from a hierarchy that is visible.
    for (const Case& c : cases) {
        m->UpdateVisibility(c.visible, c.opacity);
        EXPECT_EQ(m->meshRenderer->enabled(), c.shown);
        EXPECT_EQ(m->GetCollider()->enabled(), c.shown);
        EXPECT_EQ(m->VisibleInHierarchy(), c.shown);
    }
    // The component's own switch hides it too, and gives it back.
    m->SetVisible(false);
    EXPECT_FALSE(m->meshRenderer->enabled());
    EXPECT_FALSE(m->GetCollider()->enabled());
    // The hierarchy state from the last row is still in force, so switching the component back on
    // is enough to restore both parts without another UpdateVisibility.
    m->SetVisible(true);
    EXPECT_TRUE(m->meshRenderer->enabled());
    EXPECT_TRUE(m->GetCollider()->enabled());
}

TEST_F(MeshComponentTest, VirtualRenderOrderFromDepthRenderOrderAndPlace) {
    // The expected key is the index 5, plus a depth part, plus one million for each step of render
    // order or shift. Depth gives (50 - z) * 10000 with z held between -50 and 50, so z 0 adds
    // 500000 and z -80 adds no more than z -50. Render order 2 at z 0 gives 2000000 + 500000 + 5.
    struct Case {
        int32_t renderOrder;
        int32_t shift;
        float z;
        int32_t want;
    } cases[] = {
        {0, 0, 0.0f, 5 + 500000},
        {0, 0, -50.0f, 5 + 1000000},
        {0, 0, -80.0f, 5 + 1000000},
        {0, 0, 50.0f, 5},
        {0, 0, 70.0f, 5},
        {2, 0, 0.0f, 5 + 2500000},
        {0, 100, 0.0f, 5 + 100500000},
        // Keys beyond the 32-bit range saturate instead of wrapping around.
        {3000, 0, 0.0f, INT32_MAX},
        {INT32_MAX, INT32_MAX, 0.0f, INT32_MAX},
        {-3000, 0, 0.0f, INT32_MIN},
        {INT32_MIN, INT32_MIN, 0.0f, INT32_MIN},
    };
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", QuadMesh(1, 1)}))})});
    MeshComponent* m = MeshOf(10);
    ASSERT_NE(m, nullptr);
    // Five is the depth-first number that each expected value carries as its lowest part, the
    // tie-breaker between meshes with equal render order and depth.
    m->SetHierarchyIndices(5, 1);
    for (const Case& c : cases) {
        // The fields are written directly and the key is read at once: it is computed on request
        // from the current fields and position. A render order of 3000 means three thousand
        // million, above the 32-bit limit of 2147483647, so the sum needs a wider type before it
        // is cut to the range.
        m->renderOrder = c.renderOrder;
        m->shiftSortingOrder = c.shift;
        m->transform()->SetPosition({0, 0, c.z});
        EXPECT_EQ(m->VirtualRenderOrder(), c.want) << c.renderOrder << " " << c.shift << " " << c.z;
    }
    // The override replaces the depth-first number.
    m->renderOrder = 0;
    m->shiftSortingOrder = 0;
    // At z 50 the depth part is 0, and with both orders at 0 nothing but the index is left in the
    // key. That is why the override shows as a bare 9.
    m->transform()->SetPosition({0, 0, 50});
    m->hierarchyIndexOverride = 9;
    EXPECT_EQ(m->VirtualRenderOrder(), 9);
}

TEST_F(MeshComponentTest, EnabledMeshesTakeSortingOrdersFromTheManager) {
    Build({SceneTable(1, "scene2d",
                      {NodeTable(10, Table({"mesh", QuadMesh(1, 1)}), {"render_order", 0}),
                       NodeTable(11, Table({"mesh", QuadMesh(1, 1)}), {"render_order", 1})})});
    EXPECT_EQ(renderOrder->Count(), 0u);  // made while the scene was hidden
    // Showing the scene enables the components, and that is when they register. Building alone
    // must not do it, or hidden pages would take part in the sorting.
    Show(project->scenes[0].Get());
    EXPECT_TRUE(renderOrder->IsRegistered(MeshOf(10)));
    EXPECT_TRUE(renderOrder->IsRegistered(MeshOf(11)));
    renderOrder->UpdatePosition(MeshOf(10));
    renderOrder->UpdatePosition(MeshOf(11));
    Frame();
    // Only the relation is checked, because the numbers themselves are the manager's to hand out.
    // The renderer is compared with RendererSortingOrder, the value meant for it, and not with
    // GetSortingOrder.
    EXPECT_GT(MeshOf(11)->GetSortingOrder(), MeshOf(10)->GetSortingOrder());
    EXPECT_EQ(MeshOf(11)->meshRenderer->sortingOrder(), MeshOf(11)->RendererSortingOrder());
    // Hiding the scene must take the component off the manager's list as well, so that a hidden
    // page no longer claims a place in the order.
    project->scenes[0]->gameObject()->SetActive(false);
    EXPECT_FALSE(renderOrder->IsRegistered(MeshOf(10)));
}

TEST_F(MeshComponentTest, LayerFollowsTheSceneType) {
    struct Case {
        const char* type;
        int layer;
    } cases[] = {{"hud", 10}, {"hud_popup", 11}, {"popup", 9}, {"scene2d", 0}, {"read_page", 0}};
    for (const Case& c : cases) {
        Build({SceneTable(1, c.type, {NodeTable(10, Table({"mesh", QuadMesh(1, 1)}))})});
        ASSERT_NE(MeshOf(10), nullptr);
        EXPECT_EQ(MeshOf(10)->gameObject()->layer(), c.layer) << c.type;
        Engine::DestroyImmediate(project->gameObject());
    }
}

TEST_F(MeshComponentTest, MaterialCopiesArePerInstanceAndGoOnReset) {
    Build({SceneTable(1, "scene2d",
                      {NodeTable(10, Table({"mesh", Geometry()})), NodeTable(11, Table({"mesh", Geometry()}))})});
    MeshComponent* a = MeshOf(10);
    MeshComponent* b = MeshOf(11);
    ASSERT_TRUE(a && b);
    // Asking whether copies exist must not make them. The call to MaterialsClone on the next line
    // does, and it also puts the copies on the renderer in place of the pool materials.
    EXPECT_FALSE(a->HasMaterialsClone());
    const auto& copies = a->MaterialsClone();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0], a->materials[0]);
    EXPECT_EQ(copies[0]->shader(), a->materials[0]->shader());
    EXPECT_EQ(&a->MaterialsClone(), &copies);  // the same array on later reads
    EXPECT_EQ(a->meshRenderer->sharedMaterials(), copies);

    // The second node uses the same pool materials, so a value written there would change its look
    // too. The property has to be absent from the pool material, and the other renderer must still
    // hold the shared set.
    copies[0]->SetFloat("_Glow", 3.0f);
    EXPECT_EQ(a->materials[0]->FindProperty(Engine::Shader::PropertyToID("_Glow")), nullptr);
    EXPECT_EQ(b->meshRenderer->sharedMaterials(), b->materials);

    // The reference to the copies is not used past this point, since the reset drops them and
    // gives the renderer its pool materials back.
    a->Reset();
    EXPECT_FALSE(a->HasMaterialsClone());
    EXPECT_EQ(a->meshRenderer->sharedMaterials(), a->materials);
}

TEST_F(MeshComponentTest, TextureDeliveriesReachTheCopies) {
    ZozuVeradi::ComponentFactory::RegisterClass<OpenMesh>("mesh");
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", Geometry()}))})});
    auto* m = static_cast<OpenMesh*>(MeshOf(10));
    ASSERT_NE(m, nullptr);
    // The copies are taken before any texture is set, so they cannot simply have inherited it. The
    // only way it can reach them is the notification below.
    const auto& copies = m->MaterialsClone();
    auto texture = Engine::Texture2D::Create(2, 2);
    m->materials[1]->SetMainTexture(texture);
    // The index names the material slot: copy 1 receives the texture and copy 0 stays without one.
    // Setting the texture on the pool material alone is not shown to be enough; the call passes it
    // on.
    m->OnTextureChanged(m->materials[1], 1);
    EXPECT_EQ(copies[1]->mainTexture(), texture);
    EXPECT_EQ(copies[0]->mainTexture(), nullptr);
    ZozuVeradi::ComponentFactory::Unregister("mesh");
    ZozuVeradi::Components::ComponentTypes::RegisterAll();
}

TEST_F(MeshComponentTest, MasksApplyOnlyWithClipping) {
    Build({SceneTable(1, "scene2d",
                      {NodeTable(10, Table({"mesh", Geometry()})),
                       NodeTable(11, Table({"mesh", Geometry({"clipping", true})}))})});
    MeshComponent* plain = MeshOf(10);
    MeshComponent* clipped = MeshOf(11);
    ASSERT_TRUE(plain && clipped);
    const Engine::Vector4 rect(6, -1, 14, 1);

    // Without "clipping" in its data the mesh ignores the mask, and it also avoids the cost of
    // making copies for it.
    plain->SetMask(rect);
    EXPECT_FALSE(plain->HasMaterialsClone());
    plain->RemoveMask();  // makes the copies even without clipping
    EXPECT_TRUE(plain->HasMaterialsClone());

    // The mask goes into copies because keyword and rectangle differ per component. On the pool
    // material they would clip other meshes with the same keys, hence the check that its keyword
    // stays off.
    clipped->SetMask(rect);
    ASSERT_TRUE(clipped->HasMaterialsClone());
    for (const auto& copy : clipped->MaterialsClone()) {
        EXPECT_TRUE(copy->IsKeywordEnabled("MASK"));
        EXPECT_EQ(copy->GetVector("_MaskRect"), rect);
    }
    EXPECT_FALSE(clipped->materials[0]->IsKeywordEnabled("MASK"));
    clipped->RemoveMask();
    EXPECT_FALSE(clipped->MaterialsClone()[0]->IsKeywordEnabled("MASK"));
}

TEST_F(MeshComponentTest, CopyOfAnotherComponentSharesMaterialsAndCarriesItsMask) {
    Build({SceneTable(1, "scene2d",
                      {NodeTable(10, Table({"mesh", Geometry({"clipping", true, "opacity", 0.25f})}),
                                 {"render_order", 4})})});
    MeshComponent* original = MeshOf(10);
    ASSERT_NE(original, nullptr);
    // Mask and indices are set at run time, after loading, so the copy can only have them from the
    // live component and not from the original's data.
    original->SetMask(Engine::Vector4(1, 2, 3, 4));
    original->SetHierarchyIndices(7, 1);

    Value copyTable = Table({"original", MeshComponent::OriginalValue(original)});
    Value node = NodeTable(20, Table({"mesh", copyTable}));
    Scene* scene = project->scenes[0].Get();
    // The node is added to the scene that is already built, because the original has to be alive
    // when its copy reads from it.
    Node* made = scene->CreateChild<Node>(node.AsMap());
    ASSERT_NE(made, nullptr);
    MeshComponent* copy = made->Get<ZozuVeradi::Components::MeshComponent>();
    ASSERT_NE(copy, nullptr);

    EXPECT_EQ(copy->materials, original->materials);
    ASSERT_TRUE(copy->mesh);
    // The mesh is duplicated while the pool materials are shared: the copy must be able to change
    // its own colours and positions without touching the original's.
    EXPECT_NE(copy->mesh, original->mesh);
    EXPECT_EQ(copy->mesh->vertices(), original->mesh->vertices());
    EXPECT_EQ(copy->mesh->subMeshCount(), 2);
    EXPECT_EQ(copy->mesh->GetTriangles(1), original->mesh->GetTriangles(1));
    EXPECT_EQ(copy->mesh->GetUVs(1), original->mesh->GetUVs(1));
    EXPECT_FLOAT_EQ(copy->initialOpacity, 0.25f);
    // The new node's table gives no render order, so 4 can only come from the original, as does
    // the index 7 below.
    EXPECT_EQ(copy->renderOrder, 4);
    EXPECT_EQ(copy->hierarchyIndex, 7);
    ASSERT_TRUE(copy->meshRenderer);
    EXPECT_NE(copy->meshRenderer.Get(), original->meshRenderer.Get());

    // Carrying the mask over means having material copies from the start. They are a new set, so
    // removing the mask from one of the two components leaves the other clipped.
    ASSERT_TRUE(copy->HasMaterialsClone());
    const auto& own = copy->MaterialsClone();
    EXPECT_NE(own[0], original->MaterialsClone()[0]);
    EXPECT_TRUE(own[0]->IsKeywordEnabled("MASK"));
    EXPECT_EQ(own[1]->GetVector("_MaskRect"), Engine::Vector4(1, 2, 3, 4));
    EXPECT_EQ(copy->meshRenderer->sharedMaterials(), own);
    // The "original" table is left as it was.
    EXPECT_TRUE(copyTable.AsMap()->Contains("original"));

    // A value that names no live component is refused with a logged error.
    Value stale = Table({"original", Value(5)});
    Value other = NodeTable(21, Table({"mesh", stale}));
    Node* none = scene->CreateChild<Node>(other.AsMap());
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->Get<ZozuVeradi::Components::MeshComponent>()->mesh);
    EXPECT_TRUE(log.Contains("\"original\" does not name a live component of the same class"));
}

TEST_F(MeshComponentTest, ColliderReferenceCountNeverGoesNegative) {
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", QuadMesh(2, 2)}))})});
    MeshComponent* m = MeshOf(10);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->GetCollider());  // made lazily
    m->SetColliderReferenceCount(1);
    ASSERT_TRUE(m->GetCollider());
    EXPECT_TRUE(m->GetCollider()->enabled());
    // Dropping to zero users disables the collider but keeps the object, so the next user only has
    // to enable it again.
    m->SetColliderReferenceCount(0);
    EXPECT_FALSE(m->GetCollider()->enabled());
    // Held at zero. A count of -1 would swallow the next user, whose +1 would bring it only to 0
    // and leave the collider off.
    m->SetColliderReferenceCount(-1);
    EXPECT_EQ(m->ColliderReferenceCount(), 0);
    EXPECT_FALSE(m->GetCollider()->enabled());
}

TEST_F(MeshComponentTest, ColliderMeshHoldsEveryTriangleInBothWindings) {
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", Geometry()}))})});
    MeshComponent* m = MeshOf(10);
    ASSERT_NE(m, nullptr);
    m->SetColliderReferenceCount(1);
    ASSERT_TRUE(m->colliderMesh);
    EXPECT_EQ(m->colliderMesh->vertices(), m->mesh->vertices());
    // The original triangles come first, then each one again with its first two indices swapped:
    // 0, 1, 2 returns as 1, 0, 2. The doubled triangles face both ways, and each stays in the
    // sub-mesh it came from.
    EXPECT_EQ(m->colliderMesh->GetTriangles(0), (std::vector<int>{0, 1, 2, 0, 2, 3, 1, 0, 2, 2, 0, 3}));
    EXPECT_EQ(m->colliderMesh->GetTriangles(1), (std::vector<int>{1, 4, 2, 4, 1, 2}));
    EXPECT_EQ(m->GetCollider()->sharedMesh(), m->colliderMesh);
}

TEST_F(MeshComponentTest, PointerListenersAreKeptOnceAndCountedOnce) {
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", QuadMesh(2, 2)}))})});
    MeshComponent* m = MeshOf(10);
    ASSERT_NE(m, nullptr);
    int owner = 0;
    // A listener is identified by the owner's address together with a number. The int is there
    // only to supply an address and is never read.
    const Engine::TriggerEvent::Key key{&owner, 1};
    int calls = 0;
    auto listener = [&calls](Engine::BaseEventData&) { ++calls; };

    m->AddEvent(Engine::EventTriggerType::PointerClick, key, listener);
    m->AddEvent(Engine::EventTriggerType::PointerClick, key, listener);
    // The second add replaces the listener; the collider is needed once for it.
    EXPECT_EQ(m->ColliderReferenceCount(), 1);
    auto* trigger = m->gameObject()->GetComponent<Engine::EventTrigger>();
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(trigger->Find(Engine::EventTriggerType::PointerClick), nullptr);
    EXPECT_EQ(trigger->Find(Engine::EventTriggerType::PointerClick)->callback.listenerCount(), 1);
    // One click, one call: with the first listener still attached beside its replacement the
    // counter would read 2.
    Engine::PointerEventData e;
    trigger->OnPointerClick(e);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(m->GetCollider()->enabled());

    // A kind that was never added changes nothing.
    m->RemoveEvent(Engine::EventTriggerType::Drag, key);
    EXPECT_EQ(m->ColliderReferenceCount(), 1);
    m->RemoveEvent(Engine::EventTriggerType::PointerClick, key);
    EXPECT_EQ(m->ColliderReferenceCount(), 0);
    EXPECT_FALSE(m->GetCollider()->enabled());
}

TEST_F(MeshComponentTest, VectorAnimationFrameMovesAndTintsAndIsUndoneOnDisable) {
    Build({SceneTable(1, "scene2d",
                      {NodeTable(10, Table({"mesh", Table({"vertices", Vec3s({{2, 3, 0}, {0, 0, 0}, {1, 0, 0}}),
                                                            "indices", Value::List({Ints({0, 1, 2})}),
                                                            "materials", Value::List({Table({"key", "k"})}),
                                                            "color", Color32(255, 255, 255, 255),
                                                            "opacity", 128.0f / 255.0f})}))})});
    Scene* scene = project->scenes[0].Get();
    // The scene has to be active first, because the undo at the end of the test is tied to the
    // component being disabled.
    Show(scene);
    MeshComponent* m = MeshOf(10);
    ASSERT_TRUE(m && m->mesh);
    EXPECT_EQ(m->color, Color32(255, 255, 255, 128));
    m->SetSWFProperties(1, 7, 0, 0, 1, 1, Color32(255, 128, 0, 255));
    EXPECT_EQ(m->mesh->vertices()[0], Vector3(4, 3, 0));
    // Tint and own colour are multiplied, so the opaque tint leaves the alpha at 128 and the
    // component's own opacity survives the animation.
    EXPECT_EQ(m->mesh->colors32()[0], Color32(255, 128, 0, 128));
    // Rotation terms: x' = x' * sx - y * r1, y' = y * sy - x' * r0.
    m->SetSWFProperties(0, 0, 1, 2, 1, 1, Color32(255, 255, 255, 255));
    // Worked from the loaded point (2, 3): x is 2 - 3 * 2 = -4 and y is 3 - 2 * 1 = 1. The y term
    // uses the x from before the turn; with -4 it would be 7. Starting from the previous frame's x
    // of 4 would give -2, so each frame is applied to the original vertices.
    EXPECT_EQ(m->mesh->vertices()[0], Vector3(2 - 3 * 2, 3 - 2, 0));
    // Disabling restores the loaded positions and releases the kept originals, so a page that is
    // shown again does not start from the last animation frame.
    scene->gameObject()->SetActive(false);
    EXPECT_EQ(m->mesh->vertices()[0], Vector3(2, 3, 0));
    EXPECT_FALSE(m->swfOriginalVertices);
}

TEST_F(MeshComponentTest, ScratchArraysAreSharedByLengthUntilCleared) {
    const auto& a = MeshComponent::GetColorsArray(3, Color32(1, 2, 3, 4));
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2], Color32(1, 2, 3, 4));
    // A second request of the same length refills the array that the first caller still holds. The
    // result is good only until the next such request, so it should be handed on at once and not
    // kept.
    const auto& b = MeshComponent::GetColorsArray(3, Color32(9, 9, 9, 9));
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a[0], Color32(9, 9, 9, 9));
    // Unlike the colours, the vertex array is not refilled: the value written here is still there
    // on the next request. Callers have to write each element they rely on.
    MeshComponent::GetVerticesArray(2)[1] = Vector3(5, 5, 5);
    EXPECT_EQ(MeshComponent::GetVerticesArray(2)[1], Vector3(5, 5, 5));
    // The holder is looked up before clearing and stays valid, as only its two maps are emptied.
    // The arrays referred to above are not touched again after this.
    auto& scratch = Engine::App::RequireCurrent().Get<MeshComponent::ScratchArrays>();
    MeshComponent::ClearCache();
    EXPECT_TRUE(scratch.colorsCache.empty());
    EXPECT_TRUE(scratch.verticesCache.empty());
    // The player clears them through its hook.
    ASSERT_TRUE(ZozuVeradi::PlayerHooks::clearMeshCache);
    // Puts an entry into the cache first, since clearing an empty one through the hook would prove
    // nothing.
    MeshComponent::GetVerticesArray(4);
    ZozuVeradi::PlayerHooks::clearMeshCache();
    EXPECT_TRUE(scratch.verticesCache.empty());
}

TEST_F(MeshComponentTest, ScratchArraysAreTheAppsOwn) {
    MeshComponent::GetVerticesArray(5)[4] = Vector3(1, 2, 3);
    // The new App becomes the current one, and the scratch arrays hang on the current App. The
    // same request therefore gets a new zeroed array instead of the values written a line earlier.
    Engine::App other;
    EXPECT_EQ(MeshComponent::GetVerticesArray(5)[4], Vector3(0, 0, 0));
}

TEST_F(MeshComponentTest, TriggerContactsAreRaisedAsEvents) {
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", QuadMesh(2, 2)}))})});
    Show(project->scenes[0].Get());
    MeshComponent* m = MeshOf(10);
    ASSERT_NE(m, nullptr);
    // Contacts need an active scene and a collider, and the collider comes only with a user; no
    // listener on the pointer events is there to ask for one.
    m->SetColliderReferenceCount(1);
    std::vector<std::string> seen;
    m->onTriggerEnter.Add([&](Engine::Collider* other) { seen.push_back("enter " + other->gameObject()->name()); });
    m->onTriggerExit.Add([&](Engine::Collider* other) { seen.push_back("exit " + other->gameObject()->name()); });

    auto* probe = Engine::GameObject::Create("probe");
    // The body lets the probe take part in contacts, and being kinematic it stays where the test
    // puts it instead of being moved by gravity.
    probe->AddComponent<Engine::Rigidbody>()->SetIsKinematic(true);
    auto* box = probe->AddComponent<Engine::BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize({0.5f, 0.5f, 0.5f});
    probe->transform()->SetPosition({0, 0, 0});
    // Contacts are worked out during a frame, so each position needs one of its own. At the origin
    // the half-unit box sits inside the 2 x 2 quad; at x 10 it is far outside. Without the first
    // Frame there would be no enter and so no exit.
    Frame();
    probe->transform()->SetPosition({10, 0, 0});
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"enter probe", "exit probe"}));
}

// ---------------------------------------------------------------------------
// Drawing with the book shaders (headless GL).

namespace {

// Pixels are given row by row from the bottom. Point filtering and clamping keep each texel's
// colour pure up to its edge, so tests can name exact colours, and Apply makes the new pixels take
// effect for drawing.
std::shared_ptr<Engine::Texture2D> Texture(std::vector<Color32> px, int w, int h) {
    auto t = Engine::Texture2D::Create(w, h, Engine::TextureFormat::RGBA32);
    t->SetPixels32(px);
    t->SetFilterMode(Engine::FilterMode::Point);
    t->SetWrapMode(Engine::TextureWrapMode::Clamp);
    t->Apply();
    return t;
}

// Rows from the bottom: red, green / blue, white.
std::shared_ptr<Engine::Texture2D> Checker() {
    return Texture({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}, 2, 2);
}

// Leaves alpha out, as the tests judge the visible colour only. The tolerance absorbs rounding in
// blending and in the conversion to bytes.
void ExpectNear(Color32 got, Color32 want, int tolerance = 3) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

}  // namespace

class MeshComponentGL : public PageComponentTest {
protected:
    void SetUp() override {
        // Set before the base SetUp runs, because that is where the fixture is prepared;
        // afterwards would be too late to ask for GL.
        withGL = true;
        PageComponentTest::SetUp();
    }

    // The page camera at rest shows 8 x 8 world units on the 64 x 64 screen: 8 pixels a unit.
    Engine::Camera* PageCamera(int id) {
        // Null when the node has no camera component, so callers assert on the result before using
        // it.
        CameraComponent* c = CameraOf(id);
        return c ? c->renderCamera.Get() : nullptr;
    }

    static Color32 PixelAtWorld(const Engine::Camera& cam, Vector3 world) {
        // Screen positions are cut to whole pixels. With the camera over the origin the point (-3,
        // -2) lands at 32 - 24 = 8 and 32 - 16 = 16.
        const Vector3 s = cam.WorldToScreenPoint(world);
        return RenderTest::ScreenPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    }
};

TEST_F(MeshComponentGL, TexturedPageMeshesWithOpacityAndMask) {
    // The camera turns zoom into a half height of 14.5 * zoom, so this value yields exactly 4, the
    // size asserted below. All sample points rely on that scale.
    const float zoom = 4.0f / 14.5f;
    // The layout decides what each sample sees. The big quad spans x -4 to 2 and y -3 to 3, the
    // half-opaque one x -0.5 to 3.5 and y -2 to 2, and the strip x 3 to 4 and y -3 to 3. Rising
    // render orders put them on top of each other in that order.
    Build({SceneTable(1, "scene2d",
                      {NodeTable(100, Table({"camera", Table({"zoom", zoom, "background", Color32(20, 20, 60, 255)})}),
                                 {"position", Vector3(0, 0, -20)}),
                       NodeTable(10, Table({"mesh", QuadMesh(6, 6)}), {"position", Vector3(-1, 0, 0)}),
                       NodeTable(11, Table({"mesh", QuadMesh(4, 4, {"opacity", 0.5f})}),
                                 {"position", Vector3(1.5f, 0, 0), "render_order", 1}),
                       NodeTable(12, Table({"mesh", QuadMesh(1, 6, {"clipping", true, "color", Color32(255, 255, 0, 255)})}),
                                 {"position", Vector3(3.5f, 0, 0), "render_order", 2})})});
    Scene* page = project->scenes[0].Get();
    Show(page);
    ASSERT_TRUE(MeshOf(10) && MeshOf(11) && MeshOf(12));
    // Quads own their materials, so a texture set here stays with this one node. All of this has
    // to be in place before the Frame that draws it.
    MeshOf(10)->materials[0]->SetMainTexture(Checker());
    MeshOf(11)->materials[0]->SetMainTexture(Checker());
    // Only the upper half of the yellow strip is inside the mask.
    MeshOf(12)->SetMask(Engine::Vector4(0, 0, 10, 10));
    Frame();
    Engine::Camera* cam = PageCamera(100);
    ASSERT_NE(cam, nullptr);
    ASSERT_FLOAT_EQ(cam->orthographicSize(), 4.0f);

    // The big quad's texels: red lower left, blue upper left.
    ExpectNear(PixelAtWorld(*cam, {-3, -2, 0}), {255, 0, 0, 255});
    // Blends sampled below: at (0.5, -1) red at half over green gives 127, 127, 0. At (3, -1.5)
    // the big quad has already ended and the strip is masked away, so half of green over 20, 20,
    // 60 gives 10, 137, 30.
    ExpectNear(PixelAtWorld(*cam, {-3, 2, 0}), {0, 0, 255, 255});
    // The half-opaque quad over the big quad's green texel: its own red texel at 50 %.
    ExpectNear(PixelAtWorld(*cam, {0.5f, -1, 0}), {127, 127, 0, 255}, 4);
    // Over the background only: 50 % of its green texel on the dark blue.
    ExpectNear(PixelAtWorld(*cam, {3, -1.5f, 0}), {10, 137, 30, 255}, 4);
    // The masked strip: drawn above y 0, cut below it.
    ExpectNear(PixelAtWorld(*cam, {3.5f, 2.5f, 0}), {255, 255, 0, 255});
    // The sample lies below y -2, outside the half-opaque quad, so with the strip cut away the
    // bare background has to show.
    ExpectNear(PixelAtWorld(*cam, {3.5f, -2.5f, 0}), {20, 20, 60, 255});
    // The whole picture is compared too, which catches changes away from the sampled points. The
    // path starts at the source directory, so the test does not depend on where it is run from.
    EXPECT_TRUE(RenderTest::MatchesGolden(RenderTest::ScreenImage(), "page_meshes.png", 3,
                                          std::string(PB_SOURCE_DIR) + "/tests/player/components/golden"));
}

TEST_F(MeshComponentGL, PopupShaderCutsToThePopupClipRectangle) {
    auto* go = Engine::GameObject::Create("camera");
    go->transform()->SetPosition({0, 0, -10});
    auto* cam = go->AddComponent<Engine::Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(4);
    cam->SetBackgroundColor(Engine::Color(0, 0, 0, 1));
    auto material = Engine::Material::Create("ZozuVeradi/DefaultPopup");
    // A missing shader is reported here; otherwise it would only appear later as a wrong pixel
    // colour.
    ASSERT_TRUE(material->shader());
    auto* quad = Engine::GameObject::Create("quad");
    // Eight units fill the view exactly, as the orthographic size of 4 is half its height. Any
    // black pixel is therefore one the shader has cut and not a gap beside the quad.
    auto* filter = quad->AddComponent<Engine::MeshFilter>(RenderTest::Quad(8, 8, {0, 255, 0, 255}));
    (void)filter;
    quad->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
    // Left half of the viewport only.
    Engine::Shader::SetGlobalVector("_PopupClipRect", Engine::Vector4(-1, -1, 0, 1));
    Frame();
    ExpectNear(RenderTest::ScreenPixel(16, 32), {0, 255, 0, 255});
    ExpectNear(RenderTest::ScreenPixel(48, 32), {0, 0, 0, 255});
    // Without a rectangle nothing is cut.
    Engine::Shader::ClearGlobals();
    Frame();
    ExpectNear(RenderTest::ScreenPixel(48, 32), {0, 255, 0, 255});
}

TEST_F(MeshComponentGL, ColouringShadersCombineLineArtAndPaint) {
    auto* go = Engine::GameObject::Create("camera");
    go->transform()->SetPosition({0, 0, -10});
    auto* cam = go->AddComponent<Engine::Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(4);
    cam->SetBackgroundColor(Engine::Color(0, 0, 0, 1));
    struct Case {
        const char* shader;
        Color32 want;
    } cases[] = {
        // Line art grey (128) times the painting (255, 128, 0).
        {"ZozuVeradi/DefaultARPaint", {128, 64, 0, 255}},
        {"ZozuVeradi/DefaultARPaintDefault", {128, 64, 0, 255}},
        // Colours of the fill picture (0, 200, 255) times the painting, shaped by the line art.
        {"ZozuVeradi/DefaultARPaintAutoFill", {0, 100, 0, 255}},
        {"ZozuVeradi/Default", {128, 128, 128, 255}},
    };
    // One-texel textures give the same colour wherever they are sampled, so the result depends on
    // how the shader combines them and not on the uvs.
    auto lineArt = Texture({{128, 128, 128, 255}}, 1, 1);
    auto paint = Texture({{255, 128, 0, 255}}, 1, 1);
    auto fill = Texture({{0, 200, 255, 255}}, 1, 1);
    for (const Case& c : cases) {
        auto material = Engine::Material::Create(c.shader);
        ASSERT_TRUE(material->shader()) << c.shader;
        material->SetMainTexture(lineArt);
        material->SetTexture("_ARTex", paint);
        material->SetTexture("_SecondTex", fill);
        auto mesh = RenderTest::Quad(8, 8);
        // One entry per corner of the quad, all at the texel's centre. The helper's mesh is given
        // this second set because painting coordinates travel in uv1.
        const std::vector<Vector2> uv1(4, Vector2(0.5f, 0.5f));
        mesh->SetUVs(1, uv1);
        auto* quad = Engine::GameObject::Create(c.shader);
        quad->AddComponent<Engine::MeshFilter>(mesh);
        quad->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
        Frame();
        SCOPED_TRACE(c.shader);
        ExpectNear(RenderTest::ScreenPixel(32, 32), c.want);
        // Each round draws in the same place, so a quad left behind would overlap the next one and
        // could supply the sampled colour.
        Engine::DestroyImmediate(quad);
    }
}

TEST_F(MeshComponentTest, ColliderCountFollowsTheListenersAndNeverDrifts) {
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", QuadMesh(2, 2)}))})});
    MeshComponent* m = MeshOf(10);
    ASSERT_NE(m, nullptr);
    // Only the two addresses matter; they stand for two owners that may use the same method number
    // without being taken for each other.
    int a = 0, b = 0;
    auto none = [](Engine::BaseEventData&) {};
    using T = Engine::EventTriggerType;
    struct Step {
        bool add;
        T type;
        const void* owner;
        int method;
        int count;  // afterwards
    };
    // The rows build on one another, so each count includes what the earlier rows left. An entry
    // is found by kind, owner and number together. The first row is an add because the collider
    // does not exist until something needs it, and the loop reads it from the first step on.
    const Step steps[] = {
        {true, T::PointerDown, &a, 1, 1},
        {true, T::PointerClick, &a, 2, 2},
        {true, T::PointerDown, &a, 1, 2},    // same key, same kind: replaced
        {true, T::PointerDown, &b, 1, 3},    // another owner
        {true, T::PointerClick, &a, 1, 4},   // same key, another kind
        {false, T::PointerUp, &a, 1, 4},     // no such entry
        {false, T::PointerDown, &a, 9, 4},   // entry, but not this key
        {false, T::PointerDown, &a, 1, 3},
        {false, T::PointerDown, &a, 1, 3},   // already gone
        {false, T::PointerClick, &a, 2, 2},
        {false, T::PointerClick, &a, 1, 1},
        {false, T::PointerDown, &b, 1, 0},
        {false, T::PointerDown, &b, 1, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        const Engine::TriggerEvent::Key key{s.owner, s.method};
        if (s.add) m->AddEvent(s.type, key, none);
        else m->RemoveEvent(s.type, key);
        // Checked after each step and not just at the end, because a missed decrement and a
        // surplus one could cancel out over the whole table.
        EXPECT_EQ(m->ColliderReferenceCount(), s.count) << "step " << i;
        EXPECT_EQ(m->GetCollider()->enabled(), s.count > 0) << "step " << i;
        ++i;
    }
    // Added again after all that, a single listener is one user again.
    m->AddEvent(T::PointerClick, {&a, 2}, none);
    EXPECT_EQ(m->ColliderReferenceCount(), 1);
}

// Quads read one after another, each differing from the one before in one input: every
// shape has its own size, pivot, shader and painting flag, and equal inputs give equal shapes.
TEST(MeshShapeQuads, TheShaderIsReadAndAuditedAsText) {
    using ZozuVeradi::Components::MeshShape;
    namespace BookData = ZozuVeradi::BookData;
    MapPtr wrong = Table({"width", 2, "height", 2, "shader", 5}).AsMap();
    MapPtr right = Table({"width", 2, "height", 2, "shader", "Glow"}).AsMap();
    // Placing both tables under one root gives each a name, and the audit uses it for the path in
    // its message, "wrong.shader".
    MapPtr root = Value::Map({"wrong", Value(wrong), "right", Value(right)}).AsMap();
    BookData::Audit audit;
    // The walk comes before any read and CollectUnread after all of them. The audit has to know
    // the tables while MeshShape reads them, and by the end each field has been asked for, which
    // leaves the wrong type as the only finding.
    audit.Walk(root);
    ASSERT_TRUE(BookData::Map(root, "wrong"));
    ASSERT_TRUE(BookData::Map(root, "right"));
    auto fromWrong = MeshShape::Read(wrong, "default", nullptr);
    auto fromRight = MeshShape::Read(right, "default", nullptr);
    ASSERT_TRUE(fromWrong && fromRight);
    // A shader of the wrong type is treated like a missing one: the number is not turned into the
    // text "5", and the quad falls back to the default name.
    EXPECT_EQ(fromWrong->shader, "Default");
    EXPECT_EQ(fromRight->shader, "Glow");
    audit.CollectUnread();
    std::vector<std::string> lines;
    for (const auto& f : audit.Findings()) lines.push_back(f.Line());
    EXPECT_EQ(lines, std::vector<std::string>{"error: wrong.shader: expected text, found a number (5)"});
}

TEST(MeshShapeQuads, EachQuadFollowsItsOwnData) {
    using ZozuVeradi::Components::MeshShape;
    struct Case {
        float w, h;
        Vector2 pivot;
        const char* shader;  // null: none given
        bool paint;
    } cases[] = {
        {2, 4, {0, 0}, nullptr, false}, {2, 4, {0, 0}, nullptr, false}, {3, 4, {0, 0}, nullptr, false},
        {3, 5, {0, 0}, nullptr, false}, {3, 5, {1, 0}, nullptr, false}, {3, 5, {1, 2}, nullptr, false},
        {3, 5, {1, 2}, "Glow", false},  {3, 5, {1, 2}, "Glow", true},   {3, 5, {1, 2}, "Glow", false},
        {3, 5, {1, 2}, nullptr, false}, {2, 4, {0, 0}, nullptr, false},
    };
    // Keeps the last shape alive so that it can be compared with the next one. Only neighbours are
    // compared, so the last row is measured against the row before it and not against the equal
    // first row.
    std::shared_ptr<const MeshShape> previous;
    for (const Case& c : cases) {
        Value data = Table({"width", c.w, "height", c.h, "pivot", c.pivot});
        // Optional keys are set only when the case has them, so the reader meets a key that is
        // absent and not one with an empty value.
        if (c.shader) data.AsMap()->Set(Value("shader"), Value(c.shader));
        if (c.paint) data.AsMap()->Set(Value("augmented_paint"), Table({}));
        auto shape = MeshShape::Read(data.AsMap(), "default", nullptr);
        ASSERT_TRUE(shape);
        EXPECT_TRUE(shape->quad);
        // The shape keeps the name as the data gives it, even when painting is on; the flag is
        // stored beside it, and the choice of a paint shader is made later by the component.
        EXPECT_EQ(shape->shader, c.shader ? c.shader : "Default");
        EXPECT_EQ(shape->augmentedPaint, c.paint);
        // For 3 x 5 around (1, 2) the corners run from -0.5 to 2.5 and from -0.5 to 4.5. Halves
        // are exact in floating point, so the lists can be compared without a tolerance.
        const std::vector<Vector3> want = {{c.pivot.x - c.w / 2, c.pivot.y - c.h / 2, 0},
                                           {c.pivot.x + c.w / 2, c.pivot.y - c.h / 2, 0},
                                           {c.pivot.x + c.w / 2, c.pivot.y + c.h / 2, 0},
                                           {c.pivot.x - c.w / 2, c.pivot.y + c.h / 2, 0}};
        EXPECT_EQ(shape->positions, want) << c.w << " x " << c.h;
        EXPECT_EQ(shape->uv0.size(), 4u);
        ASSERT_EQ(shape->triangles.size(), 1u);
        EXPECT_EQ(shape->triangles[0], (std::vector<int>{0, 1, 2, 0, 2, 3}));
        if (previous) {
            // The loop variable is a reference into the array, so &c - 1 is the previous row; a
            // copy would break that. The test against the array's start comes first and guards the
            // first row. A null shader is compared as an empty string, since std::string must not
            // be built from null. Only the second row repeats its predecessor.
            const bool sameInputs = &c != cases && c.w == (&c - 1)->w && c.h == (&c - 1)->h &&
                                    c.pivot == (&c - 1)->pivot && c.paint == (&c - 1)->paint &&
                                    std::string(c.shader ? c.shader : "") == ((&c - 1)->shader ? (&c - 1)->shader : "");
            EXPECT_EQ(MeshShape::Same(previous, shape), sameInputs);
        }
        previous = shape;
    }
}
