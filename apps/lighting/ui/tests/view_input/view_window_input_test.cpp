// The view panel under the X server's own pointer (xdotool): a right click
// selects a light, which the screen then shows with its manipulator, and a
// left drag away from the arrows moves it.

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include "apps/lighting/ui/tests/view/view_testing.h"

namespace Nelo::Kestrel {
namespace {
namespace view_window_input_test {

using testing::CENTRE;
using testing::DEPTH;
using testing::PIXEL;
using testing::V3;

class ViewWindowInputTest : public testing::ViewTest {
protected:
    // xdotool, then the events handled.
    static bool Input(const QStringList& arguments) {
        const bool ran = Nelo::testing::Xdotool(arguments);
        QApplication::sync();
        Nelo::testing::WaitUntil([] { return false; }, 100);
        return ran;
    }
    // The pointer to the view's pixel (Qt position).
    QStringList At(QPointF at) const {
        const QPoint global = view_->mapToGlobal(at.toPoint());
        return {"mousemove", QString::number(global.x()), QString::number(global.y())};
    }
};

TEST_F(ViewWindowInputTest, ARightClickSelectsALightAndALeftDragMovesIt) {
    LightObject* light = AddLight("0 0 -10");
    ShowView(60, 60);
    ASSERT_TRUE(Input(At(CENTRE) + QStringList{"click", "3"}));
    ASSERT_EQ(document_->Selection(), std::vector<Object*>{light});
    ASSERT_EQ(document_->Manipulators().Manipulators().size(), 1u);

    // The glyph and the arrows over the black background, the arrows
    // reaching 20 pixels from the light.
    view_->update();
    const QPoint corner = view_->mapToGlobal(QPoint(0, 0));
    const QImage shot = Nelo::testing::ScreenShot(corner.x(), corner.y(), WIDTH, HEIGHT, "view_selected_light",
                                                  [](const QImage& image) {
                                                      return image.pixelColor(150, 100) != QColor(0, 0, 0);
                                                  });
    ASSERT_EQ(shot.size(), QSize(WIDTH, HEIGHT));
    EXPECT_NE(shot.pixelColor(150, 100), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(150, 30), QColor(0, 0, 0));
    int lit = 0;
    for (int x = 150 + 8; x <= 150 + 18; ++x) lit += shot.pixelColor(x, 100) != QColor(0, 0, 0);
    EXPECT_GT(lit, 0) << "the x arrow";

    // Away from the arrows: the light follows the pointer, pixel for pixel.
    const QPointF start(90, 139);
    QStringList drag = At(start) + QStringList{"mousedown", "1"};
    for (int step = 1; step <= 5; ++step) drag += At(start + QPointF(6 * step, -4 * step));
    drag += QStringList{"mouseup", "1"};
    ASSERT_TRUE(Input(drag));
    ExpectFrom(*light, V3(30 * PIXEL, 20 * PIXEL, -DEPTH));
}

}  // namespace view_window_input_test
}  // namespace
}  // namespace Nelo::Kestrel
