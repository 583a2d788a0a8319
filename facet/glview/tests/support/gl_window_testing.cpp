/*
 * Saves test pictures as PNG files under the build tree's facet_screenshots folder.
 */
#include "facet/glview/tests/support/gl_window_testing.h"

#include <QtCore/QDir>

#include "facet/qt/qt_string.h"

namespace Nelo::testing {

void SavePicture(const QImage& picture, const String& name) {
    const QString folder = QStringLiteral(NELO_BINARY_DIR "/facet_screenshots");
    // mkpath also makes any missing parent folders.
    QDir().mkpath(folder);
    picture.save(folder + QLatin1Char('/') + Facet::ToQString(name) + QStringLiteral(".png"));
}

}  // namespace Nelo::testing
