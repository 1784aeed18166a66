/*
 * Checks camera projection against values worked out by hand, on a 200 by 100 screen with the null
 * backend. Points go from world to screen and back, with the third component carrying the distance
 * along the camera's forward axis. Later tests cover viewport rectangles, render targets and the
 * camera list. The two Screen tests run without a render system and share its static size and safe
 * area, so they put the size back at the end.
 */
#include <gtest/gtest.h>

#include "tests/engine/render/RenderTestUtil.h"
#include "engine/render/Screen.h"

using namespace Engine;
using namespace RenderTest;

namespace {

class CameraMath : public RenderTest::RenderFixture {
 protected:
  void SetUp() override {
    StartRenderer(RenderBackend::Null, 200, 100);
  }
  Camera* Make(Vector3 position, Vector3 euler = {}) {
    auto* go = GameObject::Create("cam");
    go->transform()->SetPosition(position);
    go->transform()->SetEulerAngles(euler);
    return go->AddComponent<Camera>();
  }
};

void ExpectVec(Vector3 got, Vector3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

TEST_F(CameraMath, OrthographicScreenPoints) {
  Camera* cam = Make({0, 0, -10});
  cam->SetOrthographic(true);
  // The size is half the view height, so the view spans 10 units vertically and, at aspect 2, 20
  // horizontally: 10 pixels per unit. World x = 5 then lands at (5 + 10) * 10 = 150.
  cam->SetOrthographicSize(5);
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
  ExpectVec(cam->WorldToScreenPoint({0, 0, 0}), {100, 50, 10});
  ExpectVec(cam->WorldToScreenPoint({10, 5, 0}), {200, 100, 10});
  ExpectVec(cam->WorldToScreenPoint({-10, -5, 3}), {0, 0, 13});
  // Depth 3 is counted from the camera at z = -10, which gives world z = -7.
  ExpectVec(cam->ScreenToWorldPoint({0, 0, 3}), {-10, -5, -7});
  ExpectVec(cam->ScreenToWorldPoint({150, 75, 10}), {5, 2.5f, 0});
  ExpectVec(cam->WorldToViewportPoint({5, 0, 1}), {0.75f, 0.5f, 11});
  ExpectVec(cam->ViewportToWorldPoint({0, 1, 10}), {-10, 5, 0});
  const Ray ray = cam->ScreenPointToRay({150, 50, 0});
  ExpectVec(ray.direction, {0, 0, 1});
  // The ray starts on the near plane, not at the camera position.
  ExpectVec(ray.origin, {5, 0, -10 + cam->nearClipPlane()});
}

TEST_F(CameraMath, PerspectiveScreenPoints) {
  Camera* cam = Make({0, 0, 0});
  cam->SetFieldOfView(90);
  // tan(45) = 1: at distance d the view spans +-d vertically and +-2d horizontally.
  ExpectVec(cam->WorldToScreenPoint({0, 0, 4}), {100, 50, 4});
  // At distance 4 the half extents are 8 by 4, so (4, 2) is halfway from the centre to the edge on
  // both axes: 100 + 50 and 50 + 25.
  ExpectVec(cam->WorldToScreenPoint({4, 2, 4}), {150, 75, 4});
  ExpectVec(cam->WorldToScreenPoint({8, -4, 4}), {200, 0, 4});
  ExpectVec(cam->ScreenToWorldPoint({150, 75, 4}), {4, 2, 4});
  const Ray ray = cam->ScreenPointToRay({200, 100, 0});
  ExpectVec(ray.direction, Vector3(2, 1, 1).normalized());
  EXPECT_NEAR(ray.origin.z, cam->nearClipPlane(), 1e-4f);
  // Near and far planes map to the ends of the GL depth range.
  const Matrix4x4 p = cam->projectionMatrix();
  // The camera is unrotated at the origin, so world points can go straight into the projection.
  // Positive z is forward here, unlike the usual OpenGL eye space.
  const Vector4 n = p * Vector4(0, 0, cam->nearClipPlane(), 1);
  const Vector4 f = p * Vector4(0, 0, cam->farClipPlane(), 1);
  EXPECT_NEAR(n.z / n.w, -1.0f, 1e-4f);
  EXPECT_NEAR(f.z / f.w, 1.0f, 1e-3f);
}

TEST_F(CameraMath, RotatedCameraLooksAlongItsForward) {
  // Euler (0, 90, 0) turns forward into +x.
  Camera* cam = Make({1, 2, 3}, {0, 90, 0});
  cam->SetFieldOfView(60);
  ExpectVec(cam->WorldToScreenPoint({6, 2, 3}), {100, 50, 5});
  for (const Vector3 p : {Vector3(1, 0, 0), Vector3(17, 2.5f, 3), Vector3(9, 4, -2)}) {
    const Vector3 s = cam->WorldToScreenPoint(p);
    ExpectVec(cam->ScreenToWorldPoint(s), p, 2e-3f);
  }
  // Screen right is world -z for this camera (x axis turned by 90 degrees about y).
  EXPECT_GT(cam->WorldToScreenPoint({6, 2, 2}).x, 100);
}

TEST_F(CameraMath, ViewportRectAndTargetTexture) {
  Camera* cam = Make({0, 0, -10});
  cam->SetOrthographic(true);
  cam->SetOrthographicSize(5);
  // The rectangle is in fractions of the target: the right half is 100 by 100 pixels, starting at
  // x = 100. Screen points include that offset, hence the centre at 150.
  cam->SetRect(Rect(0.5f, 0, 0.5f, 1));
  EXPECT_EQ(cam->pixelRect(), Rect(100, 0, 100, 100));
  EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);
  ExpectVec(cam->WorldToScreenPoint({0, 0, 0}), {150, 50, 10});
  cam->SetRect(Rect(0, 0, 1, 1));
  // Sizes now come from the 40 by 10 texture and no longer from the screen.
  cam->SetTargetTexture(RenderTexture::Create(40, 10));
  EXPECT_EQ(cam->targetWidth(), 40);
  EXPECT_FLOAT_EQ(cam->aspect(), 4.0f);
  ExpectVec(cam->WorldToScreenPoint({0, 0, 0}), {20, 5, 10});
  cam->SetAspect(1.5f);
  EXPECT_FLOAT_EQ(cam->aspect(), 1.5f);
  cam->ResetAspect();
  EXPECT_FLOAT_EQ(cam->aspect(), 4.0f);
}

TEST_F(CameraMath, MainCameraAndDrawingOrder) {
  Camera* a = Make({0, 0, 0});
  Camera* b = Make({0, 0, 0});
  Camera* c = Make({0, 0, 0});
  a->SetDepth(5);
  b->SetDepth(-1);
  c->SetDepth(2);
  c->SetTargetTexture(RenderTexture::Create(8, 8));
  EXPECT_EQ(Camera::main(), nullptr);
  a->gameObject()->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), a);
  // The camera with a target texture comes first although its depth 2 is above b's -1; depth
  // orders the remaining two.
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{c, b, a}));
  b->SetEnabled(false);
  a->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{c}));
  // The tag is still set, but an inactive object does not count as the main camera.
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(Screen, StandInSizeWithoutARenderSystem) {
  ASSERT_EQ(RenderSystem::current(), nullptr);
  EXPECT_EQ(Screen::width(), 1024);
  EXPECT_EQ(Screen::height(), 768);
  Screen::SetResolution(640, 480);
  EXPECT_EQ(Screen::width(), 640);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 640, 480));
  // The size is static and would otherwise carry over into later tests of the same process.
  Screen::SetResolution(1024, 768);
}

TEST(Screen, SafeAreaStandInUntilReset) {
  ASSERT_EQ(RenderSystem::current(), nullptr);
  Screen::SetSafeArea(Rect(40, 10, 900, 700));
  EXPECT_EQ(Screen::safeArea(), Rect(40, 10, 900, 700));
  // A set area stays as set through a resize; once reset it is the whole screen again.
  Screen::SetResolution(800, 600);
  EXPECT_EQ(Screen::safeArea(), Rect(40, 10, 900, 700));
  Screen::ResetSafeArea();
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 800, 600));
  Screen::SetResolution(1024, 768);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1024, 768));
}
