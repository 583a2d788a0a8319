// The painter panorama view under real presses, moves and wheel turns from
// xdotool: Alt-left pans (pictures before and after), Alt-right zooms with
// the pointer held and hidden, the wheel zooms about the pointer, and a press
// without Alt goes to the window. These tests move the pointer, so they hold
// the X input lock.

#include <cmath>

#include <gtest/gtest.h>

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtTest/QTest>

#include "facet/panorama/panorama.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo {
namespace {
namespace panorama_input_test {

using namespace Facet;
using testing::PointAway;
using testing::Xdotool;
using View = PanoramaBase::View;

constexpr int LEFT = 120;
constexpr int TOP = 100;
const QColor BACKGROUND(0x99, 0x99, 0x99);

QString Number(int value) { return QString::number(value); }

// White vertical and horizontal lines every 20 canvas units.
class GridView : public Panorama {
public:
    GridView() : Panorama(WidgetArguments{}) { resize(240, 160); }
    void DrawCanvas(QPainter* painter, const Box2f& box) override {
        painter->setPen(Qt::white);
        for (int i = int(std::floor(box.min.x / 20)) * 20; i <= box.max.x; i += 20) {
            const int x = CanvasToWindow(Vector2f(float(i), 0)).x;
            painter->drawLine(x, 0, x, height());
        }
        for (int i = int(std::floor(box.min.y / 20)) * 20; i <= box.max.y; i += 20) {
            const int y = CanvasToWindow(Vector2f(0, float(i))).y;
            painter->drawLine(0, y, width(), y);
        }
    }
};

bool MoveTo(QWidget& window, int x, int y) {
    const QPoint global = window.mapToGlobal(QPoint(x, y));
    return Xdotool({"mousemove", Number(global.x()), Number(global.y())});
}

// The columns of the shot's row that are white.
std::vector<int> WhiteColumns(const QImage& shot, int row) {
    std::vector<int> columns;
    for (int x = 0; x < shot.width(); ++x)
        if (shot.pixelColor(x, row) == QColor(Qt::white)) columns.push_back(x);
    return columns;
}

class PanoramaInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::ShowAt(view_, LEFT, TOP));
        ASSERT_TRUE(MoveTo(view_, 100, 80));
        ASSERT_TRUE(testing::WaitUntil([&] { return view_.underMouse(); }));
    }
    void TearDown() override {
        Xdotool({"keyup", "alt"});
        PointAway();
    }
    GridView view_;
};

TEST_F(PanoramaInputTest, AltLeftDragPansTheCanvasWithThePointer) {
    const QImage before = testing::ScreenShot(LEFT, TOP, 240, 160, "panorama_before_pan").convertToFormat(
        QImage::Format_RGB32);
    // Lines every 20 pixels from window x 0.
    EXPECT_EQ(WhiteColumns(before, 10), (std::vector<int>{0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220}));
    ASSERT_TRUE(Xdotool({"keydown", "alt"}));
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(MoveTo(view_, 115, 90));
    ASSERT_TRUE(MoveTo(view_, 130, 87));
    ASSERT_TRUE(testing::WaitUntil([&] { return std::fabs(view_.CurrentView().offset.x - 30) < 0.5f; }));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(Xdotool({"keyup", "alt"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return view_.PressEvent() == nullptr; }));
    // Each move goes a hundred damped steps towards the pointer.
    EXPECT_NEAR(view_.CurrentView().offset.x, 30, 0.5);
    EXPECT_NEAR(view_.CurrentView().offset.y, 7, 0.5);
    EXPECT_EQ(view_.CurrentView().scale, Vector2f(1, 1));
    QTest::qWait(50);
    const QImage after = testing::ScreenShot(LEFT, TOP, 240, 160, "panorama_after_pan").convertToFormat(
        QImage::Format_RGB32);
    const int shift = int(std::floor(view_.CurrentView().offset.x));
    std::vector<int> expected;
    for (int x = shift - 40; x < 240; x += 20)
        if (x >= 0) expected.push_back(x);
    EXPECT_EQ(WhiteColumns(after, 60), expected);
}

TEST_F(PanoramaInputTest, AltRightDragZoomsWithThePointerHeldAndHidden) {
    const QPoint press = view_.mapToGlobal(QPoint(100, 80));
    ASSERT_TRUE(Xdotool({"keydown", "alt"}));
    ASSERT_TRUE(Xdotool({"mousedown", "3"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return view_.PressEvent() != nullptr; }));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // Steps of different lengths: Qt drops a move to the position of the
    // move before when it has merged the pointer's return in between.
    for (const char* step : {"50", "30"}) {
        const float before = view_.CurrentView().scale.x;
        ASSERT_TRUE(Xdotool({"mousemove_relative", "--", step, "0"}));
        ASSERT_TRUE(testing::WaitUntil([&] { return view_.CurrentView().scale.x > before; }));
        // The pointer goes back to where the zoom began.
        EXPECT_TRUE(testing::WaitUntil([&] { return QCursor::pos() == press; })) << step;
    }
    EXPECT_NEAR(view_.CurrentView().scale.x, std::exp2(0.4), 0.05);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    ASSERT_TRUE(Xdotool({"mouseup", "3"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return QGuiApplication::overrideCursor() == nullptr; }));
}

TEST_F(PanoramaInputTest, TheWheelZoomsAboutThePointer) {
    ASSERT_TRUE(MoveTo(view_, 60, 40));
    ASSERT_TRUE(testing::WaitUntil([&] { return view_.mapFromGlobal(QCursor::pos()) == QPoint(60, 40); }));
    ASSERT_TRUE(Xdotool({"click", "4"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return view_.CurrentView().scale.x != 1; }));
    EXPECT_NEAR(view_.CurrentView().scale.x, 1.2311444, 1e-5);
    const Vector2f under = view_.CanvasToWindowExact(Vector2f(60, 40));
    EXPECT_NEAR(under.x, 60, 0.1);
    EXPECT_NEAR(under.y, 40, 0.1);
}

TEST_F(PanoramaInputTest, APressWithoutAltGoesToTheWindow) {
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(MoveTo(view_, 150, 120));
    QTest::qWait(50);
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    QTest::qWait(50);
    EXPECT_EQ(view_.CurrentView(), View());
    EXPECT_EQ(view_.PressEvent(), nullptr);
}

}  // namespace panorama_input_test
}  // namespace
}  // namespace Nelo
