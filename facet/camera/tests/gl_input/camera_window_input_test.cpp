// The camera window on the test display: what a new window shows, and Alt
// drags and the wheel from the X server (xdotool), with the poster of the
// legacy image type against the GL window's snapshot.

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>

#include "core/clock.h"
#include "core/tests/scratch_directory.h"
#include "facet/camera/camera_controller.h"
#include "facet/camera/camera_window.h"
#include "facet/camera/tests/support/posters.h"
#include "facet/glview/tests/support/gl_window_testing.h"
#include "imageformats/legacy/old_image.h"

namespace Nelo {
namespace {

using Facet::CameraController;
using Facet::GlCameraWindow;
using Facet::SpinController;

constexpr int LEFT = 40, TOP = 40, WIDTH = 400, HEIGHT = 300;

// A controller that counts the presses that reach it.
class CountingController : public CameraController {
public:
    void MousePress(GlCameraWindow*, QMouseEvent*) override { ++presses; }
    int presses = 0;
};

class CameraWindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = testing::ShownGlWindow<GlCameraWindow>(WIDTH, HEIGHT, "camera_window", LEFT, TOP);
        ASSERT_EQ(window_->width(), WIDTH);
    }
    void TearDown() override { testing::Xdotool({"keyup", "alt", "mouseup", "1"}); }

    // xdotool with the pointer positions in window pixels, then the events
    // handled.
    bool Input(const QStringList& arguments) {
        const bool ran = testing::Xdotool(arguments);
        QApplication::sync();
        testing::WaitUntil([] { return false; }, 100);
        return ran;
    }
    static QStringList At(int x, int y) {
        return {"mousemove", QString::number(LEFT + x), QString::number(TOP + y)};
    }
    SpinController& Spin() { return *static_cast<SpinController*>(window_->Controller()); }

    std::unique_ptr<GlCameraWindow> window_;
};

TEST_F(CameraWindowInputTest, NewWindowShowsAYellowWireCube) {
    const QImage shot = testing::ScreenShot(LEFT, TOP, WIDTH, HEIGHT, "camera_window_cube");
    ASSERT_EQ(shot.size(), QSize(WIDTH, HEIGHT));
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(153, 153, 153));
    EXPECT_EQ(shot.pixelColor(WIDTH / 2, HEIGHT / 2), QColor(153, 153, 153)) << "a wire frame, not filled";
    int left = WIDTH, right = -1, top = HEIGHT, bottom = -1, others = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const QColor colour = shot.pixelColor(x, y);
            if (colour == QColor(255, 255, 0)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            } else if (colour != QColor(153, 153, 153)) {
                ++others;
            }
        }
    }
    // The front face, 0.6 wide at a distance of 4.7, with 30 degrees across 400 pixels.
    EXPECT_NEAR(right - left + 1, 95, 2);
    EXPECT_NEAR(bottom - top + 1, 95, 2);
    EXPECT_NEAR((left + right) / 2.0, WIDTH / 2.0, 1.5);
    EXPECT_NEAR((top + bottom) / 2.0, HEIGHT / 2.0, 1.5);
    EXPECT_EQ(others, 0);
}

TEST_F(CameraWindowInputTest, AltClickWithoutMotionStartsNoTimer) {
    ASSERT_TRUE(Input(At(200, 150) + QStringList{"keydown", "alt", "mousedown", "1", "mouseup", "1", "keyup", "alt"}));
    EXPECT_FALSE(Spin().Spinning());
    EXPECT_EQ(Spin().ViewMatrix(), SpinController().ViewMatrix());
}

TEST_F(CameraWindowInputTest, ThrowKeepsTurningUntilTheNextAltPress) {
    QStringList drag = At(200, 150) + QStringList{"keydown", "alt", "mousedown", "1"};
    for (int x = 204; x <= 224; x += 4) drag += At(x, 150);
    drag += QStringList{"mouseup", "1", "keyup", "alt"};
    // A throw needs a move to another position within a tenth of a second
    // before the release. Under load Qt can merge all the moves of the burst
    // into one at the release's position, which is a drag that stopped: the
    // throw is tried again then.
    // The clock stands still meanwhile, so that a loaded machine, slow to
    // draw each step, still throws.
    for (int attempt = 0; attempt < 5 && !Spin().Spinning(); ++attempt) {
        FreezeClock();
        const bool sent = Input(drag);
        UnfreezeClock();
        ASSERT_TRUE(sent);
    }
    ASSERT_TRUE(Spin().Spinning());
    QSignalSpy changes(&Spin(), &CameraController::CameraChanged);
    const Matrix thrown = Spin().ViewMatrix();
    EXPECT_TRUE(testing::WaitUntil([&] { return changes.count() >= 5; }));
    const Matrix later = Spin().ViewMatrix();
    EXPECT_NE(later, thrown);
    EXPECT_LT(later[0][2], thrown[0][2]) << "turning on the way the pointer went";

    ASSERT_TRUE(Input(QStringList{"keydown", "alt", "mousedown", "1"}));
    EXPECT_FALSE(Spin().Spinning());
    ASSERT_TRUE(Input(QStringList{"mouseup", "1", "keyup", "alt"}));
    EXPECT_FALSE(Spin().Spinning());
}

TEST_F(CameraWindowInputTest, PlainPressNeverReachesTheController) {
    auto* counting = new CountingController;
    window_->SetController(counting);
    ASSERT_TRUE(Input(At(100, 100) + QStringList{"click", "1", "click", "3"}));
    EXPECT_EQ(counting->presses, 0);
    ASSERT_TRUE(Input(At(100, 100) + QStringList{"keydown", "alt", "click", "1", "keyup", "alt"}));
    EXPECT_EQ(counting->presses, 1);
}

TEST_F(CameraWindowInputTest, WheelAlwaysNavigates) {
    ASSERT_TRUE(Input(At(100, 100) + QStringList{"click", "4"}));
    EXPECT_NEAR(Spin().ViewMatrix()[3][2], -4.7f, 1e-5f);
    ASSERT_TRUE(Input(QStringList{"keydown", "shift", "click", "4", "keyup", "shift"}));
    EXPECT_NEAR(Spin().FieldOfView(), 27, 1e-5f);
    ASSERT_TRUE(Input(QStringList{"keydown", "alt", "click", "5", "keyup", "alt"}));
    EXPECT_NEAR(Spin().ViewMatrix()[3][2], -5, 1e-5f);
}

TEST_F(CameraWindowInputTest, SaveImageAndSnapshotGiveTheSamePixels) {
    ASSERT_TRUE(Input(At(200, 150) + QStringList{"click", "4", "click", "4"}));
    testing::ScratchDirectory legacy, snapshot;
    testing::WriteBothPosters(*window_, legacy.Path(), snapshot.Path());
    if (HasFatalFailure()) return;
    const OldImage poster(legacy / "image.tif"), reference(snapshot / "image.tif");
    ASSERT_EQ(poster.Width(), 4 * WIDTH);
    ASSERT_EQ(poster.Height(), 4 * HEIGHT);
    ASSERT_EQ(reference.Size(), poster.Size());
    int differing = 0, yellow = 0;
    for (int y = 0; y < poster.Height(); ++y)
        for (int x = 0; x < poster.Width(); ++x) {
            const std::uint32_t a = *poster.ConstPixel(x, y), b = *reference.ConstPixel(x, y);
            differing += a != b;
            yellow += (a & 0xffffff) == 0x00ffff;
        }
    EXPECT_EQ(differing, 0);
    // One-pixel lines: the front square alone is about 4 x 380 pixels.
    EXPECT_GT(yellow, 4 * 380) << "the cube is in the poster";
}

}  // namespace
}  // namespace Nelo
