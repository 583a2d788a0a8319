// The camera window and its spin controller, driven by mouse and wheel
// events sent to the widget, against the numpy reference, with camera files
// and resources in a scratch home directory.

#include <clocale>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "core/clock.h"
#include "core/file_system.h"
#include "core/sectioned_text.h"
#include "core/tests/scratch_directory.h"
#include "facet/camera/camera_controller.h"
#include "facet/camera/camera_window.h"
#include "facet/camera/tests/support/posters.h"
#include "facet/camera/tests/support/camera_reference.h"
#include "facet/glview/tests/support/gl_window_testing.h"
#include "facet/window/window_base.h"
#include "imageformats/legacy/old_image.h"
#include "movie/quicktime/container_atoms.h"
#include "movie/quicktime/movie.h"

namespace Nelo {
namespace {
namespace camera_window_test {

using Facet::CameraController;
using Facet::GlCameraWindow;
using Facet::SpinController;
using testing::ALT;
using testing::DragScript;
using testing::LEFT;
using testing::MIDDLE;
using testing::RIGHT;
using testing::SHIFT;

// Maps the script's SHIFT, CTRL and ALT bits to Qt modifiers and drops every other bit.
Qt::KeyboardModifiers Modifiers(unsigned state) {
    Qt::KeyboardModifiers modifiers;
    if (state & SHIFT) modifiers |= Qt::ShiftModifier;
    if (state & testing::CTRL) modifiers |= Qt::ControlModifier;
    if (state & ALT) modifiers |= Qt::AltModifier;
    return modifiers;
}

// Keeps only the LEFT, RIGHT and MIDDLE bits and reinterprets them directly as Qt::MouseButtons.
// This works only if those constants carry Qt's own button bits.
Qt::MouseButtons Buttons(unsigned state) { return Qt::MouseButtons::fromInt(int(state & (LEFT | RIGHT | MIDDLE))); }

void SendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers) {
    // The global position is mapped through the widget, and sendEvent delivers the event before
    // returning, so its effect can be checked on the next line.
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, modifiers);
    QCoreApplication::sendEvent(&widget, &event);
}

void SendWheel(QWidget& widget, int delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at(10, 10);
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &event);
}

// Plays a navigation script as mouse and wheel events; presses, moves and
// releases follow from the button states before and after each event.
void Play(QWidget& widget, const std::string& script) {
    // A press line gives the button, x, y, the modifier state and the button state after the
    // press. A drag line gives x, y, the state before and the state after. A button present before
    // but not after becomes a release of that button, and anything else is a move. A wheel line
    // gives the delta and the modifier state. Lines with any other name are skipped.
    for (const testing::ScriptLine& line : testing::ParseScript(script)) {
        const auto& n = line.numbers;
        if (line.name == "press") {
            SendMouse(widget, QEvent::MouseButtonPress, {n[1], n[2]}, Qt::MouseButton(int(n[0])),
                      Buttons(unsigned(n[4])), Modifiers(unsigned(n[3])));
        } else if (line.name == "drag") {
            const unsigned before = unsigned(n[2]), after = unsigned(n[3]);
            const Qt::MouseButtons released = Buttons(before) & ~Buttons(after);
            if (released)
                SendMouse(widget, QEvent::MouseButtonRelease, {n[0], n[1]}, Qt::MouseButton(released.toInt()),
                          Buttons(after), Modifiers(after));
            else
                SendMouse(widget, QEvent::MouseMove, {n[0], n[1]}, Qt::NoButton, Buttons(after), Modifiers(after));
        } else if (line.name == "wheel") {
            SendWheel(widget, int(n[0]), Modifiers(unsigned(n[1])));
        }
    }
}

void ExpectMatrixNear(const Matrix& actual, const Matrix& expected, float tolerance) {
    // Compares all 16 elements, row i/4 and column i%4, each within `tolerance`.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i / 4][i % 4], expected[i / 4][i % 4], tolerance) << "element " << i;
}

// A controller that counts what reaches it.
class CountingController : public CameraController {
public:
    // Neither override calls the base, so nothing is navigated; only the counts change.
    void MousePress(GlCameraWindow*, QMouseEvent*) override { ++presses; }
    void Wheel(GlCameraWindow*, QWheelEvent*) override { ++wheels; }
    int presses = 0;
    int wheels = 0;
};

class CameraWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Asserting the width catches a window that was not shown at the requested 400×300.
        window_ = testing::ShownGlWindow<GlCameraWindow>(400, 300, "camera_window", 1560, 1150);
        ASSERT_EQ(window_->width(), 400);
    }

    // Valid only while the window still holds its default SpinController; the cast is unchecked.
    SpinController& Spin() { return *static_cast<SpinController*>(window_->Controller()); }
    Camera View() {
        // The camera the window would draw with, for a context of the widget's current size.
        GlDrawContext context(window_->width(), window_->height());
        return window_->ViewCamera(context);
    }

    std::unique_ptr<GlCameraWindow> window_;
};

// The view's model is identity except for translation z -5, while the window camera's model stays
// identity: the navigation lives in the controller's view.
TEST_F(CameraWindowTest, NewWindowHasASpinControllerAndTheKeysInOrder) {
    ASSERT_NE(dynamic_cast<SpinController*>(window_->Controller()), nullptr);
    std::vector<String> names;
    for (const Facet::Key* key : window_->Keys()) names.push_back(key->Name());
    EXPECT_EQ(names, (std::vector<String>{"help", "print", "movie", "preset1", "preset2", "preset3", "preset4"}));
    const Camera view = View();
    Matrix expected;
    expected[3][2] = -5;
    EXPECT_EQ(view.model, expected);
    EXPECT_EQ(view.field_of_view, 30);
    EXPECT_EQ(view.width, 400);
    EXPECT_EQ(view.height, 300);
    EXPECT_TRUE(view.fit_horizontal);
    EXPECT_EQ(window_->WindowCamera().model, IdentityMatrix());
}

TEST_F(CameraWindowTest, KeyHelpListsTheNavigationAndHidesThePresetKeys) {
    const String html = window_->KeyHelpHtml(1);
    for (const char* text : {"move camera", "rotate", "track", "zoom"})
        EXPECT_NE(html.find(text), String::npos) << text << "\n" << html;
    // The preset keys F5 to F8 and a "Presets" heading must not show in the help.
    for (const char* key : {"F5", "F6", "F7", "F8", "Presets"})
        EXPECT_EQ(html.find(key), String::npos) << key << "\n" << html;
    SectionedText sections;
    Spin().Help(sections);
    ASSERT_EQ(sections.Sections().Number(), 1u);
    EXPECT_EQ(sections.Sections()[0]->name, "7View");
}

TEST_F(CameraWindowTest, DragsMatchTheReference) {
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"rotation", DragScript(LEFT, 0, {{200, 150}, {203, 151}, {207, 155}, {207, 155}})},
        {"tracking", DragScript(RIGHT, 0, {{200, 150}, {204, 147}, {209, 146}})},
        {"dolly", DragScript(MIDDLE, 0, {{200, 150}, {205, 150}, {212, 140}})},
        {"dolly with Shift and right", DragScript(RIGHT, SHIFT, {{100, 50}, {93, 52}})},
        {"zoom", DragScript(MIDDLE, SHIFT, {{200, 150}, {210, 150}})},
        {"wheel", "wheel 120 0\nwheel 120 256\n"},
        {"in turn", DragScript(LEFT, 0, {{50, 50}, {60, 55}, {60, 55}}) + DragScript(RIGHT, 0, {{60, 55}, {80, 40}}) +
                        DragScript(MIDDLE, 0, {{80, 40}, {70, 45}}) + "wheel -240 0\n"},
    };
    // Each case runs the numpy reference on the same script and plays it in a fresh window, so no
    // state carries over. The view matrix must then match within 2e-5 and the field of view within
    // 1e-4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::ReferenceState reference = testing::RunReference(c.script);
        // An unusable reference stops the case with the reference's own error.
        ASSERT_TRUE(reference.valid) << reference.error;
        const auto window = testing::ShownGlWindow<GlCameraWindow>(400, 300, "reference", 1560, 1150);
        Play(*window, c.script);
        ExpectMatrixNear(window->Controller()->ViewMatrix(), reference.ViewMatrix(), 2e-5f);
        EXPECT_NEAR(window->Controller()->FieldOfView(), reference.fov, 1e-4f);
    }
}

// Worked trace: a notch moves z from -5 to -4.7, and a Shift notch takes 30 to 27. The 10-pixel
// zoom drag gives 26, so the drag moves the field of view 0.1 per pixel. The 399-pixel rightward
// drag would go below zero and stops at 0.1. The way back adds 39.9, reaching exactly 40. Sixty
// outward Shift notches of 3 each would reach 220, and stop at 179.
TEST_F(CameraWindowTest, WheelNotchesAndZoomDrag) {
    SendWheel(*window_, 120, {});
    EXPECT_NEAR(View().model[3][2], -4.7f, 1e-6f);
    SendWheel(*window_, 120, Qt::ShiftModifier);
    EXPECT_NEAR(View().field_of_view, 27, 1e-5f);
    Play(*window_, DragScript(MIDDLE, SHIFT, {{200, 150}, {210, 150}}));
    EXPECT_NEAR(View().field_of_view, 26, 1e-5f);
    Play(*window_, DragScript(MIDDLE, SHIFT, {{0, 150}, {399, 150}}));
    EXPECT_EQ(View().field_of_view, 0.1f);
    Play(*window_, DragScript(MIDDLE, SHIFT, {{399, 150}, {0, 150}, {0, 150}}));
    EXPECT_EQ(View().field_of_view, 40.0f);
    for (int i = 0; i < 60; ++i) SendWheel(*window_, -120, Qt::ShiftModifier);
    EXPECT_EQ(View().field_of_view, 179);
}

TEST_F(CameraWindowTest, PlainPressNeverReachesTheControllerAndTheWheelAlways) {
    auto* counting = new CountingController;
    window_->SetController(counting);
    // A press without Alt is not passed to the controller; the Alt press is, so exactly one is
    // counted.
    SendMouse(*window_, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton, {});
    SendMouse(*window_, QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, {}, {});
    EXPECT_EQ(counting->presses, 0);
    SendMouse(*window_, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    SendMouse(*window_, QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, {}, Qt::AltModifier);
    EXPECT_EQ(counting->presses, 1);
    // Every wheel event is passed on, with no modifier, Alt or Ctrl: three in all.
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers(Qt::ControlModifier)})
        SendWheel(*window_, 120, modifiers);
    EXPECT_EQ(counting->wheels, 3);
}

TEST_F(CameraWindowTest, PressAndReleaseWithoutMotionStartsNoSpin) {
    // Without motion between the press and the release, there is nothing to throw.
    Play(*window_, DragScript(LEFT, 0, {{200, 150}, {200, 150}}));
    EXPECT_FALSE(Spin().Spinning());
}

TEST_F(CameraWindowTest, ThrowSpinsUntilTheNextAltPress) {
    // A throw measures the moves of the last tenth of a second. The clock
    // stands still while the drag plays, so that a loaded machine, slow to
    // draw each step, still throws.
    FreezeClock();
    Play(*window_, DragScript(LEFT, 0, {{200, 150}, {205, 150}, {210, 150}, {215, 150}}));
    UnfreezeClock();
    ASSERT_TRUE(Spin().Spinning());
    const Matrix thrown = Spin().ViewMatrix();
    QSignalSpy changes(&Spin(), &CameraController::CameraChanged);
    // At least three timer steps must arrive, and they must move the view.
    EXPECT_TRUE(testing::WaitUntil([&] { return changes.count() >= 3; }));
    EXPECT_NE(Spin().ViewMatrix(), thrown);
    // The press stops the spin. The next drag line drops a button between its before and after
    // states, so Play sends it as a release, and that release must not restart the spin.
    Play(*window_, "press 1 10 10 1024 1025 0\n");
    EXPECT_FALSE(Spin().Spinning());
    Play(*window_, "drag 10 10 1025 1024 0\n");
    EXPECT_FALSE(Spin().Spinning());
}

TEST_F(CameraWindowTest, FrozenClockPausesTheSpin) {
    // Frozen from before the throw, which then never misses its tenth of a
    // second on a loaded machine.
    FreezeClock();
    Play(*window_, DragScript(LEFT, 0, {{200, 150}, {205, 150}, {210, 150}, {215, 150}}));
    ASSERT_TRUE(Spin().Spinning());
    // The first step after the freeze may still take the time up to it.
    QMetaObject::invokeMethod(&Spin(), "Idle");
    const Matrix paused = Spin().ViewMatrix();
    QSignalSpy changes(&Spin(), &CameraController::CameraChanged);
    QMetaObject::invokeMethod(&Spin(), "Idle");
    // The predicate never holds, so this only lets time pass while the timer keeps ticking.
    testing::WaitUntil([] { return false; }, 100);  // the timer keeps ticking
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(Spin().ViewMatrix(), paused);
    UnfreezeClock();
}

TEST_F(CameraWindowTest, ResizeSetsBothCamerasSize) {
    // A shown window resizes asynchronously, so the test waits for the window camera to report the
    // new width before checking both cameras.
    window_->resize(300, 200);
    testing::WaitUntil([&] { return window_->WindowCamera().width == 300; });
    EXPECT_EQ(window_->WindowCamera().width, 300);
    EXPECT_EQ(window_->WindowCamera().height, 200);
    EXPECT_EQ(View().width, 300);
    EXPECT_EQ(View().height, 200);
}

TEST_F(CameraWindowTest, NullControllerFailsAndInputIsIgnored) {
    // SetController throws, yet the controller is left null. Then View and CameraPreset throw too.
    // The input played afterwards must be dropped without an exception escaping, which would fail
    // the test.
    EXPECT_EQ(testing::MessageOf([&] { window_->SetController(nullptr); }), "Returning a NULL pointer");
    EXPECT_EQ(window_->Controller(), nullptr);
    EXPECT_EQ(testing::MessageOf([&] { View(); }), "Tried to dereference NULL pointer");
    EXPECT_EQ(testing::MessageOf([&] { window_->CameraPreset(1); }), "Tried to dereference NULL pointer");
    Play(*window_, DragScript(LEFT, 0, {{200, 150}, {220, 150}}) + "wheel 120 0\n");
}

TEST_F(CameraWindowTest, CameraPresetsDoNothing) {
    Play(*window_, DragScript(LEFT, 0, {{200, 150}, {220, 160}, {220, 160}}));
    const Matrix before = Spin().ViewMatrix();
    // After a real drag, presets 0 to 3 still leave the view as it was.
    for (int i = 0; i < 4; ++i) window_->CameraPreset(i);
    EXPECT_EQ(Spin().ViewMatrix(), before);
}

// The members are built when the fixture is constructed, before SetUp. HOME therefore already
// points at the scratch directory when the base SetUp creates the window.
class CameraFilesTest : public CameraWindowTest {
protected:
    void SetUp() override {
        CameraWindowTest::SetUp();
        ASSERT_TRUE(home_.Valid());
    }
    std::string Contents(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testing::ScratchDirectory home_;
    testing::ScopedEnvironment environment_{"HOME", home_.Path().c_str()};
};

TEST_F(CameraFilesTest, SaveWritesTheNavigatedViewAndLoadGivesItBack) {
    Play(*window_, DragScript(LEFT, 0, {{200, 150}, {230, 140}, {230, 140}}) + "wheel 240 0\n");
    const Matrix navigated = Spin().ViewMatrix();
    // Slot 2 is written to a path made from HOME, the window's class name and the number, as
    // CameraFilePath builds it. Reading it back goes through Resources and keeps the widget's
    // width of 400.
    window_->SaveCamera(2);
    const String path = home_.Path() + "/.Nelo::Facet::GlCameraWindow_view_2";
    ASSERT_TRUE(Exists(path));
    Resources saved(path);
    Camera camera;
    camera.SetResources(saved);
    ExpectMatrixNear(camera.model, navigated, 1e-6f);  // seven digits in the file
    EXPECT_EQ(camera.width, 400);

    const auto shown = testing::ShownGlWindow<GlCameraWindow>(400, 300, "other", 1100, 1150);
    GlCameraWindow& other = *shown;
    other.LoadCamera(2);
    ExpectMatrixNear(other.Controller()->ViewMatrix(), navigated, 1e-6f);
    // Loading a slot with no file leaves the view that slot 2 gave.
    other.LoadCamera(3);  // no such file
    ExpectMatrixNear(other.Controller()->ViewMatrix(), navigated, 1e-6f);
}

TEST_F(CameraFilesTest, LoadedSizeKeepsTheWidgetsSize) {
    // The file's width and height are ignored. Its model, with -9 in element 14, becomes the
    // controller's view.
    home_.Write(".Nelo::Facet::GlCameraWindow_view_1", "width=10\nheight=10\nmodel=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 -9 1\"\n");
    window_->LoadCamera1();
    EXPECT_EQ(window_->WindowCamera().width, 400);
    EXPECT_EQ(window_->WindowCamera().height, 300);
    EXPECT_EQ(Spin().ViewMatrix()[3][2], -9);
}

// A layout keeps the view the user saw, so that a reopened document or a
// restored workspace shows the scene; layouts written with the window
// camera's identity model still read, leaving the view as it is.
TEST_F(CameraFilesTest, ResourcesHoldTheNavigatedViewAndRestoreIt) {
    Play(*window_, DragScript(LEFT, 0, {{200, 150}, {230, 140}, {230, 140}}) + "wheel 120 256\n");
    const Matrix seen = window_->Controller()->ViewMatrix();
    ASSERT_NE(seen, IdentityMatrix());
    Resources resources;
    // The written "camera" tree holds the controller's view, not the window camera's identity
    // model.
    window_->GetResources(resources);
    Resources* keys = nullptr;
    ASSERT_TRUE(resources.GetResources("camera", keys));
    Camera written;
    written.SetResources(*keys);
    ExpectMatrixNear(written.model, seen, 1e-6f);
    EXPECT_EQ(written.width, 400);

    const auto shown = testing::ShownGlWindow<GlCameraWindow>(400, 300, "other", 1100, 1150);
    GlCameraWindow& other = *shown;
    other.SetResources(resources);
    ExpectMatrixNear(other.Controller()->ViewMatrix(), seen, 1e-6f);

    // The 240 wheel step takes this controller's field of view from 30 to 24, at 3 per 120. The 50
    // in the resources then goes only to the window camera, while the controller takes just the
    // model.
    Play(other, "wheel 240 256\n");
    Resources moved("camera={model=\"1 0 0 0 0 1 0 0 0 0 1 0 1 2 -3 1\",field_of_view=50}", true);
    other.SetResources(moved);
    ExpectMatrixNear(other.Controller()->ViewMatrix(), TranslationMatrix(1, 2, -3), 1e-6f);
    EXPECT_EQ(other.Controller()->FieldOfView(), 24) << "the field of view stays the controller's";
    EXPECT_EQ(other.WindowCamera().field_of_view, 50);

    const Matrix before = other.Controller()->ViewMatrix();
    // An identity model and a tree with no "camera" key both leave the view. A "camera" value that
    // is text rather than a tree throws.
    other.SetResources(Resources("camera={model=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"}", true));
    EXPECT_EQ(other.Controller()->ViewMatrix(), before) << "an old layout's identity model";
    other.SetResources(Resources("other=1", true));
    EXPECT_EQ(other.Controller()->ViewMatrix(), before);
    EXPECT_EQ(testing::MessageOf([&] { other.SetResources(Resources("camera=text", true)); }),
              "Returning a NULL pointer");
}

// Pause records in a camera window too: each paint while recording is a
// frame of the movie, read back with the QuickTime reader.
TEST_F(CameraFilesTest, PauseRecordsTheView) {
    // The movie is looked for in the current directory, so the test moves into the scratch
    // directory first.
    testing::CurrentDirectoryChange into(home_.Path());
    ASSERT_TRUE(into.Changed());
    const auto shown = testing::ShownGlWindow<GlCameraWindow>(800, 600, "recording", 1100, 800);
    GlCameraWindow& window = *shown;
    QTest::keyClick(&window, Qt::Key_Pause);
    ASSERT_TRUE(window.Recording());
    const double start = Time::Now();
    // Each paint waits until the clock passes start plus 0.04 per paint. The 1e-6 slack absorbs
    // rounding in the sum.
    for (int paint = 1; paint <= 2; ++paint) {
        window.update();
        ASSERT_TRUE(testing::WaitUntil([&] { return Time::Now() >= start + 0.04 * paint - 1e-6; }));
    }
    // The frozen clock steps one frame a frame.
    const int frames = int((Time::Now() - start) / 0.04 + 0.5);
    QTest::keyClick(&window, Qt::Key_Pause);
    ASSERT_FALSE(window.Recording());
    EXPECT_GE(frames, 2);
    QuickTime::Movie movie(home_ / "snap.mov");
    ASSERT_EQ(movie.movie->tracks.size(), 1u);
    EXPECT_EQ(movie.movie->tracks[0]->media->information->sample_table->chunk_offset->entry.Count(), frames);
}

// Posters are opaque, however clear the view's background: both the
// window's poster and the camera window's own.
TEST_F(CameraFilesTest, PostersAreOpaque) {
    testing::ScratchDirectory legacy, snapshot;
    testing::WriteBothPosters(*window_, legacy.Path(), snapshot.Path());
    // An ASSERT inside the helper returns only from the helper, so its fatal failure has to be
    // checked here.
    if (HasFatalFailure()) return;
    for (const std::string& path : {legacy / "image.tif", snapshot / "image.tif"}) {
        const OldImage poster(path);
        ASSERT_EQ(poster.Width(), 1600) << path;
        int clear = 0;
        for (int y = 0; y < poster.Height(); ++y)
            for (int x = 0; x < poster.Width(); ++x) clear += (*poster.ConstPixel(x, y) >> 24) != 0xff;
        EXPECT_EQ(clear, 0) << path;
    }
}

TEST_F(CameraFilesTest, NoDecimalCommaUnderAGermanLocale) {
    testing::ScopedLocale locale(LC_ALL, "de_DE.UTF-8");
    if (!locale.Active()) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    // Tracking leaves the field of view alone. The 100 wheel step takes 3 × 100 / 120 = 2.5 off
    // the 30, giving the 27.5 searched for.
    Play(*window_, DragScript(RIGHT, 0, {{200, 150}, {213, 141}}) + "wheel 100 256\n");
    window_->SaveCamera(4);
    const std::string text = Contents(home_.Path() + "/.Nelo::Facet::GlCameraWindow_view_4");
    EXPECT_NE(text.find("field_of_view=27.5"), std::string::npos) << text;
    EXPECT_EQ(text.find(','), std::string::npos) << text;

    // The near plane set through the resources lands on the window camera and is written back as
    // "0.25", and the model text carries no comma.
    window_->SetResources(Resources("camera={near=0.25,model=\"1 0 0 0 0 1 0 0 0 0 1 0 0.5 0 -4 1\"}", true));
    EXPECT_EQ(window_->WindowCamera().near, 0.25f);
    Resources resources;
    window_->GetResources(resources);
    Resources* keys = nullptr;
    ASSERT_TRUE(resources.GetResources("camera", keys));
    EXPECT_EQ(keys->Text("near"), "0.25");
    EXPECT_EQ(keys->Text("model").find(','), String::npos) << keys->Text("model");
}

}  // namespace camera_window_test
}  // namespace
}  // namespace Nelo
