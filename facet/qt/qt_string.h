#pragma once
// Texts between the system and Qt. Needs only Qt Core, so that objects
// without windows can use it.

#include <QtCore/QString>

#include "core/string.h"

namespace Nelo::Facet {

// The bytes of the text read as UTF-8.
QString ToQString(const String& text);
// The text as UTF-8 bytes.
String FromQString(const QString& text);

}  // namespace Nelo::Facet
