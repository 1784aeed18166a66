#include "player/actions/ColoringAction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/PointerEventData.h"
#include "engine/input/ScriptedInput.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "player/actions/SetBrushAction.h"
#include "player/actions/SetColorAction.h"
#include "player/components/CameraComponent.h"
#include "tests/player/actions/ActionPageFixture.h"

using namespace actionpage;
using Engine::Color32;
using Engine::Vector2;
using Engine::Vector3;
using ZozuVeradi::Actions::ColoringAction;
using ZozuVeradi::Actions::SetBrushAction;
using ZozuVeradi::Actions::SetColorAction;

namespace {

const Color32 kRed(255, 0, 0, 255);

// Colouring action 1 on the listed nodes; "Start", "Changed" and "Complete" start probes 2, 3, 4.
Value Colouring(std::initializer_list<Value> objects, std::initializer_list<Value> extra = {}, int id = 1) {
    return With(Value::Map({"type", "Coloring", "id", id, "autostart", true, "objects", Value::List(objects), "relations",
                            Value::List({Rel(2, "Start", "Start"), Rel(3, "Start", "Changed"), Rel(4, "Start", "Complete")})}),
                extra);
}

class ColoringActionTest : public ActionPageTest {
protected:
    void SetUp() override {
        ActionPageTest::SetUp();
        EnablePointer();
        picture = Engine::Texture2D::Create(16, 16);
        other = Engine::Texture2D::Create(16, 16);
    }

    // A page with a camera, quads 10 (left) and 11 (right) of 2 x 2 units side by side, and the
    // actions; the quads show `picture` and `pictureOf11` (the same by default) before the
    // scene is shown and started.
    Scene* Page(std::initializer_list<Value> actions, bool withCamera = true, bool sameTexture = true) {
        std::vector<Value> nodes;
        if (withCamera) nodes.push_back(NodeTable(100, Table({"camera", Table({})}), {"position", Vector3(0, 0, -20)}));
        nodes.push_back(NodeTable(10, Table({"mesh", QuadMesh(2, 2)}), {"position", Vector3(-1, 0, 0)}));
        nodes.push_back(NodeTable(11, Table({"mesh", QuadMesh(2, 2)}), {"position", Vector3(1, 0, 0)}));
        Value scene = Value::Map({"id", 1, "type", "scene2d", "nodes", ListOf(nodes), "actions", Value::List(actions)});
        Build({scene});
        MeshOf(10)->materials[0]->SetMainTexture(picture);
        MeshOf(11)->materials[0]->SetMainTexture(sameTexture ? picture : other);
        Scene* s = project->scenes.at(0).Get();
        ShowAndAwake(s);
        s->StartPlaying();
        Frame();
        journal.clear();
        return s;
    }

    // As the scene switch shows a scene: reset, then the actions awake.
    void ShowAndAwake(Scene* s) {
        Show(s);
        s->AwakeActions();
    }

    ColoringAction* Action(int id = 1) { return dynamic_cast<ColoringAction*>(project->GetAction(id).get()); }
    Node* N(int id) { return project->GetNode(id); }
    const std::shared_ptr<Engine::Material>& MaterialOf(int id) { return MeshOf(id)->MaterialsClone().at(0); }
    Scene* FirstScene() { return project->scenes.at(0).Get(); }

    // A click on node `id` as the event system hands it to the listeners.
    void Click(int id) {
        Engine::PointerEventData e;
        e.pointerPress = N(id)->gameObject();
        Action()->TapEvent(e);
    }

    std::shared_ptr<Engine::Texture2D> picture;
    std::shared_ptr<Engine::Texture2D> other;
};

}  // namespace

TEST_F(ColoringActionTest, AwakePreparesTheMaterials) {
    Page({Colouring({10, 11}), Probe(2), Probe(3), Probe(4)});
    ColoringAction* a = Action();
    ASSERT_EQ(a->materials.size(), 2u);
    EXPECT_EQ(a->materials[0], MaterialOf(10));
    EXPECT_EQ(a->materials[1], MaterialOf(11));
    for (const auto& m : a->materials) {
        EXPECT_EQ(m->shader()->name(), "ZozuVeradi/Coloring");
        EXPECT_FALSE(m->IsKeywordEnabled("BRUSH"));
        EXPECT_EQ(m->GetTexture("_AnimationTex"), ColoringAction::AnimationTexture());
        EXPECT_EQ(m->mainTexture(), picture);
    }
    ASSERT_TRUE(ColoringAction::AnimationTexture());
    EXPECT_EQ(ColoringAction::AnimationTexture()->name(), "Textures/coloring_animation");
    // Click, press and drag: three listeners on each target.
    EXPECT_EQ(MeshOf(10)->ColliderReferenceCount(), 3);
    a->StopPlaying();
    EXPECT_EQ(MeshOf(10)->ColliderReferenceCount(), 0);
    EXPECT_FALSE(a->eventAssigned);
}

TEST_F(ColoringActionTest, FillTable) {
    struct Row {
        const char* what;
        std::vector<Value> keys;
        Color32 before;          // colour selected for a first tap on 10 (white: no first tap)
        Color32 tap;             // colour selected for the tap under test, on node 10
        Journal exits;
        Color32 colour10, colour11, old10;
    };
    const Color32 white(255, 255, 255, 255);
    const Color32 blue(0, 0, 255, 255);
    const std::vector<Row> rows = {
        {"shared", {}, white, kRed, {"start 2", "start 3", "start 4"}, kRed, kRed, white},
        {"shared, colour already there", {}, kRed, kRed, {"start 2", "start 4"}, kRed, kRed, white},
        {"shared, another colour", {}, kRed, blue, {"start 2", "start 3", "start 4"}, blue, blue, kRed},
        {"unique", {"unique", true}, white, kRed, {"start 2", "start 3", "start 4"}, kRed, white, white},
        // Unique recolours even when the colour is there already.
        {"unique, colour already there", {"unique", true}, kRed, kRed, {"start 2", "start 3", "start 4"}, kRed, white,
         kRed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Value action = Colouring({10, 11});
        for (std::size_t i = 0; i + 1 < row.keys.size(); i += 2) action.AsMap()->Set(row.keys[i], row.keys[i + 1]);
        Page({action, Probe(2), Probe(3), Probe(4)});
        if (!(row.before.r == 255 && row.before.g == 255 && row.before.b == 255)) {
            SetColorAction::selectedColor() = row.before;
            Click(10);
            for (int i = 0; i < 20; ++i) Frame();
        }
        Take();
        SetColorAction::selectedColor() = row.tap;
        Click(10);
        EXPECT_EQ(Take(), row.exits);
        for (int i = 0; i < 20; ++i) Frame();
        EXPECT_EQ(Color32(MaterialOf(10)->GetColor("_Color")).b, row.colour10.b);
        EXPECT_EQ(Color32(MaterialOf(10)->GetColor("_Color")).g, row.colour10.g);
        EXPECT_EQ(Color32(MaterialOf(11)->GetColor("_Color")).g, row.colour11.g);
        EXPECT_EQ(Color32(MaterialOf(10)->GetColor("_OldColor")).g, row.old10.g);
        EXPECT_EQ(Color32(MaterialOf(10)->GetColor("_OldColor")).b, row.old10.b);
        EXPECT_FLOAT_EQ(MaterialOf(10)->GetFloat("_Transition"), 1.0f);
    }
}

TEST_F(ColoringActionTest, FillWithoutMaterialsStartsAndCompletes) {
    // Node 12 does not exist: the action has no target with a mesh.
    Page({Colouring({12}), Probe(2), Probe(3), Probe(4)});
    SetColorAction::selectedColor() = kRed;
    EXPECT_TRUE(Action()->materials.empty());
    Click(10);
    EXPECT_EQ(Take(), (Journal{"start 2", "start 4"}));
}

TEST_F(ColoringActionTest, TransitionValuesAtGivenTimes) {
    Page({Colouring({10, 11}), Probe(2), Probe(3), Probe(4)});
    SetColorAction::selectedColor() = kRed;
    Click(10);
    EXPECT_FLOAT_EQ(MaterialOf(10)->GetFloat("_Transition"), 0.0f);
    EXPECT_FLOAT_EQ(MaterialOf(11)->GetFloat("_Transition"), 0.0f);
    // The frame after the tap starts the tween at 0; from then on 0.05 s is a fifth.
    const std::vector<float> expected = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    for (float value : expected) {
        Frame(0.05f);
        EXPECT_NEAR(MaterialOf(10)->GetFloat("_Transition"), value, 1e-5f);
        EXPECT_NEAR(MaterialOf(11)->GetFloat("_Transition"), value, 1e-5f);
    }
}

TEST_F(ColoringActionTest, StoppingTheActionStopsItsTransition) {
    Page({Colouring({10}), Probe(2), Probe(3), Probe(4)});
    SetColorAction::selectedColor() = kRed;
    Click(10);
    for (int i = 0; i < 3; ++i) Frame(0.05f);
    const float held = MaterialOf(10)->GetFloat("_Transition");
    EXPECT_NEAR(held, 0.4f, 1e-5f);
    Action()->StopPlaying();
    for (int i = 0; i < 10; ++i) Frame(0.05f);
    EXPECT_FLOAT_EQ(MaterialOf(10)->GetFloat("_Transition"), held);
}

TEST_F(ColoringActionTest, TwoBrushActionsOnOnePictureShareOneLayer) {
    Page({Colouring({10}, {"brush", true}), Colouring({11}, {"brush", true}, 5)});
    Scene* s = FirstScene();
    std::shared_ptr<Engine::Texture2D> layer = ColoringAction::BrushTexture(s, picture.get());
    ASSERT_TRUE(layer);
    EXPECT_EQ(ColoringAction::BrushLayerCount(), 1u);
    EXPECT_EQ(layer->width(), 8);
    EXPECT_EQ(layer->height(), 8);
    EXPECT_EQ(layer->filterMode(), Engine::FilterMode::Point);
    for (int id : {10, 11}) {
        EXPECT_TRUE(MaterialOf(id)->IsKeywordEnabled("BRUSH"));
        EXPECT_EQ(MaterialOf(id)->GetTexture("_AnimationTex"), layer);
    }
    std::vector<Color32>* pixels = ColoringAction::BrushColors(s, picture.get());
    ASSERT_TRUE(pixels);
    ASSERT_EQ(pixels->size(), 64u);
    (*pixels)[0] = kRed;

    // Showing the scene again: the old layer is gone and a fresh white one is shared.
    ShowAndAwake(s);
    std::shared_ptr<Engine::Texture2D> fresh = ColoringAction::BrushTexture(s, picture.get());
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, layer);
    EXPECT_TRUE(layer->destroyed());
    EXPECT_EQ(ColoringAction::BrushLayerCount(), 1u);
    EXPECT_EQ(ColoringAction::BrushColors(s, picture.get())->at(0).g, 255);
    EXPECT_EQ(MaterialOf(10)->GetTexture("_AnimationTex"), fresh);
    EXPECT_EQ(MaterialOf(11)->GetTexture("_AnimationTex"), fresh);
}

TEST_F(ColoringActionTest, DistinctPicturesGetDistinctLayers) {
    Page({Colouring({10, 11}, {"brush", true})}, true, false);
    EXPECT_EQ(ColoringAction::BrushLayerCount(), 2u);
    EXPECT_NE(MaterialOf(10)->GetTexture("_AnimationTex"), MaterialOf(11)->GetTexture("_AnimationTex"));
}

TEST_F(ColoringActionTest, MaterialsThatCannotCarryALayerAreRefused) {
    struct Row {
        const char* what;
        std::shared_ptr<Engine::Texture2D> texture;
    };
    const std::vector<Row> rows = {
        {"no main texture", nullptr},
        {"one pixel wide", Engine::Texture2D::Create(1, 16)},
        {"one pixel tall", Engine::Texture2D::Create(16, 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        log.Clear();
        Build({Value::Map({"id", 1, "type", "scene2d", "nodes",
                           Value::List({NodeTable(100, Table({"camera", Table({})}), {"position", Vector3(0, 0, -20)}),
                                        NodeTable(10, Table({"mesh", QuadMesh(2, 2)}))}),
                           "actions", Value::List({Colouring({10}, {"brush", true})})})});
        MeshOf(10)->materials[0]->SetMainTexture(row.texture);
        ShowAndAwake(project->scenes.at(0).Get());
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
        EXPECT_FALSE(MaterialOf(10)->IsKeywordEnabled("BRUSH"));
        EXPECT_EQ(ColoringAction::BrushLayerCount(), 0u);
        // Painting over it finds no layer.
        SetBrushAction::SetRadius(500.0f);
        Engine::GameObject* camera = Engine::GameObject::Create("camera");
        auto* cam = camera->AddComponent<Engine::Camera>();
        EXPECT_EQ(Action()->DrawOnBrushTexture(MeshOf(10)->meshRenderer.Get(), *MeshOf(10)->GetMesh(),
                                               N(10)->transform()->localToWorldMatrix(), cam, {512, 384}, {512, 384}),
                  0);
    }
}

TEST_F(ColoringActionTest, PageWithoutARenderCameraIsGuarded) {
    Page({Colouring({10}, {"brush", true})}, false);
    EXPECT_TRUE(ColoringAction::BrushTexture(FirstScene(), picture.get()));
    // The screen positions are left as they were (the quad has no second UV set).
    EXPECT_TRUE(MeshOf(10)->GetMesh()->GetUVs(1).empty());
    // A press whose event has no camera paints nothing.
    SetBrushAction::SetRadius(500.0f);
    Engine::PointerEventData e;
    e.pointerCurrentRaycast.gameObject = N(10)->gameObject();
    e.position = Vector2(512, 384);
    Action()->PointerDownEvent(e);
    EXPECT_EQ(Action()->brushingNode.Get(), N(10));
    EXPECT_EQ(ColoringAction::BrushColors(FirstScene(), picture.get())->at(0).g, 255);
}

TEST_F(ColoringActionTest, BrushModeWritesScreenPositionsIntoTheSecondUvSet) {
    Scene* s = Page({Colouring({10}, {"brush", true})});
    Engine::Camera* camera = s->sceneCamera->renderCamera.Get();
    ASSERT_TRUE(camera);
    const auto& mesh = *MeshOf(10)->GetMesh();
    const std::vector<Vector2> uv1 = mesh.GetUVs(1);
    ASSERT_EQ(uv1.size(), mesh.vertices().size());
    for (std::size_t i = 0; i < uv1.size(); ++i) {
        const Vector3 p = camera->WorldToScreenPoint(N(10)->transform()->localToWorldMatrix().MultiplyPoint3x4(mesh.vertices()[i]));
        EXPECT_NEAR(uv1[i].x, p.x / 1024.0f, 1e-5f);
        EXPECT_NEAR(uv1[i].y, p.y / 768.0f, 1e-5f);
    }
}

// A stroke that starts on node 10 and runs over node 11 paints only node 10's picture; the
// quads show different pictures so the layers tell them apart.
TEST_F(ColoringActionTest, StrokeAcrossTwoNodesPaintsTheFirstOnly) {
    Scene* s = Page({Colouring({10, 11}, {"brush", true})}, true, false);
    Engine::Camera* camera = s->sceneCamera->renderCamera.Get();
    ASSERT_TRUE(camera);
    const Vector3 a = camera->WorldToScreenPoint(Vector3(-1, 0, 0));
    const Vector3 b = camera->WorldToScreenPoint(Vector3(1, 0, 0));
    const float unit = b.x - a.x;
    ASSERT_GT(unit, 10.0f);
    // Wide enough for the quads' corners to be near every point of the stroke.
    SetBrushAction::SetRadius(unit);
    SetBrushAction::SetHardness(10.0f);
    SetColorAction::selectedColor() = kRed;

    Engine::ScriptedInput script;
    script.Press(0, Vector2(a.x, a.y))
        .Move(1, Vector2(a.x + unit * 0.5f, a.y))
        .Move(2, Vector2(b.x, b.y))
        .Move(3, Vector2(b.x + unit * 0.5f, b.y))
        .Release(4, Vector2(b.x + unit * 0.5f, b.y));
    script.Start();
    for (int i = 0; i < 7; ++i) Frame();

    EXPECT_EQ(Action()->brushingNode.Get(), N(10));
    auto painted = [](const std::vector<Color32>* p) {
        int n = 0;
        if (p)
            for (const Color32& c : *p) n += c.g < 255;
        return n;
    };
    EXPECT_GT(painted(ColoringAction::BrushColors(s, picture.get())), 0);
    EXPECT_EQ(painted(ColoringAction::BrushColors(s, other.get())), 0);
    EXPECT_EQ(Engine::Vector2(Action()->brushPoint.x, Action()->brushPoint.y),
              Vector2(b.x + unit * 0.5f, b.y));
}

// A popup showing the same picture as the page under it: its reset and awake leave the page's
// layer alive and painted, and the page's next stroke still paints.
TEST_F(ColoringActionTest, PopupResetKeepsThePageLayers) {
    Value page = Value::Map({"id", 1, "type", "scene2d", "nodes",
                             Value::List({NodeTable(100, Table({"camera", Table({})}), {"position", Vector3(0, 0, -20)}),
                                          NodeTable(10, Table({"mesh", QuadMesh(2, 2)}))}),
                             "actions", Value::List({Colouring({10}, {"brush", true})})});
    Value popup = Value::Map({"id", 2, "type", "scene2d", "nodes", Value::List({NodeTable(20, Table({"mesh", QuadMesh(2, 2)}))}),
                              "actions", Value::List({Colouring({20}, {"brush", true}, 7)})});
    Build({page, popup});
    MeshOf(10)->materials[0]->SetMainTexture(picture);
    MeshOf(20)->materials[0]->SetMainTexture(picture);
    Scene* pageScene = project->scenes.at(0).Get();
    Scene* popupScene = project->scenes.at(1).Get();
    ShowAndAwake(pageScene);
    pageScene->StartPlaying();
    Frame();

    std::shared_ptr<Engine::Texture2D> pageLayer = ColoringAction::BrushTexture(pageScene, picture.get());
    ASSERT_TRUE(pageLayer);
    ColoringAction::BrushColors(pageScene, picture.get())->at(9) = kRed;

    auto* popupAction = dynamic_cast<ColoringAction*>(project->GetAction(7).get());
    ASSERT_TRUE(popupAction);
    popupAction->Prepare();
    for (int round = 0; round < 2; ++round) {
        popupAction->ResetAction();
        popupAction->Awake();
    }
    EXPECT_EQ(ColoringAction::BrushLayerCount(), 2u);
    EXPECT_FALSE(pageLayer->destroyed());
    ASSERT_EQ(ColoringAction::BrushTexture(pageScene, picture.get()), pageLayer);
    EXPECT_EQ(ColoringAction::BrushColors(pageScene, picture.get())->at(9).g, 0);
    EXPECT_NE(ColoringAction::BrushTexture(popupScene, picture.get()), pageLayer);

    // The page's stroke lands in the page's layer.
    Engine::Camera* camera = pageScene->sceneCamera->renderCamera.Get();
    ASSERT_TRUE(camera);
    const Vector3 centre = camera->WorldToScreenPoint(Vector3(0, 0, 0));
    const Vector3 right = camera->WorldToScreenPoint(Vector3(1, 0, 0));
    SetBrushAction::SetRadius(3.0f * (right.x - centre.x));
    SetBrushAction::SetHardness(10.0f);
    SetColorAction::selectedColor() = kRed;
    const int blended = Action()->DrawOnBrushTexture(MeshOf(10)->meshRenderer.Get(), *MeshOf(10)->GetMesh(),
                                                     N(10)->transform()->localToWorldMatrix(), camera,
                                                     {centre.x, centre.y}, {centre.x, centre.y});
    EXPECT_GT(blended, 0);
    ASSERT_TRUE(ColoringAction::BrushColors(popupScene, picture.get()));
    EXPECT_EQ(ColoringAction::BrushColors(popupScene, picture.get())->at(0).g, 255);
}

// ---- the painter, on a layer of 8 x 8 texels shown 10 pixels a texel -----------------------

namespace {

class BrushPainterTest : public ColoringActionTest {
protected:
    void SetUp() override {
        ColoringActionTest::SetUp();
        scene = Page({Colouring({10}, {"brush", true})});
        // World units are screen pixels: an orthographic camera half the screen tall.
        Engine::GameObject* go = Engine::GameObject::Create("painter-camera");
        go->transform()->SetPosition(Vector3(512, 384, -10));
        camera = go->AddComponent<Engine::Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(384);
        const Vector3 probe = camera->WorldToScreenPoint(Vector3(100, 200, 0));
        ASSERT_NEAR(probe.x, 100.0f, 1e-3f);
        ASSERT_NEAR(probe.y, 200.0f, 1e-3f);
        SetColorAction::selectedColor() = kRed;
    }

    // A quad from (x, y) of size 80 x 80 pixels whose texture coordinates run from uv0 to uv1.
    static Engine::Mesh Quad(float x, float y, Vector2 uv0 = {0, 0}, Vector2 uv1 = {1, 1}, float size = 80.0f) {
        Engine::Mesh m;
        const std::vector<Vector3> v = {{x, y, 0}, {x + size, y, 0}, {x + size, y + size, 0}, {x, y + size, 0}};
        const std::vector<Vector2> uv = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}};
        m.SetVertices(v);
        m.SetUVs(0, uv);
        const std::vector<int> tris = {0, 1, 2, 0, 2, 3};
        m.SetTriangles(tris);
        return m;
    }

    int Draw(const Engine::Mesh& mesh, Vector2 from, Vector2 to) {
        return Action()->DrawOnBrushTexture(MeshOf(10)->meshRenderer.Get(), mesh, Engine::Matrix4x4::identity, camera,
                                            from, to);
    }

    std::vector<Color32>& Pixels() { return *ColoringAction::BrushColors(scene, picture.get()); }
    Color32 Texel(int c, int j) { return Pixels().at(static_cast<std::size_t>(j * 8 + c)); }
    int PaintedCount() {
        int n = 0;
        for (const Color32& c : Pixels()) n += !(c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255);
        return n;
    }

    Scene* scene = nullptr;
    Engine::Camera* camera = nullptr;
};

}  // namespace

TEST_F(BrushPainterTest, DistanceToLine) {
    const Vector2 a(0, 0), b(10, 0);
    const Vector2 dir(1, 0);
    EXPECT_FLOAT_EQ(ColoringAction::DistanceToLine(a, b, dir, 100.0f, {5, 3}), 3.0f);
    EXPECT_FLOAT_EQ(ColoringAction::DistanceToLine(a, b, dir, 100.0f, {-3, 4}), 5.0f);
    EXPECT_FLOAT_EQ(ColoringAction::DistanceToLine(a, b, dir, 100.0f, {13, -4}), 5.0f);
    // A dot: the distance to the point.
    EXPECT_FLOAT_EQ(ColoringAction::DistanceToLine(a, a, {0, 0}, 0.0f, {3, 4}), 5.0f);
}

// A dot on texel (3, 3), radius 40: the green channel of texels at 0, 10, 20, 30, 36.06 and 42.4
// pixels, from a white layer toward red.
TEST_F(BrushPainterTest, RadiusAndHardnessOverADot) {
    struct Row {
        float hardness;
        int g0, g10, g20, g30, g36, g42;
    };
    const std::vector<Row> rows = {
        {10.0f, 0, 0, 0, 0, 3, 255},
        {5.0f, 127, 127, 148, 201, 234, 255},
        {0.0f, 208, 220, 231, 243, 250, 255},
        // Beyond 10 reads as 10.
        {25.0f, 0, 0, 0, 0, 3, 255},
    };
    const Engine::Mesh quad = Quad(100, 100);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hardness);
        std::fill(Pixels().begin(), Pixels().end(), Color32(255, 255, 255, 255));
        SetBrushAction::SetRadius(40.0f);
        SetBrushAction::SetHardness(row.hardness);
        EXPECT_GT(Draw(quad, {130, 130}, {130, 130}), 0);
        EXPECT_EQ(Texel(3, 3).g, row.g0);
        EXPECT_EQ(Texel(3, 3).r, 255);
        EXPECT_EQ(Texel(3, 3).a, 255);
        EXPECT_EQ(Texel(3, 3).b, row.g0);
        EXPECT_EQ(Texel(4, 3).g, row.g10);
        EXPECT_EQ(Texel(3, 1).g, row.g20);
        EXPECT_EQ(Texel(0, 3).g, row.g30);
        EXPECT_EQ(Texel(6, 5).g, row.g36);
        EXPECT_EQ(Texel(6, 6).g, row.g42);
    }
}

TEST_F(BrushPainterTest, RadiusBelowOnePaintsNothing) {
    for (float r : {0.0f, 0.5f, -4.0f}) {
        SetBrushAction::SetRadius(r);
        SetBrushAction::SetHardness(10.0f);
        EXPECT_EQ(Draw(Quad(100, 100), {130, 130}, {130, 130}), 0);
        EXPECT_EQ(PaintedCount(), 0);
    }
}

TEST_F(BrushPainterTest, TriangleFarFromTheStrokeIsSkipped) {
    SetBrushAction::SetRadius(20.0f);
    SetBrushAction::SetHardness(10.0f);
    // A quad of 400 pixels: every corner is beyond 30 pixels of a stroke across its middle.
    EXPECT_EQ(Draw(Quad(100, 100, {0, 0}, {1, 1}, 400.0f), {250, 300}, {350, 300}), 0);
    EXPECT_EQ(PaintedCount(), 0);
    // The same stroke over a small quad whose corners are near it paints.
    EXPECT_GT(Draw(Quad(280, 280, {0, 0}, {1, 1}, 40.0f), {250, 300}, {350, 300}), 0);
}

TEST_F(BrushPainterTest, ClippedAtTheLayersEdge) {
    SetBrushAction::SetRadius(400.0f);
    SetBrushAction::SetHardness(10.0f);
    // Texture coordinates from -0.5 to 1.5: the triangle reaches 4 texels past every edge.
    const int blended = Draw(Quad(100, 100, {-0.5f, -0.5f}, {1.5f, 1.5f}), {140, 140}, {140, 140});
    // Every texel once, the last column and row included.
    EXPECT_EQ(blended, 8 * 8);
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(Texel(0, j).g, 0);
        EXPECT_EQ(Texel(7, j).g, 0);
        EXPECT_EQ(Texel(j, 7).g, 0);
    }
}

TEST_F(BrushPainterTest, TrianglesSharingARowOrAColumnBlendItOnce) {
    SetBrushAction::SetRadius(400.0f);
    SetBrushAction::SetHardness(10.0f);
    // Two quads stacked over the layer's halves: their shared edge is texel row 4.
    Engine::Mesh m;
    const std::vector<Vector3> v = {{100, 100, 0}, {180, 100, 0}, {180, 140, 0}, {100, 140, 0}, {100, 180, 0}, {180, 180, 0}};
    const std::vector<Vector2> uv = {{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}, {0, 1}, {1, 1}};
    m.SetVertices(v);
    m.SetUVs(0, uv);
    m.SetTriangles(std::vector<int>{0, 1, 2, 0, 2, 3, 3, 2, 5, 3, 5, 4});
    EXPECT_EQ(Draw(m, {140, 140}, {140, 140}), 8 * 8);
}

TEST_F(BrushPainterTest, WildTextureCoordinatesAreRangeChecked) {
    SetBrushAction::SetRadius(400.0f);
    SetBrushAction::SetHardness(10.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Draw(Quad(100, 100, {nan, 0}, {1, 1}), {140, 140}, {140, 140}), 0);
    EXPECT_EQ(Draw(Quad(100, 100, {0, 0}, {inf, 1}), {140, 140}, {140, 140}), 0);
    // Huge but finite: clamped, and only texels inside the layer change.
    Draw(Quad(100, 100, {-3e30f, -3e30f}, {3e30f, 3e30f}), {140, 140}, {140, 140});
    EXPECT_LE(PaintedCount(), 64);
    // Indices past the vertices are passed over.
    Engine::Mesh broken = Quad(100, 100);
    const std::vector<Vector3> fewer = {{100, 100, 0}, {180, 100, 0}};
    broken.SetVertices(fewer);
    std::fill(Pixels().begin(), Pixels().end(), Color32(255, 255, 255, 255));
    EXPECT_EQ(Draw(broken, {140, 140}, {140, 140}), 0);
}

// A triangle wholly below the layer, drawn after one that filled the row buffers, paints
// nothing: no row keeps the crossings of the triangle before.
TEST_F(BrushPainterTest, TriangleOutsideTheRowsLeavesNoStaleRow) {
    SetBrushAction::SetRadius(400.0f);
    SetBrushAction::SetHardness(0.0f);
    // One triangle, whose crossings of row 0 span the whole row.
    Engine::Mesh lower = Quad(100, 100);
    const std::vector<int> one = {0, 1, 2};
    lower.SetTriangles(one);
    ASSERT_GT(Draw(lower, {140, 140}, {140, 140}), 0);
    const std::vector<Color32> before = Pixels();
    EXPECT_EQ(Draw(Quad(100, 100, {0, -2.0f}, {1, -1.0f}), {140, 140}, {140, 140}), 0);
    EXPECT_EQ(Draw(Quad(100, 100, {0, 300.0f}, {1, 301.0f}), {140, 140}, {140, 140}), 0);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(Pixels()[i].g, before[i].g) << i;
}

TEST_F(BrushPainterTest, RepeatedStrokesKeepBlending) {
    SetBrushAction::SetRadius(40.0f);
    SetBrushAction::SetHardness(0.0f);
    const Engine::Mesh quad = Quad(100, 100);
    std::vector<int> greens;
    for (int i = 0; i < 4; ++i) {
        Draw(quad, {130, 130}, {130, 130});
        greens.push_back(Texel(3, 3).g);
    }
    // Each time by 0.2 x (1 / 1.1) of what is left, truncated.
    EXPECT_EQ(greens, (std::vector<int>{208, 170, 139, 113}));
}

TEST_F(BrushPainterTest, StrokeSegmentPaintsAlongItsLength) {
    SetBrushAction::SetRadius(6.0f);
    SetBrushAction::SetHardness(10.0f);
    // Along row 2 from column 1 to column 5, over a grid of one quad per texel so that the
    // corners of the triangles under the stroke are near it.
    Engine::Mesh grid;
    std::vector<Vector3> v;
    std::vector<Vector2> uv;
    for (int j = 0; j <= 8; ++j)
        for (int c = 0; c <= 8; ++c) {
            v.emplace_back(100.0f + 10.0f * c, 100.0f + 10.0f * j, 0.0f);
            uv.emplace_back(c / 8.0f, j / 8.0f);
        }
    std::vector<int> tris;
    for (int j = 0; j < 8; ++j)
        for (int c = 0; c < 8; ++c) {
            const int i = j * 9 + c;
            tris.insert(tris.end(), {i, i + 1, i + 10, i, i + 10, i + 9});
        }
    grid.SetVertices(v);
    grid.SetUVs(0, uv);
    grid.SetTriangles(tris);
    EXPECT_GT(Draw(grid, {110, 120}, {150, 120}), 0);
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(Texel(c, 2).g, 0) << c;
    EXPECT_EQ(Texel(0, 2).g, 255);
    EXPECT_EQ(Texel(6, 2).g, 255);
    EXPECT_EQ(Texel(3, 1).g, 255);
    EXPECT_EQ(Texel(3, 3).g, 255);
}
