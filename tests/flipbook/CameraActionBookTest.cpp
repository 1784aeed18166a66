// The camera action in the hardcover sample book: its pop-up page gets a perspective page
// camera and a camera action. The page is drawn by the book's own camera, which follows the
// camera node while the action moves and turns it, and the book's moving count is raised for
// the move and lowered once at its end or stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/io/Files.h"
#include "flipbook/CameraControl.h"
#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"
#include "player/actions/CameraAction.h"
#include "player/actions/CounterAction.h"
#include "player/components/CameraComponent.h"
#include "player/tree/Node.h"
#include "tests/flipbook/BookFixture.h"

namespace {

using namespace flipbooktest;
using Engine::Vector3;
using ZozuVeradi::Actions::CameraAction;

constexpr int kPopUpPage = 13;
constexpr int kCameraNode = 1390;
constexpr int kAction = 1391;
constexpr int kCompleteCounter = 1392;
const Vector3 kRest{0, 30, -50};
const Vector3 kGoal{0, 20, -40};

class CameraActionBookTest : public BookFixture {
 protected:
  // A copy of the built sample book whose pop-up page holds the camera and the action.
  std::string SampleWithCamera() {
    const std::filesystem::path from = std::filesystem::path(PB_BINARY_DIR) / "assets/flip";
    const std::string dir = root_ + "/books/flip-camera";
    std::filesystem::create_directories(dir);
    for (const auto& entry : std::filesystem::directory_iterator(from))
      if (entry.path().filename() != "out.datalzf") std::filesystem::copy(entry.path(), dir + "/" + entry.path().filename().string(),
                                                                          std::filesystem::copy_options::recursive);
    auto packed = Engine::Files::ReadAll((from / "out.datalzf").string());
    if (!packed) return {};
    Value root = BOR::Decode(Lzf::Decompress(*packed));
    if (!root.IsMap()) return {};
    for (Value& scene : *root.AsMap()->Get("scenes").AsList()) {
      if (scene.AsMap()->Get("id").ToDouble() != kPopUpPage) continue;
      scene.AsMap()->Get("nodes").AsList()->push_back(
          Value::Map({"id", kCameraNode, "name", "Camera", "position", kRest, "components",
                      Value::Map({"camera", Value::Map({"projection", "perspective"})})}));
      Value actions = scene.AsMap()->Get("actions");
      actions.AsList()->push_back(Value::Map(
          {"type", "Camera", "id", kAction, "object", kCameraNode, "ease_function", "Power1", "target_vector", kGoal, "target_rotation",
           Vector3(-20, 10, 0), "target_zoom", 1.5f, "time", 1.0f, "relations",
           Value::List({Value::Map({"action", kCompleteCounter, "in", "Start", "out", "Complete"})})}));
      actions.AsList()->push_back(Value::Map({"type", "Counter", "id", kCompleteCounter}));
    }
    WriteBook("flip-camera", root);
    return dir;
  }

  bool OpenPopUpPage() {
    const std::string dir = SampleWithCamera();
    // Page nodes are made when their page is first shown, once the 3D book exists: only then
    // does a perspective page camera know to leave the drawing to the book's camera.
    player_->setup.postInitializeScenes = true;
    if (dir.empty()) return Failed("no sample book");
    // The sample's pictures are decoded off the main thread: the wait is bounded by the clock.
    bool done = false, failed = false;
    player_->Load("flip", dir, [&] { done = true; }, [&](Player::Error) { failed = true; });
    if (!StepUntilWall([&] { return done || failed; }, 30.0, 1.0f / 60.0f) || !done) return Failed("not loaded");
    if (!Settle()) return Failed("first page did not settle");
    Scene* page = SceneById(kPopUpPage);
    if (!page) return Failed("no pop-up page");
    player_->SwitchToScene(page);
    if (!StepUntil([&] { return player_->GetCurrentPage() == page; }, 600)) return Failed("pop-up page not shown");
    return Settle() || Failed("pop-up page did not settle");
  }

  static bool Failed(const char* why) {
    ADD_FAILURE() << why;
    return false;
  }

  CameraAction* Action() const {
    return dynamic_cast<CameraAction*>(player_->project()->GetAction(kAction).get());
  }
  int Completed() const {
    auto* counter = dynamic_cast<ZozuVeradi::Actions::CounterAction*>(player_->project()->GetAction(kCompleteCounter).get());
    return counter ? counter->value : -1;
  }
  Engine::Transform* CameraNode() const { return player_->project()->GetNode(kCameraNode)->transform(); }
  FlipBook::CameraControl* Control() const { return book()->cameraControl.Get(); }
  Engine::Transform* BookCamera() const { return Control()->cameraTransform.Get(); }
};

TEST_F(CameraActionBookTest, TheBookCameraFollowsTheCameraNodeDuringTheMove) {
  ASSERT_TRUE(OpenPopUpPage());
  ASSERT_NE(Action(), nullptr);
  ASSERT_EQ(SceneById(kPopUpPage)->type, Scene::Type::Scene3D);
  ZozuVeradi::Components::CameraComponent* camera = SceneById(kPopUpPage)->sceneCamera.Get();
  ASSERT_NE(camera, nullptr);
  // The page has no camera of its own: the book's draws it.
  EXPECT_EQ(camera->renderCamera.Get(), nullptr);
  ASSERT_EQ(book()->CameraMoving(), 0);
  const Vector3 before = BookCamera()->position();

  Action()->Start();
  EXPECT_EQ(book()->CameraMoving(), 1);
  int most = 1;
  float lastGap = 1e9f;
  bool closing = true;
  for (int i = 0; i < 40; ++i) {
    Step(1);
    most = std::max(most, book()->CameraMoving());
    // Every step hands the node's pose to the book camera.
    EXPECT_NEAR(Vector3::Distance(Control()->targetPosition, CameraNode()->position()), 0.0f, 1e-3f) << i;
    const float gap = Vector3::Distance(BookCamera()->position(), CameraNode()->position());
    if (i > 5 && gap > lastGap + 1e-3f) closing = false;
    lastGap = gap;
  }
  EXPECT_TRUE(closing);
  EXPECT_EQ(most, 1);
  EXPECT_GT(Vector3::Distance(BookCamera()->position(), before), 1.0f);
  ASSERT_TRUE(StepUntil([&] { return Completed() > 0; }, 120));
  EXPECT_EQ(Completed(), 1);
  EXPECT_EQ(book()->CameraMoving(), 0);
  EXPECT_NEAR(Vector3::Distance(CameraNode()->localPosition(), kGoal), 0.0f, 1e-3f);
  EXPECT_NEAR(Vector3::Distance(Control()->targetPosition, CameraNode()->position()), 0.0f, 1e-3f);
  // The node was turned to the negated rotation; the book camera took it as its target.
  const Engine::Quaternion turned = Engine::Quaternion::Euler(Vector3(20, -10, 0));
  EXPECT_NEAR(std::fabs(Engine::Quaternion::Dot(CameraNode()->rotation(), turned)), 1.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(Engine::Quaternion::Dot(Control()->targetRotation, turned)), 1.0f, 1e-4f);
  EXPECT_NEAR(camera->Zoom(), 1.5f, 1e-5f);
  Step(30);
  EXPECT_EQ(book()->CameraMoving(), 0);
  EXPECT_EQ(Completed(), 1);
}

TEST_F(CameraActionBookTest, StoppingOrRestartingReleasesTheHoldOnce) {
  ASSERT_TRUE(OpenPopUpPage());
  ASSERT_NE(Action(), nullptr);
  Action()->Start();
  Step(10);
  EXPECT_EQ(book()->CameraMoving(), 1);
  // Started again: the running move is stopped (its hold goes) and a new one holds.
  Action()->Start();
  EXPECT_EQ(book()->CameraMoving(), 1);
  Step(10);
  Action()->Stop();
  EXPECT_EQ(book()->CameraMoving(), 0);
  Action()->StopPlaying();
  Step(90);
  EXPECT_EQ(book()->CameraMoving(), 0);
  EXPECT_EQ(Completed(), 0);
  // A move of the book's own still counts as usual afterwards.
  Control()->BeginCameraMove();
  Action()->ResetAction();
  EXPECT_EQ(book()->CameraMoving(), 1);
  Control()->EndCameraMove();
}

}  // namespace
