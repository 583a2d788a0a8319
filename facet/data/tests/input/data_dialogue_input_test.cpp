// The Load dialogue on the screen: icons with their darkened frames and
// their titles below them. Holds the X input lock for its screenshot.

#include <gtest/gtest.h>

#include "core/file_system.h"
#include "core/tests/scratch_directory.h"
#include "facet/data/data_dialogue.h"
#include "facet/data/file_data_system.h"
#include "facet/qt/tests/support/qt_testing.h"
#include "facet/qt/tests/support/solid_image.h"
#include "image/image.h"

namespace Nelo {
namespace {

// Each of the three channels must lie within 10 of the target, so (245, 195, 80) matches (240,
// 200, 80) while (240, 211, 80) does not.
bool Near(QRgb pixel, int red, int green, int blue) {
    return std::abs(qRed(pixel) - red) <= 10 && std::abs(qGreen(pixel) - green) <= 10 &&
           std::abs(qBlue(pixel) - blue) <= 10;
}

// Three files go in the directory, and only the two images get icons: a 300×200 one and a 200×300
// one. The expected icon sizes fit the longer side to 256, so 200·256/300 ≈ 170.67 becomes 170.
TEST(DataDialogueScreenTest, IconsShowDarkenedFramesAndTitlesBelow) {
    testing::ScratchDirectory scratch;
    ASSERT_TRUE(scratch.Valid());
    const String root = AbsolutePath(scratch.Path());
    FileDataSystem system;
    scratch.Write("beach_day.jpg", "");
    scratch.Write("night_sky.png", "");
    scratch.Write("readme.txt", "");
    File(system.LocationFromPath(root + "/beach_day.jpg")).SetIcon(testing::SolidImage(300, 200, 240, 200, 80), "main");
    File(system.LocationFromPath(root + "/night_sky.png")).SetIcon(testing::SolidImage(200, 300, 40, 60, 200), "main");

    Facet::Data::Dialogue dialogue(Facet::WidgetArguments{}, system.LocationFromPath(root), false, false);
    ASSERT_TRUE(testing::ShowAt(dialogue, 10, 10));
    Facet::Data::IconView& view = *dialogue.View();
    // The text file without an icon still counts as an item, so three items are shown.
    ASSERT_EQ(view.Number(), 3);
    const QRect frame = dialogue.frameGeometry();
    // The whole dialogue is captured first, by its frame geometry, under a name of its own.
    testing::ScreenShot(frame.x(), frame.y(), frame.width(), frame.height(), "data_dialogue_load");

    struct Expected {
        int item;
        QSize icon;
        QRgb colour;
    };
    const Expected expected[] = {{0, QSize(256, 170), qRgb(240, 200, 80)}, {1, QSize(170, 256), qRgb(40, 60, 200)}};
    for (const Expected& e : expected) {
        const QRect rect = view.visualItemRect(view.ItemAt(e.item));
        // The item rectangle is in viewport coordinates, so its corner is mapped to the screen
        // before the capture.
        const QPoint corner = view.viewport()->mapToGlobal(rect.topLeft());
        const QImage shot = testing::ScreenShot(corner.x(), corner.y(), rect.width(), rect.height(),
                                                "data_dialogue_item_" + String(e.item))
                                .convertToFormat(QImage::Format_RGB32);
        // The icon's inside: its own colour, two rings in from its edges.
        QRect inside;
        // Grows the bounding box of every pixel near the icon colour; an empty QRect united with a
        // 1×1 rectangle gives that rectangle.
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (Near(shot.pixel(x, y), qRed(e.colour), qGreen(e.colour), qBlue(e.colour)))
                    inside |= QRect(x, y, 1, 1);
            }
        }
        // The two outer rings belong to the frame, so a 256×170 icon leaves a 252×166 inside.
        ASSERT_EQ(inside.size(), e.icon - QSize(4, 4)) << e.item;
        const int middle_y = inside.center().y();
        const int middle_x = inside.center().x();
        // The darkened frame is expected at half the icon colour, e.g. (240, 200, 80) gives (120,
        // 100, 40).
        const int half_red = qRed(e.colour) / 2, half_green = qGreen(e.colour) / 2, half_blue = qBlue(e.colour) / 2;
        // right() and bottom() are the last pixel inside, so +1 is the first ring and +2 the
        // second. The points cover both rings on the left, the outer ring on the right and bottom,
        // the inner ring on top, and the outer top-left corner.
        for (const QPoint frame : {QPoint(inside.left() - 1, middle_y), QPoint(inside.left() - 2, middle_y),
                                   QPoint(inside.right() + 2, middle_y), QPoint(middle_x, inside.top() - 1),
                                   QPoint(middle_x, inside.bottom() + 2), QPoint(inside.left() - 2, inside.top() - 2)}) {
            EXPECT_TRUE(Near(shot.pixel(frame), half_red, half_green, half_blue))
                << e.item << " at " << frame.x() << "," << frame.y() << ": " << std::hex << shot.pixel(frame);
        }
        // The third ring out must differ from the frame colour, so the frame is exactly two pixels
        // wide.
        EXPECT_FALSE(Near(shot.pixel(inside.left() - 3, middle_y), half_red, half_green, half_blue));
        // The title: dark text on the light base below the icon.
        int text_pixels = 0;
        // Starts at bottom()+3 to skip the two frame rows. More than 20 pixels darker than grey
        // 100 below the icon count as a drawn title.
        for (int y = inside.bottom() + 3; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) text_pixels += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
        }
        EXPECT_GT(text_pixels, 20) << e.item;
    }
}

}  // namespace
}  // namespace Nelo
