#include "facet/app/about_window.h"

#include <QtGui/QFont>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "facet/qt/paint_guard.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {
namespace {

// The text's last base line lies this far above the picture's bottom; the
// lines above it follow at the line step, all from the left margin.
constexpr int TEXT_BOTTOM = 18;
constexpr int LINE_STEP = 14;
constexpr int TEXT_LEFT = 22;
constexpr int TEXT_POINT_SIZE = 9;

}  // namespace

AboutWindow::AboutWindow(const QImage& picture, const String& text)
    : QDialog(nullptr, Qt::FramelessWindowHint), picture_(picture), text_(text) {
    setObjectName(QStringLiteral("about"));
    setModal(true);
    resize(picture_.width(), picture_.height());
    // Every pixel is painted here; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::mousePressEvent(QMouseEvent*) { accept(); }

void AboutWindow::paintEvent(QPaintEvent*) {
    PaintGuarded([this] {
        QPainter painter(this);
        const int width = picture_.width();
        const int height = picture_.height();
        painter.drawImage(0, 0, picture_);
        // A one-pixel frame on the picture's outermost pixels: a rectangle
        // outline in Qt covers one pixel more than its size on each axis.
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        if (width > 0 && height > 0) painter.drawRect(0, 0, width - 1, height - 1);

        painter.setPen(Qt::white);
        QFont text_font = font();
        text_font.setPointSize(TEXT_POINT_SIZE);
        painter.setFont(text_font);
        painter.setLayoutDirection(Qt::LayoutDirectionAuto);
        const Strings lines = Split(text_, "\n");
        int baseline = height - TEXT_BOTTOM;
        for (std::size_t i = lines.Number(); i-- > 0; baseline -= LINE_STEP)
            painter.drawText(TEXT_LEFT, baseline, ToQString(*lines[i]));
    });
}

}  // namespace Nelo::Facet
