/*
 * Drives the camera rig of the book one simulated frame at a time and checks where the camera
 * stands, how it turns and when it counts as moving. The fixture builds an app, an event system
 * and a rig, and queues mouse events and accelerometer readings that the next step consumes. View
 * changes run as a tween that moves the wrapper along an arc and holds cameraMoving above zero.
 * Tilt and drag turn the rotator instead, and both need that count back at zero, so their tests
 * settle in the Front view first. The remaining tests cover the book centre offset, easing to an
 * external target and the depth texture mode.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Core.h"
#include "engine/input/Accelerometer.h"
#include "engine/input/BaseRaycaster.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "flipbook/CameraControl.h"
#include "flipbook/CameraRig.h"
#include "flipbook/Cover.h"
#include "foundation/tween/Tween.h"
#include "player/Player.h"
#include "player/QualityManager.h"

using namespace Engine;
using FlipBook::CameraControl;
using FlipBook::CameraView;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// The arc lies in the y-z plane around this point. Top stands right above its look-at point, with
// equal x and z, which is why that view looks straight down.
const Vector3 kArcCenter{0.0f, 3.75f, -1.7f};
const Vector3 kTopPosition{0.0f, 71.7f, -2.9f};
const Vector3 kTopLookAt{0.0f, 1.7f, -2.9f};
const Vector3 kFrontPosition{0.0f, 35.4f, -69.2f};
const Vector3 kFrontLookAt{0.0f, 11.2f, -2.4f};

// Hits every object it was given, wherever the pointer is.
class EverywhereRaycaster : public BaseRaycaster {
public:
    std::vector<Ref<GameObject>> targets;
    void Raycast(const PointerEventData&, std::vector<RaycastResult>& results) override {
        for (const auto& t : targets) {
            // Empty entries produce no hit, so the list may hold a reference whose object is gone.
            if (!t) continue;
            RaycastResult r;
            r.gameObject = t;
            r.module = this;
            results.push_back(r);
        }
    }
    Camera* eventCamera() const override { return nullptr; }
};

// The tolerance applies to each axis on its own, not to the distance between the points.
void ExpectNear(const Vector3& got, const Vector3& want, float tol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Where the arc puts the wrapper at eased progress f from `from` to `to`.
Vector3 ArcPoint(const Vector3& from, const Vector3& to, float f) {
    // Distance and angle around kArcCenter are interpolated separately, which gives a widening arc
    // and not a straight line. From Top (distance 67.96, angle 91.0 degrees) to Front (74.55,
    // 154.9 degrees), f = 0.5 gives 71.26 at about 123 degrees, so y is near 63.6 and z near
    // -40.5. Both angles lie between 90 and 180 degrees, so the plain blend needs no wrap-around.
    const float dc = std::sqrt((from.y - kArcCenter.y) * (from.y - kArcCenter.y) +
                               (from.z - kArcCenter.z) * (from.z - kArcCenter.z));
    const float dt = std::sqrt((to.y - kArcCenter.y) * (to.y - kArcCenter.y) + (to.z - kArcCenter.z) * (to.z - kArcCenter.z));
    const float ac = std::atan2(from.y - kArcCenter.y, from.z - kArcCenter.z);
    const float at = std::atan2(to.y - kArcCenter.y, to.z - kArcCenter.z);
    const float d = dc + (dt - dc) * f;
    const float phi = ac + (at - ac) * f;
    return {0.0f, kArcCenter.y + d * std::sin(phi), kArcCenter.z + d * std::cos(phi)};
}

// Signed angle in -180..180 from an Euler angle in 0..360.
float Signed(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }

// Holds one running app with a single rig, new for each test. The members are public because the
// lambdas in the case tables reach them through a CameraControlTest reference, which protected
// access would refuse.
class CameraControlTest : public ::testing::Test {
public:
    App app;
    EventSystem* events = nullptr;
    CameraControl* cam = nullptr;

    void SetUp() override {
        // The width fixes the drag scale: at 1000 pixels, 10 pixels make one drag unit. The size
        // also makes (500, 375) the centre that PressAndDrag presses.
        Screen::SetResolution(1000, 750);
        events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        cam = FlipBook::CreateCameraRig();
        // One frame runs before the test body, so the rig has already done its first-frame work
        // and stands in the Top framing.
        Step();
    }

    void Step(float dt = kFrame) { app.Step(dt); }
    void Steps(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) Step(dt);
    }
    // Counts the tweens registered under the camera control as key, so tweens of other owners do
    // not disturb the result.
    int OwnTweens() const {
        int n = 0;
        Tween::Iterate(Tween::Key(cam), [&](const Tween::TweenPtr&) { ++n; });
        return n;
    }
    // Front view, move finished and the parallax angle settled.
    void SettleInFront() {
        cam->SetCameraView(CameraView::Front);
        // 30 frames of 0.05 s are 1.5 s, longer than the one second move, so the move has ended
        // before the count is checked.
        Steps(30, 0.05f);
        // A failed assertion leaves only this helper; the calling test goes on without the
        // settling frames below.
        ASSERT_EQ(cam->cameraMoving, 0);
        Steps(180);
    }
    // Only queues the event. Nothing reacts until the next Step.
    void Mouse(InputEvent::Type type, float x, float y) {
        InputEvent e;
        e.type = type;
        e.button = 0;
        e.position = {x, y};
        Input::Queue(e);
    }
    // Presses at the screen centre (one frame), then moves by (dx, dy) pixels (one frame).
    void PressAndDrag(float dx, float dy) {
        // Press and movement go into separate frames, so the control first records the press point
        // and then sees a distance from it.
        Mouse(InputEvent::Type::MouseDown, 500, 375);
        Step();
        Mouse(InputEvent::Type::MouseMove, 500 + dx, 375 + dy);
        Step();
    }
    // Queues perFrame equal readings before each frame. The filter works per reading, so ten a
    // frame bring it close to the fed value quickly: about 45 % of the gap is left after one frame
    // and practically nothing after thirty.
    void Feed(const Vector3& a, int frames, int perFrame = 10) {
        for (int f = 0; f < frames; ++f) {
            for (int i = 0; i < perFrame; ++i) app.Get<Accelerometer>().Queue(a);
            Step();
        }
    }
};

}  // namespace

TEST_F(CameraControlTest, CreationMovesInstantlyToTheTopFraming) {
    EXPECT_EQ(cam->cameraView(), CameraView::Top);
    EXPECT_EQ(cam->cameraMoving, 0);
    EXPECT_EQ(OwnTweens(), 0);
    ExpectNear(cam->cameraWrapper->localPosition(), kTopPosition, 1e-3f);
    ExpectNear(cam->lookAt, kTopLookAt, 1e-5f);
    // Looking straight down on the book.
    ExpectNear(cam->cameraTransform->forward(), Vector3(0, -1, 0), 1e-4f);
    // The easing target starts at the camera's own position, so a counted move that sets no target
    // leaves the camera where it is.
    ExpectNear(cam->targetPosition, cam->cameraTransform->position(), 1e-4f);
    // Sorting and projection are independent here: transparent objects sort orthographically
    // although the projection stays perspective.
    EXPECT_EQ(cam->rayCamera->transparencySortMode(), TransparencySortMode::Orthographic);
    EXPECT_TRUE(cam->rayCamera->sortsOrthographically());
    EXPECT_FALSE(cam->rayCamera->orthographic());
    EXPECT_FLOAT_EQ(cam->accelerationValue, 0.0f);
}

TEST_F(CameraControlTest, RigHierarchyAndBothFramingsShowTheBook) {
    // The chain is rotator, wrapper, camera. Tilt, drag and the book centre act on the rotator,
    // the view arc on the wrapper, and the eased external target on the camera itself, so they can
    // combine without overwriting one another.
    EXPECT_EQ(cam->cameraWrapper->parent(), cam->rotator.Get());
    EXPECT_EQ(cam->cameraTransform->parent(), cam->cameraWrapper.Get());
    EXPECT_EQ(cam->gameObject()->transform(), cam->rotator.Get());
    EXPECT_FALSE(cam->rayCamera->orthographic());
    EXPECT_FLOAT_EQ(cam->rayCamera->fieldOfView(), FlipBook::kRigFieldOfView);
    // A book object scaled by 7.5 lying on the table (y 0) under the Top look-at point: boards
    // x +-3.4, page height +-2.3625 in its own units.
    const float s = 7.5f;
    // A fixed 4:3 aspect keeps the framing check independent of the screen set up by the fixture.
    cam->rayCamera->SetAspect(4.0f / 3.0f);
    for (CameraView view : {CameraView::Top, CameraView::Front}) {
        SCOPED_TRACE(static_cast<int>(view));
        cam->SetCameraView(view);
        Steps(30, 0.05f);
        // The corners are at x +-25.5 and z about -20.6 and 14.8, that is 17.7 either side of the
        // look-at point's -2.9.
        for (float x : {-3.4f * s, 3.4f * s}) {
            for (float z : {-2.3625f * s, 2.3625f * s}) {
                const Vector3 corner{x, 0.0f, kTopLookAt.z + z};
                const Vector3 v = cam->rayCamera->WorldToViewportPoint(corner);
                EXPECT_GT(v.x, 0.0f);
                EXPECT_LT(v.x, 1.0f);
                EXPECT_GT(v.y, 0.0f);
                EXPECT_LT(v.y, 1.0f);
                // Positive depth is needed as well, because a point behind the camera can also
                // project into the 0..1 range.
                EXPECT_GT(v.z, 0.0f);
            }
        }
    }
}

TEST_F(CameraControlTest, SettingTheSameViewTwiceStartsOneMove) {
    cam->SetCameraView(CameraView::Front);
    cam->SetCameraView(CameraView::Front);
    // The count rises inside SetCameraView itself, before a frame has run, and the repeated call
    // adds neither a hold nor a tween.
    EXPECT_EQ(cam->cameraMoving, 1);
    EXPECT_EQ(OwnTweens(), 1);
    EXPECT_EQ(cam->cameraView(), CameraView::Front);
    // Setting Top while already Top moves nothing either.
    Steps(30, 0.05f);
    // The Front move has ended by now, so the single hold and tween below belong to the move back
    // to Top.
    cam->SetCameraView(CameraView::Top);
    cam->SetCameraView(CameraView::Top);
    EXPECT_EQ(cam->cameraMoving, 1);
    EXPECT_EQ(OwnTweens(), 1);
}

TEST_F(CameraControlTest, InitialAndNoneStoreTheViewWithoutMoving) {
    for (CameraView v : {CameraView::Initial, CameraView::None}) {
        // Neither view has a framing to go to, so the wrapper must stay where it was just before
        // the call.
        const Vector3 before = cam->cameraWrapper->localPosition();
        cam->SetCameraView(v);
        EXPECT_EQ(cam->cameraView(), v);
        EXPECT_EQ(cam->cameraMoving, 0);
        EXPECT_EQ(OwnTweens(), 0);
        Step();
        ExpectNear(cam->cameraWrapper->localPosition(), before, 1e-5f);
    }
}

TEST_F(CameraControlTest, LaterMovesFollowTheEasedArcForOneSecond) {
    // A tween applies, in each frame, the progress its clock had reached before that frame:
    // after n frames of 0.05 s the move shows progress (n - 1) * 0.05.
    struct Case {
        // Counted from the start of the move, not from the previous case; the loop runs just the
        // difference.
        int frames;
        float eased;  // easeInOutQuart by hand
    };
    // The quartic ease is 8 t^4 in its first half, so t = 0.25 gives 8 / 256 = 0.03125. By
    // symmetry t = 0.75 gives 1 - q = 0.96875.
    const float q = 8.0f * 0.25f * 0.25f * 0.25f * 0.25f;
    const Case cases[] = {{6, q}, {11, 0.5f}, {16, 1.0f - q}, {21, 1.0f}};
    cam->SetCameraView(CameraView::Front);
    int done = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Steps(c.frames - done, 0.05f);
        done = c.frames;
        const Vector3 p = cam->cameraWrapper->localPosition();
        ExpectNear(p, ArcPoint(kTopPosition, kFrontPosition, c.eased), 2e-3f);
        // The look-at point travels in a straight line while the position follows the arc. Half
        // way it is at (0, 6.45, -2.65).
        const Vector3 look = kTopLookAt + (kFrontLookAt - kTopLookAt) * c.eased;
        ExpectNear(cam->lookAt, look, 1e-4f);
        ExpectNear(cam->cameraWrapper->forward(), (look - p).normalized(), 1e-4f);
        EXPECT_NEAR(cam->accelerationValue, c.eased, 1e-5f);
        // The tilt angle grows with the same eased progress, 0.625 degrees in the first case and
        // 10 half way, so parallax fades in with the move.
        EXPECT_NEAR(cam->accTargetAngle, 20.0f * c.eased, 1e-4f);
        // The last case is left out because the count has dropped to zero there and the position
        // has reached the Front limit itself.
        if (c.eased < 1.0f) {
            EXPECT_EQ(cam->cameraMoving, 1);
            EXPECT_GT(p.z, kFrontPosition.z);
            EXPECT_LT(p.z, kTopPosition.z);
        }
        if (c.eased == 0.5f) {
            // Half way in time: strictly between the framings (early on the widening arc
            // rises above the Top height).
            EXPECT_GT(p.y, kFrontPosition.y);
            EXPECT_LT(p.y, kTopPosition.y);
        }
    }
    ExpectNear(cam->cameraWrapper->localPosition(), kFrontPosition, 2e-3f);
    EXPECT_EQ(cam->cameraMoving, 0);
    EXPECT_EQ(OwnTweens(), 0);
    EXPECT_FLOAT_EQ(cam->accCurAngle, 20.0f);
    // And back: the Top framing again after one more second.
    cam->SetCameraView(CameraView::Top);
    // Eleven frames show progress 0.5 by the rule above, and ten more bring it to 1.
    Steps(11, 0.05f);
    ExpectNear(cam->cameraWrapper->localPosition(), ArcPoint(kFrontPosition, kTopPosition, 0.5f), 2e-3f);
    Steps(10, 0.05f);
    ExpectNear(cam->cameraWrapper->localPosition(), kTopPosition, 2e-3f);
    EXPECT_EQ(cam->cameraMoving, 0);
}

TEST_F(CameraControlTest, CameraMovingNeverGoesNegative) {
    // Each case acts on the fixture through a plain function pointer, so its lambda cannot capture
    // anything. The expected count is read after one further frame.
    struct Case {
        const char* name;
        void (*run)(CameraControlTest&);
        int after;
    };
    const Case cases[] = {
        {"extra ends", [](CameraControlTest& t) { for (int i = 0; i < 3; ++i) t.cam->EndCameraMove(); }, 0},
        {"begin then two ends",
         [](CameraControlTest& t) {
             t.cam->BeginCameraMove();
             t.cam->EndCameraMove();
             t.cam->EndCameraMove();
         },
         0},
        {"two begins one end",
         [](CameraControlTest& t) {
             t.cam->BeginCameraMove();
             t.cam->BeginCameraMove();
             t.cam->EndCameraMove();
         },
         1},
        {"end during own move",
         [](CameraControlTest& t) {
             t.cam->SetCameraView(CameraView::Front);
             // This takes the count from 1 to 0 early. When the move itself finishes later it
             // finds 0 and must not go below it.
             t.cam->EndCameraMove();
             t.Steps(30, 0.05f);
         },
         0},
        {"disabled during a move",
         [](CameraControlTest& t) {
             t.cam->SetCameraView(CameraView::Front);
             t.cam->BeginCameraMove();
             // Half a second leaves the one second move unfinished, with two holds on the count:
             // its own and the one added by hand.
             t.Step(0.5f);
             t.cam->SetEnabled(false);
             // Disabling drops both holds at once and removes the tween, so no later completion
             // can lower the count again.
             EXPECT_EQ(t.cam->cameraMoving, 0);
             EXPECT_EQ(t.OwnTweens(), 0);
             t.cam->SetEnabled(true);
             t.Steps(30, 0.05f);
         },
         0},
        {"written below zero", [](CameraControlTest& t) { t.cam->cameraMoving = -3; t.Step(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam->SetCameraView(CameraView::Top);
        Steps(30, 0.05f);
        // A case may leave a hold behind, as "two begins one end" does, so the count is cleared
        // after returning to Top.
        cam->cameraMoving = 0;
        c.run(*this);
        Step();
        EXPECT_EQ(cam->cameraMoving, c.after);
        cam->cameraMoving = 0;
    }
}

TEST_F(CameraControlTest, ParallaxWorksAgainAfterTheCounterWasDrivenTooLow) {
    SettleInFront();
    // If surplus ends were remembered, the count would stay below zero and a later move would only
    // bring it back to zero instead of above it.
    cam->EndCameraMove();
    cam->EndCameraMove();
    cam->cameraMoving = -1;
    Feed({0.0f, -0.8f, 0.0f}, 30);
    EXPECT_GT(cam->targetAcc.x, 0.5f);
    // One move started now and ended holds parallax off only while it runs.
    cam->BeginCameraMove();
    // While the count is above zero each frame forces the filtered reading to zero, whatever it
    // had reached.
    Step();
    EXPECT_EQ(cam->targetAcc, Vector3::zero);
    cam->EndCameraMove();
    Feed({0.0f, -0.8f, 0.0f}, 30);
    EXPECT_GT(cam->targetAcc.x, 0.5f);
}

TEST_F(CameraControlTest, AccelerometerParallaxStaysWithinItsLimits) {
    // Worked example: acceleration (-0.2, -0.8, 0) becomes targetAcc (0.8, 0.2, 0), so pitch is
    // -(16 - 10) = -6 and yaw is 30 * 0.2 = 6. With (-5, -5, 0) the raw angles of -90 and 150 are
    // held at -13 and 20. Cases with an angle inside the limits get the wider tolerance.
    struct Case {
        Vector3 acceleration;
        float pitch;
        float yaw;
        float tol;
    };
    // targetAcc = (-a.y, -a.x, a.z); pitch = clamp(-(20 cx - 10), -13, 0); yaw = 30 cy, +-20.
    const Case cases[] = {
        {{-5.0f, -5.0f, 0.0f}, -13.0f, 20.0f, 0.05f},
        {{5.0f, 5.0f, 0.0f}, 0.0f, -20.0f, 0.05f},
        {{-0.2f, -0.8f, 0.0f}, -6.0f, 6.0f, 0.35f},
        {{0.3f, -1.0f, -1.0f}, -10.0f, -9.0f, 0.35f},
        {{0.0f, 0.0f, -1.0f}, 0.0f, 0.0f, 0.35f},
    };
    SettleInFront();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acceleration.y);
        Feed(c.acceleration, 200);
        ExpectNear(cam->targetAcc, {-c.acceleration.y, -c.acceleration.x, c.acceleration.z}, 1e-3f);
        EXPECT_NEAR(cam->cameraRotaion.x, c.pitch, c.tol);
        EXPECT_NEAR(cam->cameraRotaion.y, c.yaw, c.tol);
        // Euler angles read back in 0..360, so a pitch of -13 arrives as 347 and has to be made
        // signed before comparing.
        EXPECT_NEAR(Signed(cam->rotator->localEulerAngles().x), c.pitch, c.tol);
        EXPECT_NEAR(Signed(cam->rotator->localEulerAngles().y), c.yaw, c.tol);
    }
}

TEST_F(CameraControlTest, TopViewHasNoParallax) {
    Feed({-5.0f, -5.0f, 0.0f}, 200);
    // The filter still follows the readings in the Top view; only the angles made from it stay at
    // zero.
    EXPECT_GT(cam->targetAcc.x, 1.0f);
    EXPECT_NEAR(cam->cameraRotaion.x, 0.0f, 1e-4f);
    EXPECT_NEAR(cam->cameraRotaion.y, 0.0f, 1e-4f);
}

TEST_F(CameraControlTest, InitialViewClampsTheFilteredReading) {
    // In the Initial view x is held to -0.2..0.3 and y to -0.4..0.4, while z passes through. So
    // (-5, -5, 0.5) maps to (5, 5, 0.5) and ends at (0.3, 0.4, 0.5); the third case is inside the
    // limits and arrives unchanged.
    struct Case {
        Vector3 acceleration;
        Vector3 target;
    };
    const Case cases[] = {
        {{-5.0f, -5.0f, 0.5f}, {0.3f, 0.4f, 0.5f}},
        {{5.0f, 5.0f, -0.5f}, {-0.2f, -0.4f, -0.5f}},
        {{-0.1f, -0.1f, 0.0f}, {0.1f, 0.1f, 0.0f}},
    };
    SettleInFront();
    cam->SetCameraView(CameraView::Initial);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acceleration.x);
        Feed(c.acceleration, 200);
        ExpectNear(cam->targetAcc, c.target, 1e-3f);
    }
}

TEST_F(CameraControlTest, ReadingsPullTheFilterByAFixedFactorEach) {
    SettleInFront();
    Feed({0.0f, -1.0f, 0.0f}, 1, 3);
    // Three readings in one frame count as three filter steps from zero: 1 - 0.92327^3 is about
    // 0.213. A filter that ran once per frame would give only 0.077.
    const float want = 1.0f - std::pow(1.0f - 0.0767308f, 3.0f);
    EXPECT_NEAR(cam->targetAcc.x, want, 1e-5f);
    EXPECT_NEAR(cam->targetAcc.y, 0.0f, 1e-6f);
}

TEST_F(CameraControlTest, DisabledAccelerometerZeroesTheReadingAndDropsTheDrag) {
    SettleInFront();
    Feed({-0.2f, -0.8f, 0.0f}, 100);
    PressAndDrag(200, 0);
    ASSERT_TRUE(cam->isRotDraging);
    // Makes sure there is an offset to lose: 200 pixels are 20 units of yaw.
    ASSERT_GT(cam->cameraTargetRotation.y, 10.0f);
    cam->accelerometerEnabled = false;
    Feed({-0.2f, -0.8f, 0.0f}, 1);
    EXPECT_EQ(cam->targetAcc, Vector3::zero);
    EXPECT_FALSE(cam->isRotDrag);
    EXPECT_FALSE(cam->isRotDraging);
    EXPECT_EQ(cam->cameraTargetRotation, Vector3::zero);
    // Still held and moving: nothing steers, and the view eases back to neutral.
    Mouse(InputEvent::Type::MouseMove, 900, 375);
    Feed({-0.2f, -0.8f, 0.0f}, 240);
    EXPECT_EQ(cam->cameraTargetRotation, Vector3::zero);
    EXPECT_NEAR(cam->cameraRotaion.x, 0.0f, 0.35f);
    EXPECT_NEAR(cam->cameraRotaion.y, 0.0f, 0.35f);
}

TEST_F(CameraControlTest, DragRotationFollowsPastItsThresholdWithinClamps) {
    // The drag starts once the squared distance in units passes a limit between 9.68 and 10.24: 32
    // pixels give 3.2 units and 10.24, while 22 by 22 pixels give 9.68. The offset is (-dy, dx),
    // clamped to -20..25 in pitch and +-35 in yaw, so 400 pixels up ask for -40 and get -20.
    struct Case {
        float dx, dy;  // pixels on a 1000 wide screen: 10 pixels are 1 unit
        bool rotates;
        Vector3 offset;
    };
    const Case cases[] = {
        {30, 0, false, {}},               // |d|^2 = 9
        {0, 31, false, {}},               // 9.61
        {22, 22, false, {}},              // 9.68
        {32, 0, true, {0, 3.2f, 0}},      // 10.24
        {-23, 23, true, {-2.3f, -2.3f, 0}},
        {500, 0, true, {0, 35, 0}},
        {-500, 0, true, {0, -35, 0}},
        {0, 400, true, {-20, 0, 0}},
        {0, -400, true, {25, 0, 0}},
    };
    SettleInFront();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        PressAndDrag(c.dx, c.dy);
        // isRotDrag is set by the press alone; isRotDraging needs the threshold as well.
        EXPECT_TRUE(cam->isRotDrag);
        EXPECT_EQ(cam->isRotDraging, c.rotates);
        ExpectNear(cam->cameraTargetRotation, c.offset, 1e-4f);
        Mouse(InputEvent::Type::MouseUp, 500 + c.dx, 375 + c.dy);
        Step();
        EXPECT_FALSE(cam->isRotDrag);
        // Five seconds let the offset decay to nothing, so the next case starts from a neutral
        // view.
        Steps(300);
    }
}

TEST_F(CameraControlTest, DragBeyondTheLimitsStaysWithinTheFinalAngles) {
    struct Case {
        float dx, dy;
        float pitch, yaw;
    };
    // Drag offsets of +25/-20 pitch and +-35 yaw end at 11.5/-15 and +-20.
    const Case cases[] = {{0, -400, 11.5f, 0}, {500, 0, 0.0f, 20}, {-500, 0, 0.0f, -20}};
    SettleInFront();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        PressAndDrag(c.dx, c.dy);
        Steps(120);
        EXPECT_NEAR(cam->cameraRotaion.x, c.pitch, 0.05f);
        EXPECT_NEAR(cam->cameraRotaion.y, c.yaw, 0.05f);
        Mouse(InputEvent::Type::MouseUp, 500 + c.dx, 375 + c.dy);
        Steps(300);
    }
    // Drag pitch -20 with the tilt's -13 is held at -15.
    Feed({0.0f, -5.0f, 0.0f}, 100);
    // The two parts would add up to -33, well past the final limit.
    PressAndDrag(0, 400);
    for (int i = 0; i < 60; ++i) Feed({0.0f, -5.0f, 0.0f}, 1);
    EXPECT_NEAR(cam->cameraRotaion.x, -15.0f, 0.05f);
}

TEST_F(CameraControlTest, DragKeepsFollowingOnceStarted) {
    SettleInFront();
    PressAndDrag(40, 0);
    ASSERT_TRUE(cam->isRotDraging);
    // Back at 10 pixels from the press the distance is one unit, below the starting threshold, yet
    // the offset still follows. It is measured from the press point and not accumulated, hence 1
    // and not 4.
    Mouse(InputEvent::Type::MouseMove, 510, 375);
    Step();
    ExpectNear(cam->cameraTargetRotation, {0, 1.0f, 0}, 1e-4f);
}

TEST_F(CameraControlTest, OffsetDecaysAfterRelease) {
    SettleInFront();
    PressAndDrag(300, 0);
    ASSERT_NEAR(cam->cameraTargetRotation.y, 30.0f, 1e-4f);
    // A held pointer that does not move keeps its offset; decay begins only with the release.
    Step();
    ASSERT_NEAR(cam->cameraTargetRotation.y, 30.0f, 1e-4f);
    const float yawHeld = cam->cameraRotaion.y;
    Mouse(InputEvent::Type::MouseUp, 800, 375);
    Step();
    EXPECT_FALSE(cam->isRotDrag);
    // The release frame already decays, by a factor of 1 - 3/60 = 0.95, so 30 becomes 28.5. That
    // makes 31 decay frames after the next 30, leaving about 6.1.
    EXPECT_NEAR(cam->cameraTargetRotation.y, 30.0f * (1.0f - 3.0f * kFrame), 1e-3f);
    Steps(30);
    EXPECT_NEAR(cam->cameraTargetRotation.y, 30.0f * std::pow(1.0f - 3.0f * kFrame, 31.0f), 1e-3f);
    Steps(300);
    EXPECT_LT(std::fabs(cam->cameraTargetRotation.y), 1e-3f);
    EXPECT_LT(std::fabs(cam->cameraRotaion.y), 0.01f);
    // Shows that the view had really turned, so its return to zero above means something.
    EXPECT_GT(yawHeld, 1.0f);
}

TEST_F(CameraControlTest, FrozenDragNeitherStartsNorSteers) {
    SettleInFront();
    cam->FreezeMoveByHand();
    PressAndDrag(300, 0);
    EXPECT_FALSE(cam->isRotDrag);
    EXPECT_EQ(cam->cameraTargetRotation, Vector3::zero);
    Mouse(InputEvent::Type::MouseUp, 800, 375);
    Step();
    cam->UnfreezeMoveByHand();
    // One more unfreeze than freeze must leave the counter at zero, or a later freeze would have
    // no effect.
    cam->UnfreezeMoveByHand();
    EXPECT_EQ(cam->freezeMoveByHand, 0);

    PressAndDrag(100, 0);
    ASSERT_NEAR(cam->cameraTargetRotation.y, 10.0f, 1e-4f);
    cam->FreezeMoveByHand();
    Mouse(InputEvent::Type::MouseMove, 900, 375);
    Step();
    // During a freeze the offset decays like after a release. Following the pointer would have
    // raised it to the 35 limit.
    EXPECT_LT(cam->cameraTargetRotation.y, 10.0f);
    cam->UnfreezeMoveByHand();
    Mouse(InputEvent::Type::MouseMove, 750, 375);
    Step();
    // The drag outlives the freeze and still measures from the first press: 750 - 500 pixels are
    // 25 units.
    ExpectNear(cam->cameraTargetRotation, {0, 25.0f, 0}, 1e-4f);
}

TEST_F(CameraControlTest, PressOnTheUILayerStartsNoDrag) {
    struct Case {
        int layer;
        bool starts;
    };
    // Of these layers only 10 keeps a press from starting a drag; hits on 0 and 5 let it through.
    const Case cases[] = {{10, false}, {0, true}, {5, true}};
    auto* ray = GameObject::Create("raycaster")->AddComponent<EverywhereRaycaster>();
    SettleInFront();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        GameObject* hit = GameObject::Create("hit");
        hit->SetLayer(c.layer);
        // Replaces the whole list, so just this case's object lies under the pointer.
        ray->targets = {hit};
        PressAndDrag(300, 0);
        EXPECT_EQ(cam->isRotDrag, c.starts);
        EXPECT_EQ(cam->isRotDraging, c.starts);
        EXPECT_NEAR(cam->cameraTargetRotation.y, c.starts ? 30.0f : 0.0f, 1e-4f);
        Mouse(InputEvent::Type::MouseUp, 800, 375);
        Steps(300);
        Object::Destroy(hit);
    }
}

TEST_F(CameraControlTest, DragNeedsFrontViewHandAndStillCamera) {
    struct Case {
        const char* name;
        void (*set)(CameraControl&);
    };
    const Case cases[] = {
        {"top view", [](CameraControl& c) { c.SetCameraView(CameraView::Top); }},
        {"initial view", [](CameraControl& c) { c.SetCameraView(CameraView::Initial); }},
        {"hand off", [](CameraControl& c) { c.moveByHandEnabled = false; }},
        {"camera moving", [](CameraControl& c) { c.BeginCameraMove(); }},
        {"accelerometer off", [](CameraControl& c) { c.accelerometerEnabled = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case. The count has to be cleared before SettleInFront, which
        // asserts that it is zero.
        cam->cameraMoving = 0;
        cam->moveByHandEnabled = true;
        cam->accelerometerEnabled = true;
        SettleInFront();
        // Applied after settling, so the press would start a drag but for this change. The top
        // view case also has its own move running during the press.
        c.set(*cam);
        PressAndDrag(300, 0);
        EXPECT_FALSE(cam->isRotDrag);
        EXPECT_EQ(cam->cameraTargetRotation, Vector3::zero);
        Mouse(InputEvent::Type::MouseUp, 800, 375);
        Step();
    }
}

TEST_F(CameraControlTest, RotatorFollowsTheBookCentre) {
    // Kept inactive, so its centre stays what the test sets.
    GameObject* coverObject = GameObject::Create("cover");
    coverObject->SetActive(false);
    auto* cover = coverObject->AddComponent<FlipBook::Cover>();
    cam->cover = cover;
    const Vector3 before = cam->rotator->localPosition();
    for (float x : {8.0f, -4.0f, 0.0f, 12.0f}) {
        SCOPED_TRACE(x);
        cover->bookCenter = Vector3{x, 1.0f, 2.0f};
        Step();
        // A quarter of the centre's x is used, so 8 gives 2 and -4 gives -1; the centre's y and z
        // are ignored.
        ExpectNear(cam->rotator->localPosition(), {0.25f * x, before.y, before.z}, 1e-5f);
    }
    Object::Destroy(coverObject);
    Steps(2);  // destruction waits for the end of the frame
    // The last centre put the rotator at 3, so returning to 0 shows that the offset does not
    // outlive the cover.
    ExpectNear(cam->rotator->localPosition(), {0.0f, before.y, before.z}, 1e-5f);
}

TEST_F(CameraControlTest, SmoothingEasesTowardTargetsOnlyWhileAMoveIsCounted) {
    const Vector3 start = cam->cameraTransform->position();
    const Quaternion startRot = cam->cameraTransform->rotation();
    const Vector3 goal{4.0f, 20.0f, -30.0f};
    const Quaternion goalRot = Quaternion::Euler(30.0f, 10.0f, 0.0f);
    // Setting a target does not raise the count, so the frame after it leaves the camera in place.
    cam->SetCameraTarget(goal, goalRot);
    Step(0.05f);
    ExpectNear(cam->cameraTransform->position(), start, 1e-4f);

    cam->BeginCameraMove();
    Step(0.05f);
    // A 0.05 s frame covers half of the remaining way, here from about (0, 71.7, -2.9) to (2,
    // 45.85, -16.45). Repeated halving makes the 60 frames below end on the goal.
    ExpectNear(cam->cameraTransform->position(), start + (goal - start) * 0.5f, 1e-3f);
    ExpectNear(cam->internalPosition, start + (goal - start) * 0.5f, 1e-3f);
    EXPECT_LT(Quaternion::Angle(cam->cameraTransform->rotation(), Quaternion::Lerp(startRot, goalRot, 0.5f)), 0.05f);
    Steps(60, 0.05f);
    ExpectNear(cam->cameraTransform->position(), goal, 1e-3f);
    EXPECT_LT(Quaternion::Angle(cam->cameraTransform->rotation(), goalRot), 0.05f);

    cam->EndCameraMove();
    cam->SetCameraTarget(start, startRot);
    Steps(10, 0.05f);
    // With the hold released the camera stays at the old goal, although a new target has been set.
    ExpectNear(cam->cameraTransform->position(), goal, 1e-3f);
}

TEST_F(CameraControlTest, SoftParticlesAskForADepthTexture) {
    struct Case {
        bool player;
        bool soft;
        DepthTextureMode want;
    };
    const Case cases[] = {{true, true, DepthTextureMode::Depth},
                          {true, false, DepthTextureMode::None},
                          {false, false, DepthTextureMode::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.player << c.soft);
        GameObject* playerObject = nullptr;
        if (c.player) {
            // The player has to exist before the rig's first frame, since that frame chooses the
            // depth mode: it is still None right after creation.
            playerObject = GameObject::Create("Player");
            auto* player = playerObject->AddComponent<ZozuVeradi::Player>();
            player->qualityManager->softParticlesEnabled = c.soft;
        }
        CameraControl* other = FlipBook::CreateCameraRig();
        EXPECT_EQ(other->rayCamera->depthTextureMode(), DepthTextureMode::None);
        Step();
        EXPECT_EQ(other->rayCamera->depthTextureMode(), c.want);
        Object::Destroy(other->gameObject());
        if (playerObject) Object::Destroy(playerObject);
        // Destruction takes effect at the end of a frame, so this step keeps a player from one
        // case out of the next, which the case without a player depends on.
        Step();
    }
}
