/*
 * Paints the About box picture and registers it with the default mime source factory under a fixed
 * name, where DocumentWindow::About later looks it up by the same string. The picture is built
 * from layers painted back to front, each covering the ones before it: a vertical sky gradient, a
 * translucent beam cone, a flat elliptical pool of light, the lamp disc and the title text.
 */
#include "apps/lighting/program/about_picture.h"

#include <QtGui/QFont>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include "facet/help/mime_source_factory.h"

namespace Nelo::Kestrel {
namespace {

constexpr int WIDTH = 400;
constexpr int HEIGHT = 300;
// Must equal ABOUT_PICTURE in document_window.cpp, or the About box's lookup finds no image and
// its assertion fails.
const char* const NAME = "applications_kestrel/about.png";

}  // namespace

QImage DrawAboutPicture() {
    // RGB32 carries no alpha; the sky fill below covers every pixel, so the image's initial
    // contents never show.
    QImage image(WIDTH, HEIGHT, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, HEIGHT);
    sky.setColorAt(0.0, QColor(16, 20, 48));
    sky.setColorAt(1.0, QColor(70, 40, 90));
    painter.fillRect(image.rect(), sky);

    // The cone of a spot light from the upper right onto the floor.
    QPainterPath cone;
    cone.moveTo(330, 30);
    cone.lineTo(120, 230);
    cone.lineTo(260, 250);
    cone.closeSubpath();
    // The gradient runs from the lamp at (330,30) to (190,240), the midpoint of the cone's floor
    // edge from (120,230) to (260,250), so alpha falls from 150 at the lamp to 20 at the floor.
    QLinearGradient beam(330, 30, 190, 240);
    beam.setColorAt(0.0, QColor(255, 240, 200, 150));
    beam.setColorAt(1.0, QColor(255, 240, 200, 20));
    painter.fillPath(cone, beam);

    QRadialGradient pool(190, 240, 90);
    pool.setColorAt(0.0, QColor(255, 230, 170, 160));
    pool.setColorAt(1.0, QColor(255, 230, 170, 0));
    // No pen, so the ellipses get no outline; the pen is set again before the text.
    painter.setPen(Qt::NoPen);
    painter.setBrush(pool);
    // The gradient reaches zero alpha at radius 90, while the ellipse's horizontal half-axis is
    // 110, so its ends are fully transparent and the pool fades out before its edge.
    painter.drawEllipse(QPointF(190, 240), 110, 28);

    painter.setBrush(QColor(255, 250, 225));
    painter.drawEllipse(QPointF(330, 30), 9, 9);

    painter.setPen(QColor(235, 235, 245));
    QFont title = painter.font();
    title.setPointSize(30);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(24, 40, 260, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vireo"));
    painter.end();
    return image;
}

void StoreAboutPicture() { Facet::MimeSourceFactory::Default().StoreImage(NAME, DrawAboutPicture()); }

}  // namespace Nelo::Kestrel
