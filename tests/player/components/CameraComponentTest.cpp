/*
 * Checks how a scene's camera component configures its render camera, sizes it by zoom, scene type
 * and orientation, and slides popups in and out. The tests build a project from value tables that
 * imitate page data, look components up by node id, then call them directly or step frames and
 * read the resulting camera, canvas and shader state. Tweened values need frames to pass, while
 * Reset and SetZoom are expected to act at once. Screen resolution and the shader's global clip
 * rectangle are shared state outside the fixture's objects, so the expected numbers hold only for
 * the resolution set up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "player/switch/IFlipBook.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/switch/PopupCanvas.h"
#include "tests/player/NullFlipBook.h"
#include "tests/player/components/PageComponentFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace pagetest;
using Engine::Color32;
using Engine::Vector3;
using ZozuVeradi::Components::CameraComponent;
using Orientation = ZozuVeradi::ScreenOrientationManager::ScreenOrientation;

namespace {

// The 3D book, as far as the camera component asks about it.
class FakeBook : public booktest::NullFlipBook {
public:
    Engine::Camera* RayCamera() const override { return rayCamera.Get(); }
    // Keeps the last pose and counts the calls, so a test can tell "moved to the right place" from
    // "not moved at all".
    void SetCameraTarget(const Engine::Vector3& position, const Engine::Quaternion& rotation) override {
        targetPosition = position;
        targetRotation = rotation;
        ++targets;
    }

    // Left empty unless a test assigns it, in which case RayCamera() hands out null.
    Engine::Ref<Engine::Camera> rayCamera;
    Vector3 targetPosition;
    Engine::Quaternion targetRotation;
    int targets = 0;
};

// Both lists alternate keys and values. The first fills the node's "camera" map, the second goes
// on the node itself, as "position" does in the 3D book test. With no arguments the camera map is
// present but empty, so the component runs on its defaults.
Value CameraNode(int id, std::initializer_list<Value> camera = {}, std::initializer_list<Value> extra = {}) {
    return NodeTable(id, Table({"camera", Value::Map(camera)}), extra);
}

}  // namespace

// Fixes a 16:9 landscape screen, which the expected sizes and clip rectangles depend on: 1920 /
// 1080 = 1.7777778. A different resolution here would change the portrait sizes and the popup
// rectangles.
class CameraComponentTest : public PageComponentTest {
protected:
    void SetUp() override {
        PageComponentTest::SetUp();
        Engine::Screen::SetResolution(1920, 1080);
        // Set after the base SetUp, and explicitly landscape, because portrait would multiply the
        // orthographic sizes by the screen ratio.
        orientation->orientation = Orientation::Landscape;
    }

    void TearDown() override {
        Engine::Screen::SetResolution(1024, 768);  // the stand-in size other tests expect
        PageComponentTest::TearDown();
    }

    // The popup canvases of the player: a canvas, the dimming canvas and its fade group.
    ZozuVeradi::PopupCanvas* MakePopupCanvas() {
        auto* holderObject = Engine::GameObject::Create("popup-canvas");
        auto* holder = holderObject->AddComponent<ZozuVeradi::PopupCanvas>();
        holder->canvas = holderObject->AddComponent<Engine::Canvas>();
        auto* fadeObject = Engine::GameObject::Create("fade-canvas");
        holder->fadeCanvas = fadeObject->AddComponent<Engine::Canvas>();
        holder->fade = fadeObject->AddComponent<Engine::CanvasGroup>();
        // Both objects start inactive so that the popup test can prove OpenPopup is what activates
        // them.
        holderObject->SetActive(false);
        fadeObject->SetActive(false);
        player->setup.popupCanvas = holder;
        return holder;
    }

    // The holder keeps its parts as plain component references, so the cast is unchecked. It is
    // valid because MakePopupCanvas stores a CanvasGroup in this field, and Canvas objects in the
    // two fields given to WorldCameraOf.
    static float FadeOf(ZozuVeradi::PopupCanvas* h) {
        return static_cast<Engine::CanvasGroup*>(h->fade.Get())->alpha();
    }
    static Engine::Camera* WorldCameraOf(const Engine::Ref<Engine::Component>& c) {
        return static_cast<Engine::Canvas*>(c.Get())->worldCamera();
    }

    // Steps frames of the fixture's default length. Tests pass a count large enough for a slide or
    // fade to end, not an exact duration.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
};

TEST_F(CameraComponentTest, CameraIsSetUpByTheSceneType) {
    struct Case {
        const char* type;
        int layer;
        float depth;
        Engine::CameraClearFlags clear;
    } cases[] = {
        {"scene2d", 0, 1.0f, Engine::CameraClearFlags::SolidColor},
        {"read_page", 0, 1.0f, Engine::CameraClearFlags::SolidColor},
        {"hud", 10, 5.0f, Engine::CameraClearFlags::Nothing},
        {"popup", 9, 7.0f, Engine::CameraClearFlags::Nothing},
        {"hud_popup", 11, 8.0f, Engine::CameraClearFlags::Nothing},
    };
    for (const Case& c : cases) {
        // The background carries alpha 40 on purpose: the camera is expected to keep the colour
        // but force alpha to 255.
        Build({SceneTable(1, c.type, {CameraNode(10, {"background", Color32(10, 20, 30, 40)})})});
        CameraComponent* cc = CameraOf(10);
        // An ASSERT leaves the whole test function, so a missing component skips the remaining
        // scene types instead of dereferencing null.
        ASSERT_NE(cc, nullptr) << c.type;
        Engine::Camera* cam = cc->renderCamera.Get();
        ASSERT_NE(cam, nullptr) << c.type;
        EXPECT_EQ(cam->gameObject()->name(), "_Camera");
        EXPECT_EQ(cam->transform()->parent(), cc->transform());
        EXPECT_EQ(cam->gameObject()->layer(), c.layer) << c.type;
        // The mask has just the bit of the camera's own layer, so scenes do not draw each other's
        // objects: layer 9 gives 1 << 9 = 512.
        EXPECT_EQ(cam->cullingMask(), 1 << c.layer) << c.type;
        EXPECT_FLOAT_EQ(cam->depth(), c.depth) << c.type;
        EXPECT_EQ(cam->clearFlags(), c.clear) << c.type;
        EXPECT_EQ(Color32(cam->backgroundColor()), Color32(10, 20, 30, 255));
        EXPECT_TRUE(cam->orthographic());
        EXPECT_TRUE(cc->isOrthographic());
        EXPECT_FLOAT_EQ(cam->fieldOfView(), 45.0f);
        // The scene's touch raycaster sits on the camera.
        ASSERT_TRUE(cc->raycaster);
        EXPECT_EQ(cc->raycaster->gameObject(), cam->gameObject());
        EXPECT_EQ(cc->raycaster->scene.Get(), project->scenes[0].Get());
        EXPECT_EQ(cc->raycaster->eventCamera(), cam);
        // The next case builds scene 1 and node 10 again, so this project is removed first.
        Engine::DestroyImmediate(project->gameObject());
    }
}

TEST_F(CameraComponentTest, AnyOtherProjectionIsPerspective) {
    Build({SceneTable(1, "scene2d", {CameraNode(10, {"projection", "perspective"})})});
    ASSERT_TRUE(CameraOf(10) && CameraOf(10)->renderCamera);
    EXPECT_FALSE(CameraOf(10)->renderCamera->orthographic());
    EXPECT_FALSE(CameraOf(10)->isOrthographic());
}

// The size is a base value times the zoom: 14.5 * 2 = 29 in the last case. Popups use 17.5 and hud
// popups 15.8, but a fullscreen popup falls back to the ordinary 14.5.
TEST_F(CameraComponentTest, OrthographicSizeByZoomAndSceneType) {
    struct Case {
        const char* type;
        bool fullscreen;
        float zoom;
        float size;
    } cases[] = {
        {"scene2d", false, 1.0f, 14.5f}, {"popup", false, 1.0f, 17.5f}, {"popup", true, 1.0f, 14.5f},
        {"hud_popup", false, 1.0f, 15.8f}, {"hud", false, 1.0f, 14.5f}, {"scene2d", false, 2.0f, 29.0f},
    };
    for (const Case& c : cases) {
        Build({SceneTable(1, c.type, {CameraNode(10, {"zoom", c.zoom})}, {"fullscreen", c.fullscreen})});
        CameraComponent* cc = CameraOf(10);
        ASSERT_TRUE(cc && cc->renderCamera);
        EXPECT_FLOAT_EQ(cc->Zoom(), -1.0f);  // unset until the first reset
        cc->Reset();
        EXPECT_FLOAT_EQ(cc->Zoom(), c.zoom);
        EXPECT_FLOAT_EQ(cc->renderCamera->orthographicSize(), c.size) << c.type << " " << c.fullscreen;
        Engine::DestroyImmediate(project->gameObject());
    }
}

// Portrait multiplies the size by width over height: 14.5 * 1920 / 1080 is about 25.78. Going back
// to landscape must give exactly 14.5, which shows that the factor is applied to the base size and
// does not accumulate over resets.
TEST_F(CameraComponentTest, PortraitStretchesTheSizeByTheScreenRatio) {
    Build({SceneTable(1, "scene2d", {CameraNode(10)})});
    CameraComponent* cc = CameraOf(10);
    ASSERT_TRUE(cc && cc->renderCamera);
    orientation->orientation = Orientation::Portrait;
    cc->Reset();
    EXPECT_FLOAT_EQ(cc->renderCamera->orthographicSize(), 14.5f * 1920.0f / 1080.0f);
    orientation->orientation = Orientation::Landscape;
    cc->Reset();
    EXPECT_FLOAT_EQ(cc->renderCamera->orthographicSize(), 14.5f);
}

TEST_F(CameraComponentTest, ZeroOrNegativeZoomLeavesTheSizeAlone) {
    Build({SceneTable(1, "scene2d", {CameraNode(10, {"zoom", 0.0f})})});
    CameraComponent* cc = CameraOf(10);
    ASSERT_TRUE(cc && cc->renderCamera);
    // The size the camera was created with; a zoom of 0 must leave it as it is, not set it to 0.
    const float before = cc->renderCamera->orthographicSize();
    cc->Reset();  // zoom 0 from the data
    EXPECT_FLOAT_EQ(cc->renderCamera->orthographicSize(), before);
    cc->SetZoom(2.0f);
    EXPECT_FLOAT_EQ(cc->renderCamera->orthographicSize(), 29.0f);
    // NaN is in the list because it compares false with everything: a guard written as "zoom <= 0"
    // would let it through and spoil the size. The 29 left by the valid zoom has to survive all
    // four values.
    for (float z : {0.0f, -1.0f, -3.0f, std::nanf("")}) {
        cc->SetZoom(z);
        EXPECT_FLOAT_EQ(cc->renderCamera->orthographicSize(), 29.0f) << z;
    }
    // A screen without size yet counts as square in portrait instead of dividing by zero.
    orientation->orientation = Orientation::Portrait;
    Engine::Screen::SetResolution(0, 0);
    // Runs only if the screen really accepts a zero size. The zero resolution stays in force until
    // TearDown replaces it.
    if (Engine::Screen::width() == 0 || Engine::Screen::height() == 0) {
        cc->SetZoom(1.0f);
        EXPECT_FLOAT_EQ(cc->renderCamera->orthographicSize(), 14.5f);
    }
    // An aspect of 0 would make the horizontal edges infinite if it were used as a divisor, hence
    // the check on x and z.
    const Engine::Vector4 r = CameraComponent::PopupClipRect({0.5f, 0.5f, 1.0f}, 0.0f, false);
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.z));
}

// A missing orientation means landscape, while "auto" counts as portrait. The default and the
// current orientation both start from the same value.
TEST_F(CameraComponentTest, OrientationFromTheData) {
    struct Case {
        Value camera;
        Orientation want;
    } cases[] = {
        {Table({}), Orientation::Landscape},
        {Table({"orientation", "landscape"}), Orientation::Landscape},
        {Table({"orientation", "portrait"}), Orientation::Portrait},
        {Table({"orientation", "auto"}), Orientation::Portrait},
    };
    for (const Case& c : cases) {
        // Each case already holds a finished camera map, so the node is built directly instead of
        // through CameraNode, which takes a key and value list.
        Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"camera", c.camera}))})});
        ASSERT_NE(CameraOf(10), nullptr);
        EXPECT_EQ(CameraOf(10)->defaultScreenOrientation, c.want);
        EXPECT_EQ(CameraOf(10)->screenOrientation, c.want);
        Engine::DestroyImmediate(project->gameObject());
    }
}

TEST_F(CameraComponentTest, OrientationChangeAnimatesAndANewZoomStopsIt) {
    Build({SceneTable(1, "scene2d", {CameraNode(10)})});
    Show(project->scenes[0].Get());
    CameraComponent* cc = CameraOf(10);
    ASSERT_TRUE(cc && cc->renderCamera);
    cc->Reset();
    Engine::Camera* cam = cc->renderCamera.Get();
    ASSERT_FLOAT_EQ(cam->orthographicSize(), 14.5f);

    // The field and the event are both needed: the size is worked out from the field, as the Reset
    // calls in the portrait test show, and the event is what starts the animation. Setting the
    // field first keeps the two in agreement.
    orientation->orientation = Orientation::Portrait;
    orientation->onOrientationChange.Raise(Orientation::Portrait);
    const float portrait = 14.5f * 1920.0f / 1080.0f;
    Frame(0.25f);
    // A frame of zero length lets the tween write the value reached in the frame before, without
    // moving it further.
    Frame(0.0f);
    const float midway = cam->orthographicSize();
    EXPECT_GT(midway, 14.5f);
    EXPECT_LT(midway, portrait);

    // Interrupts the animation halfway. The new size appears without a frame in between and
    // already includes the portrait factor: 2 * 25.78 is about 51.56.
    cc->SetZoom(2.0f);
    EXPECT_FLOAT_EQ(cam->orthographicSize(), 2.0f * portrait);
    // Gives a tween that was not stopped time to overwrite the size with its old target of about
    // 25.78.
    Frames(40);
    EXPECT_FLOAT_EQ(cam->orthographicSize(), 2.0f * portrait);  // the animation did not resume
}

TEST_F(CameraComponentTest, PopupSlidesInWithTheFade) {
    ZozuVeradi::PopupCanvas* holder = MakePopupCanvas();
    Build({SceneTable(1, "popup", {CameraNode(10)})});
    Show(project->scenes[0].Get());
    CameraComponent* cc = CameraOf(10);
    ASSERT_TRUE(cc && cc->renderCamera);
    Engine::Camera* cam = cc->renderCamera.Get();
    int completed = 0;
    // Opening places the camera at its start of -40 and attaches both canvases at once; the
    // callback has to wait for the end of the slide.
    cc->OpenPopup([&] { ++completed; });

    EXPECT_FLOAT_EQ(cam->transform()->localPosition().y, -40.0f);
    EXPECT_EQ(WorldCameraOf(holder->canvas), cam);
    EXPECT_EQ(WorldCameraOf(holder->fadeCanvas), cam);
    EXPECT_TRUE(holder->gameObject()->activeSelf());
    EXPECT_TRUE(holder->fadeCanvas->gameObject()->activeSelf());
    // A tween writes the value it reached in the previous step.
    Frame(0.25f);
    Frame(0.0f);
    // Strict bounds on both sides prove that slide and fade are under way together, neither still
    // at the start nor already at the end.
    EXPECT_GT(cam->transform()->localPosition().y, -40.0f);
    EXPECT_LT(cam->transform()->localPosition().y, 0.0f);
    EXPECT_GT(FadeOf(holder), 0.0f);
    EXPECT_LT(FadeOf(holder), 1.0f);
    EXPECT_EQ(completed, 0);
    Frames(30);
    EXPECT_NEAR(cam->transform()->localPosition().y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(FadeOf(holder), 1.0f);
    EXPECT_EQ(completed, 1);

    // At rest in the middle of a 16:9 screen.
    const Engine::Vector4 clip = Engine::Shader::GetGlobalVector("_PopupClipRect");
    // The vertical half extent equals the ratio of the two camera sizes, 14.5 / 17.5 = 0.8286, and
    // the horizontal one is three quarters of it, 0.6214.
    EXPECT_NEAR(clip.x, -0.6214f, 1e-3f);
    EXPECT_NEAR(clip.y, -0.8286f, 1e-3f);
    EXPECT_NEAR(clip.z, 0.6214f, 1e-3f);
    EXPECT_NEAR(clip.w, 0.8286f, 1e-3f);

    int hidden = 0;
    // Hiding runs the slide and fade backwards, then detaches the canvas from the camera and
    // deactivates both objects. Its callback is counted separately from the opening one.
    cc->HidePopup([&] { ++hidden; });
    Frames(40);
    EXPECT_NEAR(cam->transform()->localPosition().y, -40.0f, 1e-4f);
    EXPECT_FLOAT_EQ(FadeOf(holder), 0.0f);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(WorldCameraOf(holder->canvas), nullptr);
    EXPECT_FALSE(holder->gameObject()->activeSelf());
    EXPECT_FALSE(holder->fadeCanvas->gameObject()->activeSelf());
}

TEST_F(CameraComponentTest, FullscreenPopupJumpsAtOnce) {
    ZozuVeradi::PopupCanvas* holder = MakePopupCanvas();
    Build({SceneTable(1, "popup", {CameraNode(10)}, {"fullscreen", true})});
    Show(project->scenes[0].Get());
    CameraComponent* cc = CameraOf(10);
    ASSERT_TRUE(cc && cc->renderCamera);
    int completed = 0;
    cc->OpenPopup([&] { ++completed; });
    // A single frame is enough, since a fullscreen popup has no slide to wait for.
    Frame();
    EXPECT_FLOAT_EQ(cc->renderCamera->transform()->localPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(FadeOf(holder), 1.0f);
    EXPECT_EQ(completed, 1);
    // Fullscreen rectangle: g = 1 - 5.3333335 / 1.7777778 = -2.
    const Engine::Vector4 clip = Engine::Shader::GetGlobalVector("_PopupClipRect");
    // With g = -2 the edges are g - 1 = -3 and 1 - g = 3, wider than the screen's -1 to 1, so
    // nothing is cut off at the sides.
    EXPECT_NEAR(clip.x, -3.0f, 1e-3f);
    EXPECT_NEAR(clip.z, 3.0f, 1e-3f);
    EXPECT_NEAR(clip.w, 1.0f, 1e-3f);
}

// A hud popup only fades: it rests at -36.3 instead of rising to 0, and its callback is not called
// even after the fade has finished. Code that waits for that callback would wait forever.
TEST_F(CameraComponentTest, HudPopupStaysLowFadesInAndNeverCompletes) {
    ZozuVeradi::PopupCanvas* holder = MakePopupCanvas();
    Build({SceneTable(1, "hud_popup", {CameraNode(10)})});
    Show(project->scenes[0].Get());
    CameraComponent* cc = CameraOf(10);
    ASSERT_TRUE(cc && cc->renderCamera);
    int completed = 0;
    cc->OpenPopup([&] { ++completed; });
    Frames(40);
    EXPECT_FLOAT_EQ(cc->renderCamera->transform()->localPosition().y, -36.3f);
    EXPECT_FLOAT_EQ(FadeOf(holder), 1.0f);
    EXPECT_EQ(completed, 0);
}

TEST_F(CameraComponentTest, HudPopupCameraFollowsThePopupSlide) {
    MakePopupCanvas();
    Build({SceneTable(1, "popup", {CameraNode(10)}), SceneTable(2, "hud_popup", {CameraNode(20)})});
    Show(project->scenes[0].Get());
    // The hud popup scene is only made active, and OpenPopup is not called on it, so a matching
    // position can come only from the popup's slide.
    project->scenes[1]->gameObject()->SetActive(true);
    CameraComponent* popup = CameraOf(10);
    CameraComponent* hudPopup = CameraOf(20);
    ASSERT_TRUE(popup && hudPopup && popup->renderCamera && hudPopup->renderCamera);
    ASSERT_EQ(project->hudPopupScene->sceneCamera.Get(), hudPopup);
    popup->OpenPopup({});
    Frame(0.2f);
    const float y = popup->renderCamera->transform()->localPosition().y;
    // Makes sure the popup is still below its resting place; at 0 the comparison below would hold
    // for any divisor.
    EXPECT_LT(y, 0.0f);
    EXPECT_NEAR(hudPopup->renderCamera->transform()->localPosition().y, y / 1.107f, 1e-4f);
}

TEST_F(CameraComponentTest, SceneCameraIsTheLastCameraOfTheTreeAmongMeshes) {
    const Value mesh = Table({"mesh", QuadMesh(1, 1)});
    // Meshes before, between and after the cameras; one camera below a mesh node, the last
    // one made after a mesh on its own node.
    Build({SceneTable(1, "scene2d",
                      {NodeTable(10, mesh), CameraNode(11), NodeTable(12, mesh),
                       NodeTable(13, mesh, {"nodes", Value::List({CameraNode(14), NodeTable(15, mesh)})}),
                       NodeTable(16, Table({"camera", Value::NewMap(), "mesh", QuadMesh(1, 1)}))}),
           SceneTable(2, "scene2d", {NodeTable(20, mesh), NodeTable(21, mesh)})});
    ASSERT_TRUE(CameraOf(11) && CameraOf(14) && CameraOf(16) && MeshOf(16));
    // Cameras 11, 14 and 16 compete, and the last in tree order wins. A scene that has only meshes
    // ends up with no camera.
    EXPECT_EQ(project->scenes[0]->sceneCamera.Get(), CameraOf(16));
    EXPECT_EQ(project->scenes[1]->sceneCamera.Get(), nullptr);

    // Here the last camera is nested: 34 lies below mesh node 32 and still beats 31, which sits
    // higher in the tree, and the mesh after it changes nothing.
    Build({SceneTable(3, "scene2d",
                      {NodeTable(30, mesh), CameraNode(31),
                       NodeTable(32, mesh, {"nodes", Value::List({NodeTable(33, mesh), CameraNode(34)})}),
                       NodeTable(35, mesh)})});
    ASSERT_TRUE(CameraOf(34));
    EXPECT_EQ(project->scenes[0]->sceneCamera.Get(), CameraOf(34));
}

TEST_F(CameraComponentTest, PerspectiveSceneOfA3DBookUsesTheBookCamera) {
    auto* bookObject = Engine::GameObject::Create("book");
    auto* book = bookObject->AddComponent<FakeBook>();
    auto* ray = Engine::GameObject::Create("ray")->AddComponent<Engine::Camera>();
    // Starts from a value other than SolidColor, so the check after Reset can see that the book's
    // camera was really changed.
    ray->SetClearFlags(Engine::CameraClearFlags::Depth);
    book->rayCamera = ray;
    // The book has to be in place before Build, because the component already decides there
    // whether to create a camera of its own.
    ZozuVeradi::PlayerTestAccess::SetFlipBook(*player, book);
    Build({SceneTable(1, "scene3d",
                      {CameraNode(10, {"projection", "perspective", "background", Color32(1, 2, 3, 4)},
                                  {"position", Vector3(1, 2, 3)}),
                       CameraNode(11)})});
    CameraComponent* perspective = CameraOf(10);
    ASSERT_NE(perspective, nullptr);
    EXPECT_FALSE(perspective->renderCamera);
    EXPECT_FALSE(perspective->raycaster);

    // With no camera of its own, the component applies its background to the book's camera, again
    // with alpha forced to 255.
    perspective->Reset();
    EXPECT_EQ(ray->clearFlags(), Engine::CameraClearFlags::SolidColor);
    EXPECT_EQ(Color32(ray->backgroundColor()), Color32(1, 2, 3, 255));

    perspective->transform()->SetPosition({4, 5, 6});
    perspective->UpdatePosition();
    // A count of exactly 1 also shows that neither Build nor Reset has moved the book's camera;
    // only UpdatePosition does.
    EXPECT_EQ(book->targets, 1);
    EXPECT_EQ(book->targetPosition, Vector3(4, 5, 6));

    // Without a camera of its own a popup completes at once.
    int completed = 0;
    // No frame is stepped, so both callbacks must run inside the calls themselves. Otherwise a
    // caller waiting for the popup would hang in such a scene.
    perspective->OpenPopup([&] { ++completed; });
    perspective->HidePopup([&] { ++completed; });
    EXPECT_EQ(completed, 2);

    // An orthographic camera in the same book still gets its own camera, and never moves the
    // book's camera.
    ASSERT_TRUE(CameraOf(11)->renderCamera);
    CameraOf(11)->UpdatePosition();
    EXPECT_EQ(book->targets, 1);
}

TEST_F(CameraComponentTest, DestroyingTheComponentStopsItsSlide) {
    MakePopupCanvas();
    Build({SceneTable(1, "popup", {CameraNode(10)})});
    Show(project->scenes[0].Get());
    CameraComponent* cc = CameraOf(10);
    ASSERT_TRUE(cc && cc->renderCamera);
    int completed = 0;
    cc->OpenPopup([&] { ++completed; });
    Frame(0.1f);
    // Destroyed in the middle of the slide. The callback belongs to a popup that no longer exists,
    // so a tween that outlives the component must not call it.
    Engine::Destroy(cc);
    Frames(40);
    EXPECT_EQ(completed, 0);
}

// The function is static and takes the camera's viewport point, the aspect ratio and the
// fullscreen flag, so it needs neither the fixture nor a screen.
TEST(CameraComponentClip, PopupClipRectangleOnAWideScreen) {
    const Engine::Vector4 r = CameraComponent::PopupClipRect({0.5f, 0.5f, 10.0f}, 1.7777778f, false);
    EXPECT_NEAR(r.x, -0.6214f, 1e-4f);
    EXPECT_NEAR(r.y, -0.8286f, 1e-4f);
    EXPECT_NEAR(r.z, 0.6214f, 1e-4f);
    EXPECT_NEAR(r.w, 0.8286f, 1e-4f);
    // Off centre, the rectangle moves with the camera's point.
    const Engine::Vector4 moved = CameraComponent::PopupClipRect({0.75f, 0.5f, 10.0f}, 1.7777778f, false);
    // Viewport coordinates run from 0 to 1 and the rectangle from -1 to 1, so a shift of 0.25
    // becomes 0.25 * 2 = 0.5. Both edges move by the same amount, which keeps the width.
    EXPECT_NEAR(moved.x - r.x, 0.5f, 1e-4f);
    EXPECT_NEAR(moved.z - r.z, 0.5f, 1e-4f);
}
