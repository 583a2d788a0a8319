/*
 * Helpers for Qt widget tests on the X test display, used once the application object exists.
 * WaitUntil is the common loop: ShowAt waits in it for the first paint, ScreenShot for a picture
 * that passes its check, and PointInto for the window to see the pointer. Xdotool drives the real
 * pointer; FindTextPixels reads what a screenshot shows.
 */
#include "facet/qt/tests/support/qt_testing.h"

#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "facet/qt/qt_string.h"

namespace Nelo::testing {

// done() is checked before each round and once more after the deadline, so the result is the state
// at return. Each round handles events for up to 20 ms, then waits 5 ms.
bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return done();
}

namespace {

// Counts the paint events a widget has finished handling.
class PaintCounter : public QObject {
public:
    int painted = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        // The filter runs before the widget's handler; the paint has happened
        // by the time the next event is filtered or the queue runs empty, which
        // the caller's processEvents covers.
        if (event->type() == QEvent::Paint) ++painted;
        // Returning false lets the widget handle every event as usual.
        return false;
    }
};

}  // namespace

bool ShowAt(QWidget& widget, int x, int y) {
    PaintCounter counter;
    widget.installEventFilter(&counter);
    widget.move(x, y);
    widget.show();
    // ShowAt returns only this result. The paint wait's result is dropped, so a widget that never
    // paints still returns, after five seconds.
    const bool exposed = QTest::qWaitForWindowExposed(&widget);
    // Let the first paint reach the screen: under load the expose can arrive
    // well before the paint.
    WaitUntil([&counter] { return counter.painted > 0; });
    // The filter must come off before the counter on the stack is destroyed.
    widget.removeEventFilter(&counter);
    QApplication::processEvents();
    // Flushes pending requests to the X server before the last 50 ms wait.
    QApplication::sync();
    QTest::qWait(50);
    return exposed;
}

QImage ScreenShot(int x, int y, int width, int height, const String& name,
                  const std::function<bool(const QImage&)>& ready) {
    QApplication::sync();
    // Window 0 grabs from the root window, so the rectangle is in screen coordinates.
    QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, x, y, width, height).toImage();
    if (ready) {
        WaitUntil([&] {
            // A new picture is taken only when the current one fails. The result of the wait is
            // dropped, so the last picture is saved and returned either way.
            if (ready(shot)) return true;
            QApplication::sync();
            shot = QGuiApplication::primaryScreen()->grabWindow(0, x, y, width, height).toImage();
            return ready(shot);
        });
    }
    const QString folder = QStringLiteral(NELO_BINARY_DIR "/facet_screenshots");
    QDir().mkpath(folder);
    shot.save(folder + QLatin1Char('/') + Facet::ToQString(name) + QStringLiteral(".png"));
    return shot;
}

TextPixels FindTextPixels(const QImage& image, const QColor& background) {
    TextPixels found;
    double most = 0;
    bool white_over_background = true;
    // The outermost rows and columns are the frame and are skipped.
    for (int y = 1; y < image.height() - 1; ++y) {
        bool in_row = false;
        for (int x = 1; x < image.width() - 1; ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour == background) continue;
            in_row = true;
            if (found.left < 0 || x < found.left) found.left = x;
            // How far each channel went from the background towards white.
            const int from[] = {background.red(), background.green(), background.blue()};
            const int to[] = {colour.red(), colour.green(), colour.blue()};
            double low = 1;
            double high = 0;
            for (int c = 0; c < 3; ++c) {
                // Example: background channel 51, pixel channel 204, gives (204 − 51) / (255 − 51)
                // = 0.75. A channel already at 255 cannot move towards white and counts as fully
                // covered.
                const double cover = from[c] == 255 ? 1.0 : double(to[c] - from[c]) / (255 - from[c]);
                low = std::min(low, cover);
                high = std::max(high, cover);
            }
            most = std::max(most, high);
            // A channel darker than the background (low < 0), or channels that differ by more than
            // 0.05, clear white for the whole picture.
            white_over_background = white_over_background && low >= 0 && high - low <= 0.05;
        }
        if (in_row) found.rows.push_back(y);
    }
    found.white = white_over_background && most >= 0.9;
    return found;
}

bool Xdotool(const QStringList& arguments) {
    // QProcess::execute gives a negative value when xdotool cannot start or crashes; only exit
    // status 0 counts.
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool PointInto(QWidget& window, QPoint at) {
    const QPoint global = window.mapToGlobal(at);
    return Xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())}) &&
           WaitUntil([&] { return window.underMouse(); });
}

void PointAway() {
    // A point well away from where the tests place their windows.
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("2000"), QStringLiteral("1500")});
    QTest::qWait(20);
}

}  // namespace Nelo::testing
