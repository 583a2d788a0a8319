/*
 * Converts texts between String and QString through UTF-8, passing explicit sizes so that embedded
 * null bytes stay in the text.
 */
#include "facet/qt/qt_string.h"

#include <QtCore/QByteArray>

namespace Nelo::Facet {

QString ToQString(const String& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

String FromQString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return String(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace Nelo::Facet
