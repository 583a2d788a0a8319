// The About box on the screen, closed by real mouse presses. These tests
// look at the screen and move the pointer, so they hold the X input lock.

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>

#include "facet/app/about_window.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo {
namespace {
namespace about_window_input_test {

const QColor BACKGROUND(40, 80, 120);
constexpr int LEFT = 100;
constexpr int TOP = 80;

QImage Picture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(BACKGROUND);
    return picture;
}

// The box's frame and picture have reached the screen.
bool FramePainted(const QImage& shot) {
    return shot.width() > 1 && shot.pixelColor(0, 0) == QColor(Qt::black) &&
           shot.pixelColor(shot.width() / 2, shot.height() / 2) == BACKGROUND;
}

TEST(AboutWindowScreenTest, TheScreenShowsFramePictureAndTextAtTheirPlaces) {
    Facet::AboutWindow window(Picture(400, 300), "VIREO\nBUILD");
    ASSERT_TRUE(testing::ShowAt(window, LEFT, TOP));
    EXPECT_EQ(window.frameGeometry(), window.geometry());  // no frame around it
    const QColor black(Qt::black);
    const QImage shot = testing::ScreenShot(LEFT, TOP, 400, 300, "about_window_two_lines", FramePainted)
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(400, 300));

    EXPECT_EQ(shot.pixelColor(0, 0), black);
    EXPECT_EQ(shot.pixelColor(399, 0), black);
    EXPECT_EQ(shot.pixelColor(0, 299), black);
    EXPECT_EQ(shot.pixelColor(399, 299), black);
    EXPECT_EQ(shot.pixelColor(200, 150), BACKGROUND);

    // Text: white, none left of x = 22, capitals standing on the base lines
    // 282 and 268 (their lowest rows one above).
    const testing::TextPixels text = testing::FindTextPixels(shot, BACKGROUND);
    EXPECT_GE(text.left, 22);
    EXPECT_LE(text.left, 24);
    EXPECT_TRUE(text.white);
    std::vector<bool> row_has_text(300, false);
    for (int y : text.rows) row_has_text[y] = true;
    EXPECT_TRUE(row_has_text[281]);
    EXPECT_TRUE(row_has_text[267]);
    for (int y : {268, 282, 283, 290}) EXPECT_FALSE(row_has_text[y]) << y;
}

TEST(AboutWindowScreenTest, AnEmptyTextShowsOnlyThePictureAndFrame) {
    Facet::AboutWindow window(Picture(400, 300), "");
    ASSERT_TRUE(testing::ShowAt(window, LEFT, TOP));
    const QImage shot = testing::ScreenShot(LEFT, TOP, 400, 300, "about_window_empty", FramePainted)
                            .convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(testing::FindTextPixels(shot, BACKGROUND).rows.empty());
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black));
}

TEST(AboutWindowScreenTest, AnyMouseButtonClosesIt) {
    for (const char* button : {"1", "2", "3"}) {
        SCOPED_TRACE(button);
        Facet::AboutWindow window(Picture(200, 100), "text");
        ASSERT_TRUE(testing::ShowAt(window, LEFT, TOP));
        ASSERT_TRUE(testing::Xdotool({"mousemove", QString::number(LEFT + 150), QString::number(TOP + 40), "click",
                                      button}));
        EXPECT_TRUE(testing::WaitUntil([&window] { return !window.isVisible(); }));
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }
}

TEST(AboutWindowScreenTest, APressEndsARunningExecAccepted) {
    Facet::AboutWindow window(Picture(200, 100), "text");
    window.move(LEFT, TOP);
    bool clicked = false;
    QTimer::singleShot(0, &window, [&] {
        if (!QTest::qWaitForWindowExposed(&window)) {
            window.reject();
            return;
        }
        QTest::qWait(50);
        clicked = testing::Xdotool({"mousemove", QString::number(LEFT + 10), QString::number(TOP + 10), "click", "1"});
    });
    // Ends the loop if the press never arrives, so that the test fails rather than hangs.
    QTimer::singleShot(10000, &window, &QDialog::reject);
    EXPECT_EQ(window.exec(), QDialog::Accepted);
    EXPECT_TRUE(clicked);
}

}  // namespace about_window_input_test
}  // namespace
}  // namespace Nelo
