#pragma once
// What every Facet widget constructor takes: where the widget goes and its name.

#include <QtCore/qnamespace.h>

#include "core/string.h"

class QWidget;

namespace Nelo::Facet {

struct WidgetArguments {
    QWidget* parent = nullptr;  // may be null: a top-level widget
    String name;                // the Qt object name
    Qt::WindowFlags flags = {}; // passed on only by the widgets that say so
};

}  // namespace Nelo::Facet
