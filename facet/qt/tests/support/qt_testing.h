#pragma once
// The Facet tests' view of the test display. The application object is made
// by a test environment (qt_environment.cpp) when the tests start, never
// while they are listed: listing happens without an X server.

#include <functional>
#include <vector>

#include <QtCore/QPoint>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include "core/string.h"
#include "gl/tests/support/await_display.h"

class QWidget;

namespace Nelo::testing {

// AwaitDisplay (await_display.h) comes first: Qt ends the process when its
// first connection fails.
// Processes events until done() holds or the time is up; the last done().
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000);
// Shows the top-level widget at (x, y) and waits until it is exposed.
bool ShowAt(QWidget& widget, int x, int y);
// The screen's pixels of the rectangle, as X shows them, also written as
// <name>.png into the build tree's facet_screenshots folder. With ready, takes
// it again until ready(shot) holds or five seconds have passed, for pictures
// that reach the screen some time after the widget was shown.
QImage ScreenShot(int x, int y, int width, int height, const String& name,
                  const std::function<bool(const QImage&)>& ready = {});
// What a picture with a one-pixel frame shows inside the frame besides its
// background colour.
struct TextPixels {
    std::vector<int> rows;  // the rows that hold any, top to bottom
    int left = -1;          // the leftmost column that holds any; -1 for none
    // Every one is the background covered by white to some degree, the same
    // in each channel, as antialiased white text paints; some nearly fully.
    bool white = false;
};
TextPixels FindTextPixels(const QImage& image, const QColor& background);

// Runs xdotool with the arguments; true when it ran and succeeded.
bool Xdotool(const QStringList& arguments);
// Moves the pointer to the window's point with xdotool; true once the window
// has seen it.
bool PointInto(QWidget& window, QPoint at);
// Moves the pointer out of the way of the next test.
void PointAway();

}  // namespace Nelo::testing
