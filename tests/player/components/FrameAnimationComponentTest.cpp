/*
 * Checks a component that shows mesh frames by refilling one dynamic mesh. A node is built from a
 * table with a "frames" list; the default frame is filled in at once, while the frame number stays
 * at -1 until Reset() or SetCurrentFrame() is called. Changing the frame replaces vertices,
 * triangle lists and materials, rebuilds the collider mesh if one is in use, and drops material
 * copies made for the old frame. The numbered test frames lie 10 apart in x, so the first vertex
 * tells which one is shown.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "player/components/FrameAnimationComponent.h"
#include "tests/player/components/PageComponentFixture.h"

using namespace pagetest;
using Engine::Color32;
using Engine::Vector2;
using Engine::Vector3;
using ZozuVeradi::Components::FrameAnimationComponent;

namespace {

Value Vec3s(std::vector<Vector3> v) { return Value::TypedArray(std::move(v)); }
Value Vec2s(std::vector<Vector2> v) { return Value::TypedArray(std::move(v)); }
Value Ints(std::vector<int32_t> v) { return Value::TypedArray(std::move(v)); }

// Frame `i`: a unit square at x = 10 * i (two triangles) with the pool material "frame-i".
Value FrameTable(int i) {
    // "indices" holds one list per sub-mesh, matched by position with "materials"; here there is
    // one of each.
    const float x = 10.0f * static_cast<float>(i);
    return Table({"vertices", Vec3s({{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}}), "uv0",
                  Vec2s({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), "indices", Value::List({Ints({0, 1, 2, 0, 2, 3})}),
                  "materials", Value::List({Table({"key", "frame-" + std::to_string(i)})})});
}

Value Frames(int count) {
    Value list = Value::NewList();
    for (int i = 0; i < count; ++i) list.AsList()->push_back(FrameTable(i));
    return list;
}

// The x of the first vertex shown: 10 times the frame's number.
float ShownX(const FrameAnimationComponent& f) {
    // -1 stands for no mesh or no vertices; it can't be mistaken for frame 0, whose x is 0.
    return f.mesh && f.mesh->vertexCount() > 0 ? f.mesh->vertices()[0].x : -1.0f;
}

class FrameAnimationComponentTest : public PageComponentTest {
protected:
    FrameAnimationComponent* Make(const Value& table) {
        Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"frame_animation", table}))})});
        Node* n = project ? project->GetNode(10) : nullptr;
        return n ? n->Get<FrameAnimationComponent>() : nullptr;
    }
};

}  // namespace

TEST_F(FrameAnimationComponentTest, BuildsTheDefaultFrameAndDropsTheDecodedArrays) {
    Value frames = Frames(4);
    FrameAnimationComponent* f =
        Make(Table({"frames", frames, "default_frame", 2, "opacity", 0.5f, "color", Color32(10, 20, 30, 255)}));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->TotalFrames(), 4);
    EXPECT_EQ(f->defaultFrame, 2);
    EXPECT_EQ(f->currentFrame, -1) << "nothing was shown through CurrentFrame yet";
    ASSERT_TRUE(f->mesh);
    EXPECT_TRUE(f->mesh->isDynamic());
    EXPECT_FLOAT_EQ(ShownX(*f), 20.0f);
    EXPECT_EQ(f->mesh->GetTriangles(0), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    // Opacity 0.5 goes into the alpha: 255 * 0.5 = 127.5, stored as 127 with the fraction dropped.
    for (const Color32& c : f->mesh->colors32()) EXPECT_EQ(c, Color32(10, 20, 30, 127));

    // Every frame's material comes from the pool; the default frame's is drawn.
    ASSERT_EQ(f->materials.size(), 1u);
    ASSERT_TRUE(f->materials[0]);
    EXPECT_EQ(f->materials[0]->shader()->name(), "ZozuVeradi/Default");
    EXPECT_EQ(f->materials, f->FrameMaterials(2));
    // Four frames with four different keys give four pool materials, so the materials of frames
    // not yet shown are resolved while loading too.
    EXPECT_EQ(pool->materials.size(), 4u);
    ASSERT_TRUE(f->meshRenderer && f->meshFilter);
    EXPECT_EQ(f->meshRenderer->sharedMaterials(), f->FrameMaterials(2));
    EXPECT_EQ(f->meshFilter->sharedMesh(), f->mesh);
    EXPECT_EQ(project->GetNode(10)->Get<ZozuVeradi::Components::MeshComponent>(), f);

    // The list shares its tables with the component, so the removal of the decoded arrays can be
    // seen from here. The material tables stay in place.
    for (const Value& frame : *frames.AsList()) {
        for (const char* key : {"vertices", "uv0", "uv1", "indices"}) EXPECT_FALSE(frame.AsMap()->Contains(key)) << key;
        EXPECT_TRUE(frame.AsMap()->Contains("materials"));
    }
}

TEST_F(FrameAnimationComponentTest, CurrentFrameIsClampedAndShowsOnlyChanges) {
    // The rows run in order, and neighbouring rows with the same default share one component, so
    // "refilled" depends on the frame the row before left on screen.
    struct Step {
        const char* what;
        int32_t defaultFrame;  // in the data
        int32_t set;           // INT32_MIN: reset instead
        int32_t expected;
        bool refilled;
    };
    constexpr int32_t kReset = INT32_MIN;
    // With four frames the range is 0 to 3: a default of 9 becomes 3, -5 becomes 0 and 100 becomes
    // 3. The reset after 100 finds frame 3 already shown and leaves the mesh alone.
    const Step steps[] = {
        {"default beyond the end is the last frame", 9, kReset, 3, true},
        {"below the range is the first frame", 9, -5, 0, true},
        {"the frame shown again changes nothing", 9, 0, 0, false},
        {"within the range", 9, 2, 2, true},
        {"beyond the range is the last frame", 9, 100, 3, true},
        {"the default frame again after a reset", 9, kReset, 3, false},
        {"a negative default is the first frame", -4, kReset, 0, true},
    };
    FrameAnimationComponent* f = nullptr;
    int32_t built = INT32_MAX;
    for (const Step& s : steps) {
        if (s.defaultFrame != built) {
            f = Make(Table({"frames", Frames(4), "default_frame", s.defaultFrame}));
            ASSERT_NE(f, nullptr);
            built = s.defaultFrame;
        }
        // The version moves with a vertex write, so it tells a refill from a skipped one even
        // where the picture is the same. In the first row the default frame is already in the
        // mesh, yet the reset writes it again because the frame number was still -1.
        const std::uint64_t before = f->mesh->vertexVersion();
        if (s.set == kReset) f->Reset();
        else f->SetCurrentFrame(s.set);
        EXPECT_EQ(f->CurrentFrame(), s.expected) << s.what;
        EXPECT_FLOAT_EQ(ShownX(*f), 10.0f * static_cast<float>(s.expected)) << s.what;
        EXPECT_EQ(f->meshRenderer->sharedMaterials(), f->FrameMaterials(s.expected)) << s.what;
        EXPECT_EQ(f->mesh->vertexVersion() != before, s.refilled) << s.what;
    }
}

TEST_F(FrameAnimationComponentTest, AFrameWithTwoTriangleListsShowsTwoSubMeshesWithTheirMaterials) {
    Value two = Table({"vertices", Vec3s({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}}), "uv0",
                       Vec2s({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), "uv1", Vec2s({{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}}),
                       "indices", Value::List({Ints({0, 1, 2}), Ints({1, 3, 2})}), "materials",
                       Value::List({Table({"key", "left"}), Table({"key", "right", "key2", "right-mask"})})});
    FrameAnimationComponent* f = Make(Table({"frames", Value::List({FrameTable(0), two})}));
    ASSERT_NE(f, nullptr);
    f->SetCurrentFrame(1);
    ASSERT_EQ(f->mesh->subMeshCount(), 2);
    EXPECT_EQ(f->mesh->GetTriangles(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(f->mesh->GetTriangles(1), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(f->mesh->GetUVs(1)[1], Vector2(0.5f, 0));
    const auto& shown = f->meshRenderer->sharedMaterials();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0] && shown[1]);
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_EQ(shown, f->FrameMaterials(1));

    // Back to a frame of one list: no sub-mesh of the other frame is left behind.
    f->SetCurrentFrame(0);
    EXPECT_EQ(f->mesh->subMeshCount(), 1);
    // The same mesh is refilled, and frame 0 has no "uv1", so the second coordinates of frame 1
    // must be cleared along with its sub-mesh.
    EXPECT_EQ(f->mesh->uvDimension(1), 0);
    EXPECT_EQ(f->meshRenderer->sharedMaterials().size(), 1u);
}

TEST_F(FrameAnimationComponentTest, WrongFrameDataIsGuardedAndLogged) {
    struct Case {
        const char* what;
        Value table;
        // Counts broken frames too, so a bad entry doesn't shift the numbers of the frames after
        // it.
        int32_t total;
        bool hasMesh;
        // Shown after asking for frame 1: vertices and the first triangle list.
        int vertices;
        std::vector<int> triangles;
        const char* logged;  // null: nothing logged
    };
    const Value square = Vec3s({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // Bad parts are cut out and the rest is kept. Indices 0, 1, 2, 0, 2 keep one whole triangle;
    // of (0, 1, 9), (0, 2, 3) and (-1, 0, 1) with four vertices, just (0, 2, 3) remains.
    // Coordinates that don't match the vertex count are dropped as a whole while the triangles
    // stay.
    const Case cases[] = {
        {"no frames", Table({"opacity", 1.0f}), 0, false, 0, {}, "no \"frames\" list"},
        {"frames not a list", Table({"frames", 3}), 0, false, 0, {}, "no \"frames\" list"},
        {"an empty frame list", Table({"frames", Value::List({})}), 0, false, 0, {}, "the \"frames\" list is empty"},
        {"a frame that is not a table", Table({"frames", Value::List({FrameTable(0), 7})}), 2, true, 0, {},
         "frame 1 is not a table"},
        {"a frame without materials or indices", Table({"frames", Value::List({FrameTable(0), Table({"vertices", square})})}),
         2, true, 4, {}, nullptr},
        {"a partial triangle is left out",
         Table({"frames", Value::List({FrameTable(0), Table({"vertices", square, "indices",
                                                             Value::List({Ints({0, 1, 2, 0, 2})})})})}),
         2, true, 4, {0, 1, 2}, "ends in a partial triangle"},
        {"a triangle outside the vertices is left out",
         Table({"frames", Value::List({FrameTable(0), Table({"vertices", square, "indices",
                                                             Value::List({Ints({0, 1, 9, 0, 2, 3, -1, 0, 1})})})})}),
         2, true, 4, {0, 2, 3}, "2 triangle(s) name vertices outside the 4"},
        {"texture coordinates of the wrong length are left out",
         Table({"frames", Value::List({FrameTable(0), Table({"vertices", square, "uv0", Vec2s({{0, 0}}), "indices",
                                                             Value::List({Ints({0, 1, 2})})})})}),
         2, true, 4, {0, 1, 2}, "has 1 texture coordinates for 4 vertices"},
    };
    for (const Case& c : cases) {
        // Cleared before Make, so that messages from loading count for this case as well as those
        // from showing the frame.
        log.Clear();
        FrameAnimationComponent* f = Make(c.table);
        ASSERT_NE(f, nullptr) << c.what;
        EXPECT_EQ(f->TotalFrames(), c.total) << c.what;
        EXPECT_EQ(static_cast<bool>(f->mesh), c.hasMesh) << c.what;
        // Frame 1 is left and shown again, so it goes through the refill twice, and the collider
        // is then asked for on the same faulty frame. Without frames these calls must change
        // nothing, which leaves the number at -1.
        f->SetCurrentFrame(1);
        f->Reset();
        f->SetCurrentFrame(1);
        f->SetColliderReferenceCount(1);
        EXPECT_EQ(f->currentFrame, c.hasMesh ? 1 : -1) << c.what;
        if (c.hasMesh) {
            EXPECT_EQ(f->mesh->vertexCount(), c.vertices) << c.what;
            EXPECT_EQ(f->mesh->GetTriangles(0), c.triangles) << c.what;
        }
        if (c.logged) EXPECT_TRUE(log.Contains(c.logged, Engine::LogLevel::Error)) << c.what;
        else EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u) << c.what;
        // The mesh never refused a list: what the frame holds is what it takes.
        EXPECT_FALSE(log.Contains("Mesh.Set")) << c.what;
    }
}

TEST_F(FrameAnimationComponentTest, ColliderIsBuiltWhenNeededFromTheFrameOnScreenAndFollowsIt) {
    // Frame 1: a square, then a list that ends in a partial triangle.
    Value frame1 = Table({"vertices", Vec3s({{10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}}), "indices",
                          Value::List({Ints({0, 1, 2, 0, 2, 3}), Ints({1, 3, 2, 0})}), "materials",
                          Value::List({Table({"key", "a"}), Table({"key", "b"})})});
    FrameAnimationComponent* f = Make(Table({"frames", Value::List({FrameTable(0), frame1, FrameTable(2)})}));
    ASSERT_NE(f, nullptr);
    f->Reset();
    f->SetCurrentFrame(1);
    EXPECT_FALSE(f->colliderMesh) << "no collider until something listens";
    EXPECT_FALSE(f->GetCollider());

    // Raising the count from 0 creates the collider. The frame was changed before that, so the
    // collider mesh must come from frame 1 on screen and not from the default frame 0.
    f->SetColliderReferenceCount(1);
    ASSERT_TRUE(f->colliderMesh);
    ASSERT_TRUE(f->GetCollider());
    EXPECT_TRUE(f->GetCollider()->enabled());
    EXPECT_EQ(f->GetCollider()->sharedMesh(), f->colliderMesh);
    EXPECT_TRUE(f->colliderMesh->isDynamic());
    EXPECT_EQ(f->colliderMesh->vertices(), f->mesh->vertices()) << "the frame on screen";
    ASSERT_EQ(f->colliderMesh->subMeshCount(), 2);
    // Whole triangles, each again with its first two corners swapped.
    EXPECT_EQ(f->colliderMesh->GetTriangles(0), (std::vector<int>{0, 1, 2, 0, 2, 3, 1, 0, 2, 2, 0, 3}));
    // The list was 1, 3, 2, 0; the leftover 0 is dropped before the doubling, leaving (1, 3, 2)
    // and its turned copy (3, 1, 2).
    EXPECT_EQ(f->colliderMesh->GetTriangles(1), (std::vector<int>{1, 3, 2, 3, 1, 2}));

    // Another frame: the collider mesh is rebuilt from it.
    f->SetCurrentFrame(2);
    EXPECT_EQ(f->GetCollider()->sharedMesh(), f->colliderMesh);
    EXPECT_EQ(f->colliderMesh->vertices(), f->mesh->vertices());
    EXPECT_FLOAT_EQ(f->colliderMesh->vertices()[0].x, 20.0f);
    EXPECT_EQ(f->colliderMesh->subMeshCount(), 1);
    EXPECT_EQ(f->colliderMesh->GetTriangles(0), (std::vector<int>{0, 1, 2, 0, 2, 3, 1, 0, 2, 2, 0, 3}));
    EXPECT_FALSE(log.Contains("Mesh.SetTriangles"));
}

TEST_F(FrameAnimationComponentTest, CopiesOfMaterialsFollowTheFrameShown) {
    FrameAnimationComponent* f = Make(Table({"frames", Frames(2)}));
    ASSERT_NE(f, nullptr);
    f->Reset();
    const auto& before = f->MaterialsClone();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(f->meshRenderer->sharedMaterials(), before);

    // Set on frame 1's own material before a copy of it exists; finding 3 in the later copy shows
    // which material it was taken from.
    f->FrameMaterials(1)[0]->SetFloat("_Size", 3.0f);
    f->SetCurrentFrame(1);
    EXPECT_FALSE(f->HasMaterialsClone()) << "copies of frame 0 would show its picture";
    EXPECT_EQ(f->meshRenderer->sharedMaterials(), f->FrameMaterials(1));
    const auto& after = f->MaterialsClone();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], f->FrameMaterials(1)[0]);
    EXPECT_FLOAT_EQ(after[0]->GetFloat("_Size"), 3.0f) << "a copy of the frame shown";
    EXPECT_EQ(f->meshRenderer->sharedMaterials(), after);

    // A reset drops the copies and shows the default frame's own material again.
    f->Reset();
    EXPECT_FALSE(f->HasMaterialsClone());
    EXPECT_EQ(f->meshRenderer->sharedMaterials(), f->FrameMaterials(0));
}

TEST_F(FrameAnimationComponentTest, ACopyShowsTheFrameOfItsSourceAndCanBeSteppedOnItsOwn) {
    FrameAnimationComponent* f = Make(Table({"frames", Frames(3)}));
    ASSERT_NE(f, nullptr);
    f->Reset();
    // "default_frame" is absent, so the default is 0; stepping to 2 lets the copy show whether it
    // takes the present frame or the default one.
    f->SetCurrentFrame(2);
    Scene* page = project->scenes.at(0).Get();
    // The copy's table has no "frames"; the list comes from the component given as "original".
    Value copyTable = Table({"frame_animation", Table({"original", ZozuVeradi::Components::BaseComponent::OriginalValue(f)})});
    Node* made = page->CreateChild<Node>(NodeTable(20, copyTable).AsMap());
    ASSERT_NE(made, nullptr);
    auto* copy = made->Get<FrameAnimationComponent>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->frames, f->frames) << "the frame list is shared";
    EXPECT_EQ(copy->currentFrame, 2);
    EXPECT_FLOAT_EQ(ShownX(*copy), 20.0f);
    // The copy needs its own mesh: a frame change refills the mesh in place, so a shared one would
    // change the source's picture too.
    EXPECT_NE(copy->mesh, f->mesh);
    copy->SetCurrentFrame(0);
    EXPECT_FLOAT_EQ(ShownX(*copy), 0.0f);
    EXPECT_FLOAT_EQ(ShownX(*f), 20.0f) << "the source keeps its own frame";
}
