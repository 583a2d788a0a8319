// The manipulator system's routing of the view's left presses, drags and
// releases, driven by Qt mouse events and seen through manipulators that
// write down every call they receive.

#include "apps/lighting/drawing/manipulator_system.h"

#include <memory>
#include <string>
#include <vector>

#include <QtGui/QMouseEvent>
#include <gtest/gtest.h>

#include "apps/lighting/drawing/tests/recording_manipulator.h"
#include "core/matrix.h"
#include "gl/matrix_builders.h"

namespace Nelo {
namespace {
namespace manipulator_system_test {

using V3 = Vector3<float>;

// Every call of every recording manipulator, in order; kept apart from the
// manipulators, which the system deletes.
struct CallLog {
    std::vector<std::string> calls;
    // The pickers the manipulators were offered, as they arrived.
    std::vector<ManipulatorPicker> pickers;
};

// The shared recording manipulator, which also notes its pickers and draws.
class RecordingManipulator : public testing::RecordingManipulator {
public:
    RecordingManipulator(const char* name, std::vector<V3> points, CallLog& log)
        : testing::RecordingManipulator(name, std::move(points), log.calls), log_(log) {}

    void Pick(const ManipulatorState& state, ManipulatorPicker& picker) override {
        log_.pickers.push_back(picker);
        testing::RecordingManipulator::Pick(state, picker);
    }
    void Draw(const ManipulatorState& state) override {
        log_.calls.push_back(name_ + " Draw" + (state.mode ? " mode" : ""));
    }

private:
    CallLog& log_;
};

constexpr float WIDTH = 200, HEIGHT = 120;

QMouseEvent Mouse(QEvent::Type type, float x, float y, bool held = true) {
    const QPointF position(x, y);
    return QMouseEvent(type, position, position, Qt::LeftButton, held ? Qt::LeftButton : Qt::NoButton,
                       Qt::NoModifier);
}
QMouseEvent Press(float x, float y) { return Mouse(QEvent::MouseButtonPress, x, y); }
QMouseEvent Move(float x, float y) { return Mouse(QEvent::MouseMove, x, y); }
QMouseEvent Release(float x, float y) { return Mouse(QEvent::MouseButtonRelease, x, y, false); }

class ManipulatorSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_.state.camera.width = WIDTH;
        system_.state.camera.height = HEIGHT;
        system_.state.camera.model = TranslationMatrix(0, 0, -10);
    }

    // The Qt position whose window point is the image of the world point.
    QPointF QtPosition(const V3& world) const {
        const V3 w = TransformPoint(world, system_.state.camera.WorldToScreen());
        return QPointF(w.x, HEIGHT - 1 - w.y);
    }
    RecordingManipulator* Add(const char* name, std::vector<V3> points) {
        return new RecordingManipulator(name, std::move(points), log_);
    }

    CallLog log_;
    ManipulatorSystem system_;
};

// Two handles about 21 pixels apart, and the handle of another manipulator.
const V3 A1(1, 0, 0), A2(0.6f, 0.4f, 0), B1(-1, 0, 0);

TEST_F(ManipulatorSystemTest, APressPicksHandlesAtTheFlippedPointWithinTwentyPixels) {
    system_.SetManipulator(Add("a", {A1}));
    system_.Press(Press(30, 40));
    ASSERT_EQ(log_.pickers.size(), 1u);
    const ManipulatorPicker& picker = log_.pickers[0];
    EXPECT_EQ(picker.x, 30);
    EXPECT_EQ(picker.y, HEIGHT - 1 - 40);
    EXPECT_EQ(picker.limit, ManipulatorSystem::HANDLE_PICK_LIMIT);
    EXPECT_EQ(picker.limit, 20);
    EXPECT_EQ(picker.matrix, system_.state.camera.WorldToScreen());
    EXPECT_FALSE(picker.found);

    // The point that reaches the manipulators uses the height of the camera
    // as it is at the press.
    system_.state.camera.height = 300;
    log_.calls.clear();
    system_.Drag(Move(5, 7));
    EXPECT_EQ(log_.calls, std::vector<std::string>{"a Drag -1 5 292"});
}

TEST_F(ManipulatorSystemTest, PressDragsAndReleaseReachTheGrabbedHandle) {
    const QPointF a1 = QtPosition(A1), a2 = QtPosition(A2);
    struct Case {
        const char* name;
        QPointF press;
        int handle;
    };
    const Case cases[] = {
        {"away from every handle: the centre, -1", {2, 3}, -1},
        {"on the second handle", a2, 2},
        {"19 pixels from the first", a1 + QPointF(19, 0), 1},
        {"20 pixels from it: too far", a1 + QPointF(0, 20), -1},
        {"between the two, nearer the second", (a1 + a2) / 2 + QPointF(-1, -1), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallLog log;
        ManipulatorSystem system;
        system.state = system_.state;
        auto* a = new RecordingManipulator("a", {A1, A2}, log);
        system.SetManipulator(a);
        const float x = float(c.press.x()), y = float(c.press.y());
        system.Press(Press(x, y));
        system.Drag(Press(x, y));
        system.Drag(Move(x + 4, y + 1));
        system.Drag(Move(x + 8, y + 2));
        system.Drag(Release(x + 9, y + 3));
        system.Release(Release(x + 9, y + 3));
        const auto call = [&](const char* what, float dx, float dy) {
            return Format("a %s %d %g %g", what, c.handle, x + dx, HEIGHT - 1 - (y + dy));
        };
        EXPECT_EQ(log.calls, (std::vector<std::string>{call("Press", 0, 0), call("Drag", 0, 0), call("Drag", 4, 1),
                                                       call("Drag", 8, 2), call("Drag", 9, 3),
                                                       call("Release", 9, 3)}));
        EXPECT_EQ(system.Active(), a);
        EXPECT_EQ(system.Handle(), c.handle);
    }
}

TEST_F(ManipulatorSystemTest, WithoutManipulatorsOrAfterAClearNothingIsReached) {
    // An empty list: the press, the drags and the release do nothing.
    system_.Press(Press(10, 10));
    system_.Drag(Move(11, 12));
    system_.Release(Release(11, 12));
    system_.Draw();
    EXPECT_EQ(system_.Active(), nullptr);
    EXPECT_TRUE(log_.calls.empty());

    // The selection cleared in the middle of a drag.
    system_.SetManipulator(Add("a", {A1}));
    system_.Press(Press(10, 10));
    system_.Drag(Move(11, 12));
    system_.Clear();
    system_.Drag(Move(12, 13));
    system_.Release(Release(12, 13));
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"a Press -1 10 109", "a Drag -1 11 107", "a deleted"}));
    EXPECT_EQ(system_.Active(), nullptr);
    EXPECT_TRUE(system_.Manipulators().empty());
}

TEST_F(ManipulatorSystemTest, SetManipulatorReplacesTheListAndTheSystemDeletesWhatItOwns) {
    system_.SetManipulator(Add("a", {A1}));
    system_.Press(Press(1, 1));
    system_.SetManipulator(Add("b", {B1}));
    EXPECT_EQ(system_.Active(), nullptr);
    system_.Draw();
    system_.state.mode = false;
    system_.Draw();
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"a Press -1 1 118", "a deleted", "b Draw mode", "b Draw"}));
    log_.calls.clear();
    {
        CallLog log;
        {
            ManipulatorSystem doomed;
            doomed.SetManipulator(new RecordingManipulator("c", {}, log));
        }
        EXPECT_EQ(log.calls, std::vector<std::string>{"c deleted"});
    }
}

TEST_F(ManipulatorSystemTest, TheModeKeyCopiesTheModeThenInvertsIt) {
    ManipulatorSystem system;
    EXPECT_TRUE(system.state.mode);
    EXPECT_FALSE(system.state.previous_mode);
    system.ToggleMode();
    EXPECT_FALSE(system.state.mode);
    EXPECT_TRUE(system.state.previous_mode);
    system.ToggleMode();
    EXPECT_TRUE(system.state.mode);
    EXPECT_FALSE(system.state.previous_mode);
}

}  // namespace manipulator_system_test
}  // namespace
}  // namespace Nelo
