#pragma once
// The view panel's test pieces: a probe object and a probe manipulator that
// write down every call they receive with what the view handed them, a
// document with its view shown on the test display, and mouse and key events
// sent straight to the widget.

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

#include "apps/lighting/drawing/draw_state.h"
#include "apps/lighting/drawing/manipulator_system.h"
#include "apps/lighting/drawing/tests/recording_manipulator.h"
#include "apps/lighting/scene/edit_resources.h"
#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/object.h"
#include "apps/lighting/scene/scene.h"
#include "apps/lighting/ui/document.h"
#include "apps/lighting/ui/view_window.h"
#include "core/tests/scratch_directory.h"
#include "facet/camera/manipulator.h"
#include "facet/qt/tests/support/qt_testing.h"
#include "gl/gl_buffer.h"
#include "rib/rib_parameter_list.h"

// GL after GoogleTest and Qt.
#include <GL/gl.h>

namespace Nelo::Kestrel::testing {

using V3 = Vector3<float>;

// The view's default camera looks down -z with 30 degrees across its 300
// pixels: one window pixel at DEPTH is 2 DEPTH tan(15 degrees) / 300 long.
inline constexpr float DEPTH = 10;
inline constexpr float PIXEL = 2 * DEPTH * 0.267949192f / 300;
// The window's centre as Qt gives it (y down), for the point (150, 100).
inline const QPointF CENTRE(150, 99);

// The world point at DEPTH whose image is dx pixels right of the centre and
// dy above it.
inline V3 Across(float dx, float dy = 0) { return V3(dx * PIXEL, dy * PIXEL, -DEPTH); }

// One call that a probe received and what it saw then.
struct ProbeCall {
    std::string what;  // "<label> <operation>"
    int pass = -1;
    Scene* scene = nullptr;
    GlPbuffer* offscreen_buffer = nullptr;
    SceneView* scene_view = nullptr;
    std::vector<Object*> selection;
    Camera camera;
    V3 eye_position{0, 0, 0};
    // The depth buffer at the window's centre when the call began.
    float centre_depth = 0;
};

// What a probe manipulator saw of GL when it was drawn.
struct ManipulatorDraw {
    bool colour_writes[4] = {false, false, false, false};
    bool blend = false;
    int blend_source = 0;
    int blend_destination = 0;
    float blend_colour[4] = {0, 0, 0, 0};
    int depth_function = 0;
    bool depth_test = false;
    Camera camera;
    // The depth buffer at the window's centre.
    float centre_depth = 0;
};

// Everything that every probe received, in order; it outlives the probes.
struct ProbeLog {
    std::vector<ProbeCall> calls;
    std::vector<ManipulatorDraw> draws;
    // "<name> Press|Drag|Release <handle> <x> <y>", and deletions.
    std::vector<std::string> manipulator_calls;

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const ProbeCall& call : calls) names.push_back(call.what + " " + std::to_string(call.pass));
        return names;
    }
};

inline float DepthAt(int x, int y) {
    float depth = -1;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

// A square of the colour in the plane z, centred on (x, y), unlit.
inline void DrawSquare(float x, float y, float z, float half, const float colour[3]) {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(colour[0], colour[1], colour[2], 1);
    glBegin(GL_QUADS);
    glVertex3f(x - half, y - half, z);
    glVertex3f(x + half, y - half, z);
    glVertex3f(x + half, y + half, z);
    glVertex3f(x - half, y + half, z);
    glEnd();
}

// A scene object at a world point: picked there, and, when given squares,
// drawing one in the scene pass and one as its overlay.
class ProbeObject : public Object {
public:
    struct Square {
        bool shown = false;
        float x = 0, y = 0, z = 0, half = 0;
        float colour[3] = {0, 0, 0};
    };

    ProbeObject(const std::string& label, const V3& position, ProbeLog& log)
        : label_(label), position_(position), log_(log) {
        name = label;
    }

    void Draw(DrawState& state) override {
        Record("Draw", state);
        // The background pass draws in window pixels.
        if (state.pass == DrawState::BACKGROUND_PASS && background_square)
            DrawSquare(state.camera.width / 2, state.camera.height / 2, 0, 10, scene_square.colour);
        if (state.pass == DrawState::SCENE_PASS && scene_square.shown)
            DrawSquare(scene_square.x, scene_square.y, scene_square.z, scene_square.half, scene_square.colour);
    }
    void DrawOverlay(DrawState& state) override {
        Record("DrawOverlay", state);
        if (overlay_square.shown)
            DrawSquare(overlay_square.x, overlay_square.y, overlay_square.z, overlay_square.half,
                       overlay_square.colour);
    }
    void Prepare(DrawState& state) override {
        Record("Prepare", state);
        // As an object that renders off screen leaves it: the view must
        // make its own context current again before the scene pass.
        if (state.offscreen_buffer) state.offscreen_buffer->MakeCurrent();
    }
    void Pick(Picker<Object*>& picker) override {
        Note("Pick");
        picker.Offer(position_, this);
    }
    void CreateManipulators(ManipulatorSystem&) override { Note("CreateManipulators"); }

    Square scene_square;
    Square overlay_square;
    // A square over the window's centre in the background pass.
    bool background_square = false;

private:
    // A call without a draw state.
    void Note(const char* what) {
        ProbeCall call;
        call.what = label_ + " " + what;
        log_.calls.push_back(std::move(call));
    }
    void Record(const char* what, const DrawState& state) {
        ProbeCall call{label_ + " " + what, state.pass, state.scene, state.offscreen_buffer, state.scene_view,
                       state.selection, state.camera, state.eye_position};
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        call.centre_depth = DepthAt(viewport[2] / 2, viewport[3] / 2);
        log_.calls.push_back(std::move(call));
    }

    std::string label_;
    V3 position_;
    ProbeLog& log_;
};

// A recording manipulator that notes the GL state of its drawings and
// draws squares about the axis in the order given.
class ProbeManipulator : public Nelo::testing::RecordingManipulator {
public:
    struct Square {
        float z;
        float half;
        float colour[3];
    };

    ProbeManipulator(const char* name, std::vector<V3> points, ProbeLog& log, std::vector<Square> squares = {})
        : RecordingManipulator(name, std::move(points), log.manipulator_calls),
          squares_(std::move(squares)),
          log_(log) {}

    void Draw(const ManipulatorState& state) override {
        ManipulatorDraw draw;
        GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        for (int i = 0; i < 4; ++i) draw.colour_writes[i] = mask[i] == GL_TRUE;
        draw.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
        glGetIntegerv(GL_BLEND_SRC_RGB, &draw.blend_source);
        glGetIntegerv(GL_BLEND_DST_RGB, &draw.blend_destination);
        glGetFloatv(GL_BLEND_COLOR, draw.blend_colour);
        glGetIntegerv(GL_DEPTH_FUNC, &draw.depth_function);
        draw.depth_test = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
        draw.camera = state.camera;
        draw.centre_depth = DepthAt(int(state.camera.width) / 2, int(state.camera.height) / 2);
        log_.draws.push_back(draw);
        for (const Square& square : squares_) DrawSquare(0, 0, square.z, square.half, square.colour);
    }

private:
    std::vector<Square> squares_;
    ProbeLog& log_;
};

// A manipulator whose drawing raises "manipulator failed".
class FailingManipulator : public Manipulator {
public:
    explicit FailingManipulator(ProbeLog& log) : Manipulator("failing"), log_(log) {}
    ~FailingManipulator() override { log_.manipulator_calls.push_back(name_ + " deleted"); }
    void Draw(const ManipulatorState&) override { throw std::runtime_error("manipulator failed"); }

private:
    ProbeLog& log_;
};

// A document in a scratch home (edit rules, workspaces) and its view.
class ViewTest : public ::testing::Test {
protected:
    static constexpr int WIDTH = 300;
    static constexpr int HEIGHT = 200;

    ViewTest() : home_("HOME", scratch_.Path().c_str()) { EditResources::ForgetRuleLines(); }
    ~ViewTest() override {
        view_.reset();
        document_.reset();
        EditResources::ForgetRuleLines();
    }

    void SetUp() override { document_ = std::make_unique<Document>(); }

    Scene& GetScene() { return document_->GetScene(); }
    template <typename T>
    T* Add(std::unique_ptr<T> object) {
        T* raw = object.get();
        GetScene().objects.Append(object.release());
        return raw;
    }
    // A point light of the scene tests' shader at the position text.
    LightObject* AddLight(const char* from) {
        auto light = std::make_unique<LightObject>(String(NELO_LIGHT_SHADERS) + "/pointlight.sl", "1",
                                                   RibParameterList());
        light->SetParameter("from", from);
        return Add(std::move(light));
    }
    static void ExpectFrom(const LightObject& light, const V3& expected) {
        const String from = light.Text("from");
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(from.c_str(), "%f %f %f", &x, &y, &z), 3) << from;
        EXPECT_NEAR(x, expected.x, 1e-3f) << from;
        EXPECT_NEAR(y, expected.y, 1e-3f) << from;
        EXPECT_NEAR(z, expected.z, 1e-3f) << from;
    }
    ProbeObject* AddProbe(const std::string& label, const V3& position = V3(0, 0, -10)) {
        return Add(std::make_unique<ProbeObject>(label, position, log_));
    }

    // The view of the document as it is now, sized but not shown.
    void MakeView() {
        view_ = std::make_unique<ViewWindow>(nullptr, document_.get());
        view_->resize(WIDTH, HEIGHT);
    }
    // The view shown on the test display (by default at a corner out of the
    // way of the tests that send input) and painted once.
    void ShowView(int x = 1500, int y = 1200) {
        if (!view_) MakeView();
        ASSERT_TRUE(Nelo::testing::ShowAt(*view_, x, y));
        ASSERT_TRUE(Nelo::testing::WaitUntil([&] {
            return view_->context() != nullptr && view_->GlBuffer::Size() == Vector2<int>(WIDTH, HEIGHT);
        }));
        Paint();
    }
    // One paint; its picture.
    QImage Paint() { return view_->grabFramebuffer(); }

    // The Qt position (y down) of the world point in the camera of the last render.
    QPointF QtPosition(const V3& world) const {
        const Camera& camera = view_->GetDrawState().camera;
        const V3 w = TransformPoint(world, camera.WorldToScreen());
        return QPointF(w.x, camera.height - 1 - w.y);
    }

    void SendMouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, at, view_->mapToGlobal(at), button, buttons, modifiers);
        QCoreApplication::sendEvent(view_.get(), &event);
    }
    void Press(QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        SendMouse(QEvent::MouseButtonPress, at, button, button, modifiers);
    }
    void Move(QPointF at, Qt::MouseButtons held) { SendMouse(QEvent::MouseMove, at, Qt::NoButton, held); }
    void Release(QPointF at, Qt::MouseButton button) {
        SendMouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void SendKey(Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(view_.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(view_.get(), &release);
    }

    Nelo::testing::ScratchDirectory scratch_;
    Nelo::testing::ScopedEnvironment home_;
    ProbeLog log_;
    std::unique_ptr<Document> document_;
    std::unique_ptr<ViewWindow> view_;
};

}  // namespace Nelo::Kestrel::testing
