// The view panel on the test display: the passes of a render and the GL
// state each step sees, the picture of the blended manipulators, the camera
// it shows, picking, the left drag to the manipulators, the mode key, its
// help, a restored layout, and a paint that fails.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include "apps/lighting/scene/camera_object.h"
#include "apps/lighting/ui/tests/view/view_testing.h"
#include "base/resources.h"
#include "facet/camera/camera_controller.h"

namespace Nelo::Kestrel {
namespace {
namespace view_window_test {

using testing::Across;
using testing::CENTRE;
using testing::DEPTH;
using testing::PIXEL;
using testing::ProbeManipulator;
using testing::ProbeObject;
using testing::V3;

class ViewWindowTest : public testing::ViewTest {};

// A controller that counts the presses that reach it.
class CountingController : public Facet::CameraController {
public:
    void MousePress(Facet::GlCameraWindow*, QMouseEvent*) override { ++presses; }
    int presses = 0;
};

void ExpectMatrixNear(const Matrix& actual, const Matrix& expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i / 4][i % 4], expected[i / 4][i % 4], tolerance) << "element " << i;
}

// The matrix with one column negated: M x scale(-1, 1, 1) for column 0,
// M x scale(1, 1, -1) for column 2.
Matrix NegatedColumn(Matrix m, int column) {
    for (int row = 0; row < 4; ++row) m[row][column] = -m[row][column];
    return m;
}

Camera View(ViewWindow& view) {
    GlDrawContext context(view.width(), view.height());
    return view.ViewCamera(context);
}

TEST_F(ViewWindowTest, ANewViewHasItsBufferKeyAndMirroredController) {
    MakeView();
    EXPECT_STREQ(view_->metaObject()->className(), "Nelo::Kestrel::ViewWindow");
    ASSERT_NE(view_->OffscreenBuffer(), nullptr);
    EXPECT_EQ(view_->OffscreenBuffer()->Size(), Vector2<int>(512, 512));
    ASSERT_NE(view_->Controller(), nullptr);
    EXPECT_TRUE(view_->Controller()->Mirror());
    const Facet::Key* r = nullptr;
    for (const Facet::Key* key : view_->Keys())
        if (key->Name() == "r") r = key;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Sequence(), QKeySequence(Qt::Key_R));
    EXPECT_EQ(r->HelpPath(), "Manipulators:toggle type");
    EXPECT_NE(view_->GetDrawState().scene_view, nullptr);
    // Building the scene's resources leaves no trace.
    LightObject* light = AddLight("1 2 3");
    const std::unique_ptr<Resources> before(GetScene().NewResources());
    view_->TempSave();
    const std::unique_ptr<Resources> after(GetScene().NewResources());
    EXPECT_EQ(after->ToString(), before->ToString());
    EXPECT_EQ(light->Text("from"), "1 2 3");
}

TEST_F(ViewWindowTest, ARenderRunsTheBackgroundPrepareSceneAndOverlayPassesThenTheManipulators) {
    ProbeObject* a = AddProbe("a");
    AddProbe("b");
    // Squares over the centre in the background, scene and overlay passes,
    // so that the depth clears show.
    a->background_square = true;
    a->scene_square = {true, 0, 0, -DEPTH, 1, {1, 0, 0}};
    a->overlay_square = {true, 0, 0, -DEPTH, 1, {1, 0, 0}};
    document_->AddToSelection(a);
    document_->Manipulators().SetManipulator(new ProbeManipulator("m", {}, log_));
    ShowView();
    // The background pass of the first render comes before any buffer is handed out.
    ASSERT_FALSE(log_.calls.empty());
    EXPECT_EQ(log_.calls.front().what, "a CreateManipulators");
    ASSERT_GE(log_.calls.size(), 2u);
    EXPECT_EQ(log_.calls[1].what, "a Draw");
    EXPECT_EQ(log_.calls[1].offscreen_buffer, nullptr);

    log_.calls.clear();
    log_.draws.clear();
    Paint();
    const std::vector<std::string> expected = {"a Draw 1",    "b Draw 1",        "a Prepare 2",     "b Prepare 2",
                                               "a Draw 0",    "b Draw 0",        "a DrawOverlay 0", "b DrawOverlay 0"};
    ASSERT_EQ(log_.Names(), expected);
    const DrawState& state = view_->GetDrawState();
    for (const testing::ProbeCall& call : log_.calls) {
        SCOPED_TRACE(call.what + " " + std::to_string(call.pass));
        EXPECT_EQ(call.scene, &GetScene());
        EXPECT_EQ(call.offscreen_buffer, view_->OffscreenBuffer());
        EXPECT_EQ(call.scene_view, state.scene_view);
        EXPECT_EQ(call.selection, std::vector<Object*>{a});
        EXPECT_EQ(call.camera.width, float(WIDTH));
        EXPECT_EQ(call.camera.height, float(HEIGHT));
        EXPECT_EQ(call.eye_position, call.camera.Position());
    }
    // a's square is in the depth buffer while b draws; the prepare and scene
    // passes, the overlays and the manipulators start from a cleared one.
    for (const std::size_t i : {1, 5, 7}) EXPECT_LT(log_.calls[i].centre_depth, 1) << log_.calls[i].what;
    for (const std::size_t i : {2, 6}) EXPECT_EQ(log_.calls[i].centre_depth, 1) << log_.calls[i].what;

    // The manipulators twice: their depth alone, then blended at 70 percent.
    ASSERT_EQ(log_.draws.size(), 2u);
    const testing::ManipulatorDraw& depth = log_.draws[0];
    const testing::ManipulatorDraw& blended = log_.draws[1];
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(depth.colour_writes[i]) << i;
        EXPECT_TRUE(blended.colour_writes[i]) << i;
    }
    EXPECT_FALSE(depth.blend);
    EXPECT_TRUE(blended.blend);
    EXPECT_EQ(blended.blend_source, GL_CONSTANT_ALPHA);
    EXPECT_EQ(blended.blend_destination, GL_ONE_MINUS_CONSTANT_ALPHA);
    const float colour[4] = {1, 1, 1, 0.7f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(blended.blend_colour[i], colour[i]) << i;
    EXPECT_EQ(depth.centre_depth, 1);
    for (const testing::ManipulatorDraw& draw : log_.draws) {
        EXPECT_TRUE(draw.depth_test);
        EXPECT_EQ(draw.depth_function, GL_LEQUAL);
        EXPECT_EQ(draw.camera.width, float(WIDTH));
        EXPECT_EQ(draw.camera.height, float(HEIGHT));
    }
    // The render leaves colour writes on and blending off.
    view_->MakeCurrent();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (GLboolean bit : mask) EXPECT_EQ(bit, GL_TRUE);
}

TEST_F(ViewWindowTest, ManipulatorsShowTheirNearestSurfaceAtSeventyPercentOverTheScene) {
    // Red over the whole view; a yellow overlay behind it, left of the
    // centre; the manipulator's green square (far, drawn first) and blue
    // square (near) behind the red one too.
    ProbeObject* probe = AddProbe("a");
    probe->scene_square = {true, 0, 0, -20, 20, {1, 0, 0}};
    probe->overlay_square = {true, -6, 0, -40, 1, {1, 1, 0}};
    document_->Manipulators().SetManipulator(
        new ProbeManipulator("m", {}, log_, {{-35, 3, {0, 1, 0}}, {-30, 1, {0, 0, 1}}}));
    ShowView();
    const QImage picture = Paint();
    ASSERT_EQ(picture.size(), QSize(WIDTH, HEIGHT));
    struct Case {
        const char* name;
        int x, y;
        int rgb[3];
    };
    // By hand: 0.7 x the manipulator's colour + 0.3 x red. Were the green
    // square blended too, the centre would be (23, 54, 179).
    const Case cases[] = {
        {"the scene", 150, 20, {255, 0, 0}},
        {"the overlay, in front of the scene", 66, 100, {255, 255, 0}},
        {"the near blue square only", 150, 100, {77, 0, 179}},
        {"the green square beside it", 182, 100, {77, 179, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor pixel = picture.pixelColor(c.x, c.y);
        EXPECT_NEAR(pixel.red(), c.rgb[0], 3);
        EXPECT_NEAR(pixel.green(), c.rgb[1], 3);
        EXPECT_NEAR(pixel.blue(), c.rgb[2], 3);
    }
}

TEST_F(ViewWindowTest, TheCameraIsTheScenesUnlessTheMirrorFlagLetsTheControllerLead) {
    const Matrix rib = RotationYMatrix(20) * TranslationMatrix(1, -2, -8);
    const Matrix navigated = RotationXMatrix(-15) * TranslationMatrix(0, 0, -30);
    struct Case {
        const char* name;
        bool camera_object;
        bool mirror;
    };
    const Case cases[] = {
        {"no camera object", false, false},
        {"a camera object", true, false},
        {"a camera object, mirrored", true, true},
        {"no camera object, mirrored", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_.reset();
        document_ = std::make_unique<Document>();
        AddProbe("before the camera");
        if (c.camera_object) {
            auto camera = std::make_unique<CameraObject>();
            camera->matrix = rib;
            camera->field_of_view = 40;
            Add(std::move(camera));
            // Only the first camera object counts.
            auto second = std::make_unique<CameraObject>();
            second->field_of_view = 50;
            Add(std::move(second));
        }
        GetScene().mirror = c.mirror;
        MakeView();
        Facet::CameraController& controller = *view_->Controller();
        EXPECT_TRUE(controller.Mirror());
        EXPECT_FLOAT_EQ(controller.FieldOfView(), c.camera_object ? 40 : 30);

        const Camera first = View(*view_);
        EXPECT_EQ(first.width, float(WIDTH));
        EXPECT_EQ(first.height, float(HEIGHT));
        EXPECT_FLOAT_EQ(first.field_of_view, c.camera_object ? 40 : 30);
        // Mirrored or not, the first picture is the scene's camera, z flipped.
        if (c.camera_object)
            ExpectMatrixNear(first.model, NegatedColumn(rib, 2));
        else if (!c.mirror)
            EXPECT_EQ(first.model, IDENTITY_MATRIX);
        else
            ExpectMatrixNear(first.model, NegatedColumn(controller.ViewMatrix(), 0));

        controller.SetViewMatrix(navigated);
        const Camera later = View(*view_);
        if (c.mirror)
            ExpectMatrixNear(later.model, NegatedColumn(navigated, 0));
        else
            ExpectMatrixNear(later.model, first.model, 0);
    }
}

TEST_F(ViewWindowTest, ARightClickPicksTheNearestObjectWithinAHundredPixels) {
    ShowView();
    // An empty scene on the view's clear black.
    EXPECT_EQ(Paint().pixelColor(5, 5), QColor(0, 0, 0, 0));
    struct Case {
        const char* name;
        std::vector<float> objects;  // pixels right of the centre, in scene order
        int picked;                  // -1: none
        float up = 0;                // the objects and the click this far above the centre
    };
    const Case cases[] = {
        {"99.5 pixels away", {99.5f}, 0},
        {"100.5 pixels away", {100.5f}, -1},
        {"two at one place: the first", {20, 20}, 0},
        {"the nearer, though later", {30, -10}, 1},
        {"none at all", {}, -1},
        {"above the centre", {5}, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document_->ClearSelection();
        GetScene().objects.Clear();
        std::vector<ProbeObject*> probes;
        for (std::size_t i = 0; i < c.objects.size(); ++i)
            probes.push_back(AddProbe("p" + std::to_string(i), Across(c.objects[i], c.up)));
        // Something selected, with a manipulator: a pick replaces both.
        auto* earlier = AddProbe("earlier", Across(-150));
        document_->AddToSelection(earlier);
        document_->Manipulators().SetManipulator(new ProbeManipulator("m", {}, log_));
        log_.calls.clear();
        log_.manipulator_calls.clear();
        const QPointF click = CENTRE - QPointF(0, c.up);
        Press(click, Qt::RightButton);
        Release(click, Qt::RightButton);
        // Every object was offered, in order.
        std::vector<std::string> picks;
        for (const testing::ProbeCall& call : log_.calls)
            if (call.what.ends_with(" Pick")) picks.push_back(call.what);
        EXPECT_EQ(picks.size(), c.objects.size() + 1);
        EXPECT_EQ(log_.manipulator_calls, std::vector<std::string>{"m deleted"});
        if (c.picked < 0) {
            EXPECT_TRUE(document_->Selection().empty());
        } else {
            EXPECT_EQ(document_->Selection(), std::vector<Object*>{probes[std::size_t(c.picked)]});
            ASSERT_FALSE(log_.calls.empty());
            EXPECT_EQ(log_.calls.back().what, "p" + std::to_string(c.picked) + " CreateManipulators");
        }
    }
}

TEST_F(ViewWindowTest, ALeftDragGoesToTheManipulatorOfItsPress) {
    AddProbe("painted");
    ShowView();
    // Handle 1 at the centre, handle 2 fifty pixels right.
    const auto manipulator = [&] {
        document_->Manipulators().SetManipulator(new ProbeManipulator("m", {Across(0), Across(50)}, log_));
    };
    struct Case {
        const char* name;
        QPointF press;
        const char* handle;
    };
    const Case cases[] = {
        {"on handle 1", QPointF(153, 99), "1"},
        {"nearer handle 2", QPointF(185, 99), "2"},
        {"away from every handle", QPointF(150, 30), "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manipulator();
        log_.manipulator_calls.clear();
        Press(c.press, Qt::LeftButton);
        // The drag keeps the last event it delivered.
        ASSERT_NE(view_->PressEvent(), nullptr);
        Move(QPointF(160, 90), Qt::LeftButton);
        EXPECT_EQ(view_->PressEvent()->position(), QPointF(160, 90));
        // A step that lets go of one button while another is held releases nothing.
        const QPointF other(162, 90);
        QMouseEvent partly(QEvent::MouseButtonRelease, other, view_->mapToGlobal(other), Qt::RightButton,
                           Qt::LeftButton, Qt::NoModifier);
        view_->Drag(&partly, view_->PressEvent());
        EXPECT_EQ(view_->PressEvent()->position(), other);
        Release(QPointF(170, 80), Qt::LeftButton);
        EXPECT_EQ(view_->PressEvent(), nullptr);
        const std::string h = c.handle;
        const std::string at = Format(" %g %g", c.press.x(), HEIGHT - 1 - c.press.y());
        const std::vector<std::string> expected = {
            "m Press " + h + at,        "m Drag " + h + at,         "m Drag " + h + " 160 109",
            "m Drag " + h + " 162 109", "m Drag " + h + " 170 119", "m Release " + h + " 170 119"};
        EXPECT_EQ(log_.manipulator_calls, expected);
    }

    // Without manipulators the press reaches none, but the drag still runs
    // and every step repaints.
    document_->Manipulators().Clear();
    log_.manipulator_calls.clear();
    Press(CENTRE, Qt::LeftButton);
    EXPECT_NE(view_->PressEvent(), nullptr);
    Nelo::testing::WaitUntil([] { return false; }, 200);
    log_.calls.clear();
    Move(QPointF(140, 99), Qt::LeftButton);
    EXPECT_TRUE(Nelo::testing::WaitUntil([&] { return !log_.calls.empty(); }));
    Release(QPointF(140, 99), Qt::LeftButton);
    EXPECT_EQ(view_->PressEvent(), nullptr);
    EXPECT_TRUE(log_.manipulator_calls.empty());
}

TEST_F(ViewWindowTest, AManipulatorThatFailsToDrawLeavesTheNextPaintWhole) {
    // Red in the scene; a manipulator that raises in its first drawing.
    ProbeObject* probe = AddProbe("a");
    probe->scene_square = {true, 0, 0, -20, 20, {1, 0, 0}};
    ShowView();
    document_->Manipulators().SetManipulator(new testing::FailingManipulator(log_));
    ::testing::internal::CaptureStderr();
    Paint();
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("Error: manipulator failed"), std::string::npos) << reported;
    // The next paint clears and draws in colour again.
    document_->Manipulators().Clear();
    probe->scene_square.colour[0] = 0;
    probe->scene_square.colour[1] = 1;
    EXPECT_EQ(Paint().pixelColor(150, 100), QColor(0, 255, 0));
}

TEST_F(ViewWindowTest, AltAndTheMiddleButtonNeverPickNorPress) {
    ProbeObject* probe = AddProbe("a");
    ShowView();
    auto* counting = new CountingController;
    view_->SetController(counting);
    document_->Manipulators().SetManipulator(new ProbeManipulator("m", {Across(0)}, log_));
    log_.calls.clear();
    log_.manipulator_calls.clear();
    struct Case {
        const char* name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int controller_presses;
    };
    const Case cases[] = {
        {"Alt right", Qt::RightButton, Qt::AltModifier, 1},
        {"Alt left", Qt::LeftButton, Qt::AltModifier, 1},
        {"Alt Shift middle", Qt::MiddleButton, Qt::AltModifier | Qt::ShiftModifier, 1},
        {"middle", Qt::MiddleButton, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        counting->presses = 0;
        Press(CENTRE, c.button, c.modifiers);
        EXPECT_EQ(view_->PressEvent(), nullptr);
        SendMouse(QEvent::MouseButtonRelease, CENTRE, c.button, Qt::NoButton, c.modifiers);
        EXPECT_EQ(counting->presses, c.controller_presses);
    }
    EXPECT_TRUE(log_.calls.empty());
    EXPECT_TRUE(log_.manipulator_calls.empty());
    EXPECT_TRUE(document_->Selection().empty());
    // Without Alt the same right click picks.
    Press(CENTRE, Qt::RightButton);
    EXPECT_EQ(document_->Selection(), std::vector<Object*>{probe});
}

TEST_F(ViewWindowTest, TheKeyRTogglesTheManipulatorModeAndTheHelpListsIt) {
    MakeView();
    const ManipulatorState& state = document_->Manipulators().state;
    ASSERT_TRUE(state.mode);
    SendKey(Qt::Key_R);
    EXPECT_FALSE(state.mode);
    EXPECT_TRUE(state.previous_mode);
    SendKey(Qt::Key_R);
    EXPECT_TRUE(state.mode);
    EXPECT_FALSE(state.previous_mode);

    const String keys = view_->HelpText("keys");
    EXPECT_NE(keys.find("toggle type"), String::npos) << keys;
    EXPECT_NE(keys.find("Manipulators"), String::npos) << keys;
    EXPECT_EQ(view_->HelpText("main"), "<h1>View Panel</h1><p></p><p></p><h1>Keys</h1>" + keys);
    EXPECT_EQ(ViewWindow::HelpParagraph(true), "<p></p>");
    EXPECT_EQ(ViewWindow::HelpParagraph(false), "<p></p><p></p>");
    // Other topics are the window's.
    EXPECT_EQ(view_->HelpText("no such topic"), view_->Facet::WindowBase::HelpText("no such topic"));
}

TEST_F(ViewWindowTest, DraggingALightsManipulatorMovesItsFrom) {
    LightObject* raw = AddLight("0 0 -10");
    ShowView();
    Press(CENTRE, Qt::RightButton);
    ASSERT_EQ(document_->Selection(), std::vector<Object*>{raw});
    ASSERT_EQ(document_->Manipulators().Manipulators().size(), 1u);
    Paint();
    // Away from the arrows (20 pixels long here): the light follows the
    // pointer in the screen plane, pixel for pixel at its depth.
    const QPointF start(90, 139);
    Press(start, Qt::LeftButton);
    Move(start + QPointF(15, 0), Qt::LeftButton);
    Release(start + QPointF(30, -20), Qt::LeftButton);
    ExpectFrom(*raw, V3(30 * PIXEL, 20 * PIXEL, -DEPTH));
}

TEST_F(ViewWindowTest, ARestoredLayoutKeepsTheScenesCamera) {
    const Matrix rib = TranslationMatrix(0.5f, 0, -6);
    Camera saved;
    saved.model = TranslationMatrix(3, 4, -20);
    saved.field_of_view = 60;
    Resources layout;
    layout.SetResources("camera", saved.NewResources());
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirrored" : "not mirrored");
        view_.reset();
        document_ = std::make_unique<Document>();
        auto camera = std::make_unique<CameraObject>();
        camera->matrix = rib;
        camera->field_of_view = 40;
        Add(std::move(camera));
        GetScene().mirror = mirror;
        MakeView();
        const Camera before = View(*view_);
        const Matrix controller = view_->Controller()->ViewMatrix();
        view_->SetResources(layout);
        const Camera after = View(*view_);
        EXPECT_EQ(after.model, before.model);
        EXPECT_EQ(after.field_of_view, before.field_of_view);
        EXPECT_EQ(view_->Controller()->ViewMatrix(), controller);
        // The window's own reader would have moved the controller.
        view_->Facet::GlCameraWindow::SetResources(layout);
        EXPECT_NE(view_->Controller()->ViewMatrix(), controller);
    }
}

TEST_F(ViewWindowTest, ALightThatGlCannotPlaceIsReportedAtPaintAndTheViewGoesOn) {
    LightObject* raw = AddLight("nan 0 0");
    ::testing::internal::CaptureStderr();
    ShowView();
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("Error: "), std::string::npos) << reported;
    EXPECT_NE(reported.find("GL matrix overflow"), std::string::npos) << reported;

    raw->SetParameter("from", "0 0 -10");
    ::testing::internal::CaptureStderr();
    const QImage picture = Paint();
    const std::string later = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(later.find("Error: "), std::string::npos) << later;
    // The glyph is drawn at the centre again.
    EXPECT_NE(picture.pixelColor(150, 100), QColor(0, 0, 0, 0));
}

}  // namespace view_window_test
}  // namespace
}  // namespace Nelo::Kestrel
