// The About box as it paints itself, drawn into a picture (no screen).

#include <algorithm>

#include <gtest/gtest.h>

#include <QtGui/QPixmap>

#include "facet/app/about_window.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo {
namespace {
namespace about_window_test {

const QColor BACKGROUND(40, 80, 120);

QImage Picture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(BACKGROUND);
    return picture;
}

QImage Painted(const String& text, int width = 400, int height = 300) {
    Facet::AboutWindow window(Picture(width, height), text);
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::vector<int> TextRows(const QImage& image) { return testing::FindTextPixels(image, BACKGROUND).rows; }

TEST(AboutWindowTest, TheDialogueIsTheFramelessModalSizeOfItsPicture) {
    Facet::AboutWindow window(Picture(123, 45), "text");
    EXPECT_EQ(window.size(), QSize(123, 45));
    EXPECT_EQ(window.objectName(), "about");
    EXPECT_TRUE(window.isModal());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_STREQ(window.metaObject()->className(), "Nelo::Facet::AboutWindow");
    EXPECT_STREQ(window.metaObject()->superClass()->className(), "QDialog");
}

TEST(AboutWindowTest, ABlackFrameLiesOnThePicturesOutermostPixels) {
    const QImage image = Painted("");
    const QColor black(Qt::black);
    for (int x : {0, 1, 200, 398, 399}) {
        EXPECT_EQ(image.pixelColor(x, 0), black) << x;
        EXPECT_EQ(image.pixelColor(x, 299), black) << x;
    }
    for (int y : {0, 150, 299}) {
        EXPECT_EQ(image.pixelColor(0, y), black) << y;
        EXPECT_EQ(image.pixelColor(399, y), black) << y;
    }
    EXPECT_EQ(image.pixelColor(1, 1), BACKGROUND);
    EXPECT_EQ(image.pixelColor(398, 298), BACKGROUND);
    EXPECT_TRUE(TextRows(image).empty());  // an empty text draws nothing
}

TEST(AboutWindowTest, TextsThatDifferOnlyInEmptyLinesPaintAlike) {
    struct Case {
        const char* text;
        const char* same_as;
    };
    const Case cases[] = {
        {"Vireo\nBuild 3053\n", "Vireo\nBuild 3053"},
        {"Vireo\n\nBuild 3053", "Vireo\nBuild 3053"},
        {"\n\nVireo", "Vireo"},
        {"\n\n\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Painted(c.text), Painted(c.same_as));
    }
}

TEST(AboutWindowTest, LinesGrowUpwardsFromTheBottom) {
    // Capitals sit on the base line: a line's lowest pixels are one above it.
    const std::vector<int> one = TextRows(Painted("HH"));
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one.back(), 300 - 18 - 1);

    const std::vector<int> two = TextRows(Painted("HH\nHH"));
    ASSERT_FALSE(two.empty());
    EXPECT_EQ(two.back(), 300 - 18 - 1);
    // The first line is the last one moved up 14 rows.
    std::vector<int> expected = one;
    for (int row : one) expected.push_back(row - 14);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(two, expected);

    // Lines run off the picture's top: on 60 rows the third line from the
    // bottom stands on row 14 and is the last that shows.
    String many;
    for (int i = 0; i < 40; ++i) many += "HH\n";
    EXPECT_EQ(Painted(many, 100, 60), Painted("HH\nHH\nHH", 100, 60));
    EXPECT_NE(Painted(many, 100, 60), Painted("HH\nHH", 100, 60));
}

TEST(AboutWindowTest, TextStartsAtTheLeftMarginInWhite) {
    const testing::TextPixels text = testing::FindTextPixels(Painted("HH"), BACKGROUND);
    EXPECT_GE(text.left, 22);
    EXPECT_LE(text.left, 24);
    EXPECT_TRUE(text.white);
}

}  // namespace about_window_test
}  // namespace
}  // namespace Nelo
