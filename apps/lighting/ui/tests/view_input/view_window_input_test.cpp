// The view panel under the X server's own pointer (xdotool): a right click
// selects a light, which the screen then shows with its manipulator, and a
// left drag away from the arrows moves it, with its form following.

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include "apps/lighting/ui/inspector.h"
#include "apps/lighting/ui/tests/view/view_testing.h"
#include "facet/forms/edit_number.h"
#include "facet/forms/edit_vector.h"
#include "facet/forms/form_item.h"
#include "facet/forms/pandora.h"
#include "facet/qt/qt_string.h"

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

// The x component of the light's "from", as its form field shows it.
String ShownFromX(const LightObject& light) {
    const String from = light.Text("from");
    float x = 0;
    return std::sscanf(from.c_str(), "%f", &x) == 1 ? Facet::FormatNumber("%.3f", x) : String();
}

// A drag in three steps while the attributes form of the light is open: the
// form follows each step, the manipulator being dragged stays the same and
// the keys stay with the view. A number typed into the form afterwards
// keeps the dragged position and places the manipulator there.
TEST_F(ViewWindowInputTest, TheFormFollowsADragAndAnEditKeepsIt) {
    LightObject* light = AddLight("0 0 -10");
    ShowView(60, 60);
    Inspector inspector({}, document_.get());
    QObject::connect(document_.get(), &Document::SelectionChanged, &inspector, &Inspector::UpdateFromDocument);
    inspector.resize(400, 500);
    ASSERT_TRUE(Nelo::testing::ShowAt(inspector, 500, 60));
    ASSERT_TRUE(Input(At(CENTRE) + QStringList{"click", "3"}));
    ASSERT_EQ(document_->Selection(), std::vector<Object*>{light});
    ASSERT_NE(inspector.Form(), nullptr);
    Facet::EditVector* from = nullptr;
    for (auto* vector : inspector.Form()->findChildren<Facet::EditVector*>())
        if (dynamic_cast<Facet::Dialogue::Item*>(vector)->Key() == "from") from = vector;
    ASSERT_NE(from, nullptr);
    Facet::EditNumber& x = *from->Field(0);
    Facet::EditNumber& y = *from->Field(1);
    ASSERT_EQ(document_->Manipulators().Manipulators().size(), 1u);
    const Manipulator* dragged = document_->Manipulators().Manipulators().front().get();

    const QPointF start(90, 139);
    ASSERT_TRUE(Input(At(start) + QStringList{"mousedown", "1"}));
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(Input(At(start + QPointF(10 * step, 0))));
        ExpectFrom(*light, V3(10 * step * PIXEL, 0, -DEPTH));
        EXPECT_EQ(Facet::FromQString(x.text()), ShownFromX(*light));
        ASSERT_EQ(document_->Manipulators().Manipulators().size(), 1u);
        EXPECT_EQ(document_->Manipulators().Manipulators().front().get(), dragged);
        EXPECT_TRUE(view_->hasFocus());
    }
    ASSERT_TRUE(Input(QStringList{"mouseup", "1"}));
    const float dragged_x = x.Value();
    EXPECT_NEAR(dragged_x, 30 * PIXEL, 1e-3f);

    ASSERT_TRUE(Nelo::testing::PointInto(y, {y.width() / 2, y.height() / 2}));
    ASSERT_TRUE(Input(QStringList{"click", "1"}));
    ASSERT_TRUE(Nelo::testing::WaitUntil([&] { return y.hasFocus(); }));
    ASSERT_TRUE(Input(QStringList{"key", "ctrl+a", "type", "2"}));
    ASSERT_TRUE(Input(QStringList{"key", "Return"}));
    ExpectFrom(*light, V3(dragged_x, 2, -DEPTH));
    ASSERT_EQ(document_->Manipulators().Manipulators().size(), 1u);
    const auto* placed =
        dynamic_cast<const MatrixManipulator*>(document_->Manipulators().Manipulators().front().get());
    ASSERT_NE(placed, nullptr);
    EXPECT_NEAR(placed->Value()[3][0], dragged_x, 1e-5f);
    EXPECT_NEAR(placed->Value()[3][1], 2, 1e-5f);
    Nelo::testing::PointAway();
}

}  // namespace view_window_input_test
}  // namespace
}  // namespace Nelo::Kestrel
