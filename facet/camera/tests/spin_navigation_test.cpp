// The spin controller's arithmetic without a window, against the numpy
// reference and against the numbers users see.

#include <cmath>

#include <gtest/gtest.h>

#include "facet/camera/spin_navigation.h"
#include "facet/camera/tests/support/camera_reference.h"
#include "gl/camera.h"

namespace Nelo {
namespace {

using Facet::NavigationEvent;
using Facet::SpinNavigation;
using testing::ALT;
using testing::CTRL;
using testing::DragScript;
using testing::LEFT;
using testing::MIDDLE;
using testing::RIGHT;
using testing::SHIFT;

// Plays a script on the navigation as the camera window and its drag protocol
// would: a press is reported at once as the drag's first step, and each step
// is measured from the previous event.
struct Driver {
    SpinNavigation navigation;
    float fov = 30;
    Camera window_camera;
    // The kind of drag the last press started; only ROTATE and PAN steps reach the navigation.
    SpinNavigation::Drag drag = SpinNavigation::Drag::NONE;
    Vector2f last;

    Driver() { window_camera.SetSize({400, 300}); }

    // Pan is given the previous event's position, so last must be updated after the call and not
    // before it.
    void Step(const NavigationEvent& event, double time) {
        if (drag == SpinNavigation::Drag::ROTATE) navigation.Rotate(event, time);
        if (drag == SpinNavigation::Drag::PAN) navigation.Pan(event, last, fov);
        last = event.position;
    }

    void Play(const std::string& script) {
        for (const testing::ScriptLine& line : testing::ParseScript(script)) {
            const auto& n = line.numbers;
            // Builds an event from four numbers starting at the given index: x, y and two unsigned
            // fields, passed to NavigationEvent in that order.
            const auto event = [&](std::size_t at) {
                return NavigationEvent{{float(n[at]), float(n[at + 1])}, unsigned(n[at + 2]), unsigned(n[at + 3])};
            };
            if (line.name == "window") window_camera.SetSize({int(n[0]), int(n[1])});
            if (line.name == "camera") window_camera.field_of_view = float(n[0]);
            if (line.name == "fov") fov = float(n[0]);
            if (line.name == "mirror") navigation.mirror = n[0] != 0;
            if (line.name == "view") {
                Matrix m;
                for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = float(n[i]);
                navigation.SetViewMatrix(m);
            }
            if (line.name == "press") {
                const NavigationEvent press = event(1);
                // Press receives the button number, the window size and the window's camera, and
                // returns the drag kind that the following steps follow.
                drag = navigation.Press(press, int(n[0]), int(window_camera.width), int(window_camera.height),
                                        window_camera);
                last = press.position;
                // Because last has just been set to the press position, a pan's first step moves
                // by zero; a rotation still receives the press with its time.
                Step(press, n[5]);
            }
            if (line.name == "drag") Step(event(0), n[4]);
            // The driver's fov is passed in and read back later, which is how Shift-wheel notches
            // show up as a narrower field of view.
            if (line.name == "wheel") navigation.Wheel(int(n[0]), unsigned(n[1]), fov);
            // Both numbers of an idle line go to Step in order.
            if (line.name == "idle") navigation.Step(n[0], n[1]);
        }
    }
};

std::string Lines(std::initializer_list<std::string> lines) {
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    return script;
}

// Compares all sixteen elements with one absolute tolerance and names the failing element.
void ExpectMatrixNear(const Matrix& actual, const Matrix& expected, float tolerance) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i / 4][i % 4], expected[i / 4][i % 4], tolerance) << "element " << i;
}

// The pixel axes come from the inverse of a perspective matrix whose far
// plane is a thousand times the near one: in single precision they keep
// about three digits, against the reference's double precision.
float PixelAxisTolerance(float expected) { return 2e-5f + 1e-3f * std::abs(expected); }

// Each script is played both by the reference and by the driver. The view, the driver's fov, the
// spin quaternion and the velocity must then agree.
TEST(SpinNavigationTest, ScriptsMatchTheReference) {
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"fresh", ""},
        {"rotation", DragScript(LEFT, 0, {{200, 150}, {203, 150}, {207, 152}, {208, 154}})},
        {"rotation near the edge", DragScript(LEFT, 0, {{390, 20}, {395, 12}, {399, 5}})},
        {"rotation from a given view",
         Lines({"view 0 0 -1 0 0 1 0 0 1 0 0 0 0.5 -0.25 -7 1"}) +
             DragScript(LEFT, 0, {{100, 200}, {104, 197}, {109, 190}})},
        {"mirrored rotation", "mirror 1\n" + DragScript(LEFT, 0, {{200, 150}, {206, 147}, {210, 149}})},
        {"tracking", DragScript(RIGHT, 0, {{200, 150}, {204, 147}, {209, 146}})},
        {"mirrored tracking", "mirror 1\n" + DragScript(RIGHT, 0, {{200, 150}, {204, 147}, {209, 146}})},
        {"tracking in a wide window", "window 640 200\ncamera 45\n" + DragScript(RIGHT, 0, {{10, 10}, {3, 30}})},
        {"dolly", DragScript(MIDDLE, 0, {{200, 150}, {205, 150}, {212, 140}})},
        {"dolly with Shift and right", DragScript(RIGHT, SHIFT, {{200, 150}, {195, 151}})},
        {"zoom", DragScript(MIDDLE, SHIFT, {{200, 150}, {210, 150}, {230, 100}})},
        {"throw", DragScript(LEFT, 0, {{200, 150}, {204, 150}, {208, 151}, {212, 152}}) + "idle 0.05 0.05\n"},
        {"click right after a throw",
         DragScript(LEFT, 0, {{200, 150}, {220, 150}, {240, 150}}) + "press 1 10 10 1024 1025 0.05\ndrag 10 10 1025 1024 0.06\n"},
        {"spin with Ctrl", DragScript(LEFT, CTRL, {{200, 150}, {220, 140}}) + "idle 0.1 0.1\nidle 0.03 0.04\n"},
        {"speed with Ctrl", DragScript(RIGHT, CTRL, {{200, 150}, {210, 160}}) + "idle 0.2 0.3\n"},
        {"wheel", "wheel 120 0\nwheel -360 0\nwheel 240 256\n"},
        {"several drags", DragScript(LEFT, 0, {{50, 50}, {60, 55}}) + DragScript(RIGHT, 0, {{60, 55}, {80, 40}}) +
                              DragScript(MIDDLE, 0, {{80, 40}, {70, 45}}) + "wheel 120 0\n" +
                              DragScript(LEFT, 0, {{300, 250}, {290, 240}, {280, 230}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::ReferenceState reference = testing::RunReference(c.script);
        ASSERT_TRUE(reference.valid) << reference.error;
        Driver driver;
        driver.Play(c.script);
        const Matrix view = driver.navigation.ViewMatrix(), expected = reference.ViewMatrix();
        // The view elements get the same tolerance as the pixel axes, because the matrix is built
        // from them.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(view[i / 4][i % 4], expected[i / 4][i % 4], PixelAxisTolerance(expected[i / 4][i % 4]))
                << "element " << i;
        EXPECT_NEAR(driver.fov, reference.fov, 1e-4f);
        const Quaternion& spin = driver.navigation.spin;
        // The spin quaternion is compared as r, then the vector part x, y and z, the order of the
        // reference's four numbers.
        EXPECT_NEAR(spin.r, reference.spin[0], 1e-6f);
        EXPECT_NEAR(spin.v.x, reference.spin[1], 1e-6f);
        EXPECT_NEAR(spin.v.y, reference.spin[2], 1e-6f);
        EXPECT_NEAR(spin.v.z, reference.spin[3], 1e-6f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(driver.navigation.velocity[i], reference.velocity[i], PixelAxisTolerance(reference.velocity[i]));
    }
}

TEST(SpinNavigationTest, FreshViewIsTheIdentityFiveUnitsBack) {
    const SpinNavigation navigation;
    Matrix expected;
    expected[3][2] = -5;
    // A fresh navigation is the identity with z = -5 in its translation row, and it is not moving.
    EXPECT_EQ(navigation.ViewMatrix(), expected);
    EXPECT_FALSE(navigation.Moving());
}

TEST(SpinNavigationTest, SetViewMatrixGivesRotationAndTranslationBack) {
    const Matrix views[] = {
        RotationYMatrix(30) * TranslationMatrix(1, 2, -3),
        RotationXMatrix(170) * RotationZMatrix(-100) * TranslationMatrix(0, 0, -5),
        RotationYMatrix(180) * TranslationMatrix(0.5f, 0, -2),  // trace below zero
        IdentityMatrix(),
    };
    // Each view is set and read back, then the read-back is set again. The first check covers the
    // decomposition into rotation and translation, the second that a repeated round trip stays
    // put.
    for (const Matrix& view : views) {
        SpinNavigation navigation;
        navigation.SetViewMatrix(view);
        const Matrix first = navigation.ViewMatrix();
        ExpectMatrixNear(first, view, 1e-6f);
        navigation.SetViewMatrix(first);
        ExpectMatrixNear(navigation.ViewMatrix(), first, 1e-6f);
    }
}

TEST(SpinNavigationTest, WheelAndZoomSteps) {
    struct Case {
        const char* name;
        std::string script;
        float z, fov;
    };
    // One wheel notch of 120 moves the camera 0.3 along z. A Shift notch changes the field of view
    // by 3 degrees. A Shift-middle drag changes it by 0.1 degree per pixel to the right, so 10
    // pixels give 30 - 1 = 29 and -20 pixels give 32. Results outside 0.1 to 179 are clamped, e.g.
    // 178 + 3 = 181 gives 179.
    const Case cases[] = {
        {"one notch moves 0.3 closer", "wheel 120 0\n", -4.7f, 30},
        {"one notch back", "wheel -120 0\n", -5.3f, 30},
        {"Shift narrows the field of view", "wheel 120 256\n", -5, 27},
        {"Alt-Shift-middle drag of 10 pixels", DragScript(MIDDLE, SHIFT, {{100, 100}, {110, 100}}), -5, 29},
        {"and back to the left", DragScript(MIDDLE, SHIFT, {{100, 100}, {80, 120}}), -5, 32},
        {"clamped at 0.1", "fov 1\nwheel 120 256\n", -5, 0.1f},
        {"clamped at 179", "fov 178\nwheel -120 256\n", -5, 179},
        {"zoom clamped at 179", "fov 170\n" + DragScript(MIDDLE, SHIFT, {{300, 100}, {100, 100}}), -5, 179},
        {"zoom clamped at 0.1", DragScript(MIDDLE, SHIFT, {{0, 100}, {399, 100}}), -5, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver driver;
        driver.Play(c.script);
        EXPECT_NEAR(driver.navigation.translation.z, c.z, 1e-5f);
        EXPECT_NEAR(driver.fov, c.fov, 1e-5f);
    }
    EXPECT_EQ(SpinNavigation::ClampFieldOfView(0.05f), 0.1f);
    EXPECT_EQ(SpinNavigation::ClampFieldOfView(200), 179);
}

// The angle about the view's vertical axis that a drag turned the scene by:
// the image of the X axis leans towards -z for a drag to the right.
float TurnAboutY(const Driver& driver) {
    const Matrix view = driver.navigation.ViewMatrix();
    // atan2 of the X axis's image, with its z negated: positive when that image leans towards -z.
    return std::atan2(-view[0][2], view[0][0]);
}

TEST(SpinNavigationTest, MirrorReversesHorizontalRotationAndTracking) {
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirrored" : "plain");
        Driver rotate;
        rotate.navigation.mirror = mirror;
        rotate.Play(DragScript(LEFT, 0, {{200, 150}, {230, 150}}));
        const float turn = TurnAboutY(rotate);
        EXPECT_GT(std::abs(turn), 0.1f);
        // Mirroring must flip the sign of both the turn and the tracking while keeping their size
        // above 0.1.
        EXPECT_EQ(turn > 0, !mirror) << "a drag to the right turns the scene's front to the right";

        Driver track;
        track.navigation.mirror = mirror;
        track.Play(DragScript(RIGHT, 0, {{200, 150}, {230, 150}}));
        const float x = track.navigation.translation.x;
        EXPECT_GT(std::abs(x), 0.1f);
        EXPECT_EQ(x > 0, !mirror) << "the scene follows the pointer";
        EXPECT_NEAR(track.navigation.translation.y, 0, 1e-6f);
    }
}

TEST(SpinNavigationTest, ThrowKeepsTheDragsDirection) {
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirrored" : "plain");
        Driver driver;
        driver.navigation.mirror = mirror;
        driver.Play(DragScript(LEFT, 0, {{200, 150}, {205, 150}, {210, 150}, {215, 150}}));
        ASSERT_TRUE(driver.navigation.Moving());
        const float during = TurnAboutY(driver);
        // A tenth of a second of idle motion must add to the turn the drag made, with the same
        // sign.
        driver.navigation.Step(0.1, 0.1);
        const float after = TurnAboutY(driver);
        EXPECT_GT(std::abs(after), std::abs(during) + 1e-3f) << "turning on the same way";
        EXPECT_EQ(after > 0, during > 0);
    }
}

TEST(SpinNavigationTest, ReleaseWithoutMotionStartsNoSpin) {
    struct Case {
        const char* name;
        std::string script;
    };
    // Each case ends with a release that has no recent motion: on the spot, as a click after a
    // throw, or after a half-second pause with no movement.
    const Case cases[] = {
        {"press and release on the spot", DragScript(LEFT, 0, {{200, 150}, {200, 150}})},
        {"a click right after a throw",
         DragScript(LEFT, 0, {{200, 150}, {220, 150}, {240, 150}}) + "press 1 10 10 1024 1025 0.05\n" +
             "drag 10 10 1025 1024 0.06\n"},
        {"a pause longer than the sample window",
         "press 1 200 150 1024 1025 0\ndrag 230 150 1025 1025 0.02\ndrag 230 150 1025 1024 0.5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver driver;
        driver.Play(c.script);
        EXPECT_FALSE(driver.navigation.Moving());
    }
}

TEST(SpinNavigationTest, CtrlSetsSpeedsWithoutMovingTheCamera) {
    Driver rotate;
    rotate.Play(DragScript(LEFT, CTRL, {{200, 150}, {240, 150}, {260, 150}}));
    // With Ctrl the drag only sets the speeds: the rotation stays the identity quaternion while
    // the navigation reports motion.
    EXPECT_EQ(rotate.navigation.rotation, Quaternion(1, 0, 0, 0));
    EXPECT_TRUE(rotate.navigation.Moving());
    Driver farther;
    farther.Play(DragScript(LEFT, CTRL, {{200, 150}, {280, 150}}));
    // A smaller r means a larger angle per step, so the 80-pixel drag spins faster than the
    // 40-then-60-pixel one.
    EXPECT_LT(farther.navigation.spin.r, rotate.navigation.spin.r) << "farther from the press spins faster";

    Driver pan;
    pan.Play(DragScript(RIGHT, CTRL, {{200, 150}, {220, 150}}));
    EXPECT_EQ(pan.navigation.translation, Imath::V3f(0, 0, -5));
    EXPECT_GT(pan.navigation.velocity.x, 0);
    EXPECT_TRUE(pan.navigation.Step(0.1, 0.1));
    // From a translation x of 0, one idle step of 0.1 s moves x by exactly one velocity.
    EXPECT_NEAR(pan.navigation.translation.x, pan.navigation.velocity.x, 1e-6f) << "one velocity per 0.1 s";
}

TEST(SpinNavigationTest, NoElapsedTimeChangesNothing) {
    Driver driver;
    driver.Play(DragScript(LEFT, 0, {{200, 150}, {210, 150}, {220, 155}}) + "");
    driver.navigation.velocity = {1, 2, 3};
    ASSERT_TRUE(driver.navigation.Moving());
    const Matrix before = driver.navigation.ViewMatrix();
    // With zero elapsed time Step reports no change, and the view stays equal element for element,
    // even with a velocity set.
    EXPECT_FALSE(driver.navigation.Step(0, 0));
    EXPECT_EQ(driver.navigation.ViewMatrix(), before);
}

TEST(SpinNavigationTest, PressStopsTheMotionAndOtherButtonsStartNoDrag) {
    Driver driver;
    driver.Play(DragScript(LEFT, 0, {{200, 150}, {210, 150}, {220, 150}}));
    ASSERT_TRUE(driver.navigation.Moving());
    const Camera camera;
    // A press of button 8 with Alt gives no drag, yet it still stops the throw the earlier drag
    // started.
    EXPECT_EQ(driver.navigation.Press({{5, 5}, ALT, ALT | 8}, 8, 400, 300, camera), SpinNavigation::Drag::NONE);
    EXPECT_FALSE(driver.navigation.Moving());
}

}  // namespace
}  // namespace Nelo
