#pragma once
// Widget state written into resource trees under a key prefix and read back:
// window geometry, scroll positions, open branches of trees and splitter
// sizes. Every entry is the prefix, "->" and a fixed name, so the prefix
// "window" makes a nested entry "window".

#include <string>
#include <utility>
#include <vector>

#include "core/string.h"

class QAbstractScrollArea;
class QObject;
class QTreeWidget;
class QWidget;

namespace Nelo {
class Resources;
}

namespace Nelo::Facet {

// x, y, width, height.
void WriteWidgetGeometry(const QWidget& widget, Resources& resources, const std::string& prefix);
// Moves when "->x" is there, resizes when "->width" is there; a pair with
// only its first value keeps the widget's other coordinate. A window is kept
// on its screen's available area: its size at most that area's, its frame
// position inside it.
void ReadWidgetGeometry(QWidget& widget, const Resources& resources, const std::string& prefix);

// The scroll position, x and y.
void WriteScrollViewState(const QAbstractScrollArea& view, Resources& resources, const std::string& prefix);
void ReadScrollViewState(QAbstractScrollArea& view, const Resources& resources, const std::string& prefix);

// "true" or "false" for each item with children, under its path: the
// column-0 texts from the top-level item down, joined by "-".
void WriteListViewState(const QTreeWidget& view, Resources& resources, const std::string& prefix);
// Branches without an entry open when force and open are set, close when
// force is set alone, and stay as they are without force.
void ReadListViewState(QTreeWidget& view, const Resources& resources, const std::string& prefix, bool force,
                       bool open);

// Every splitter below the object, depth first, parents before children,
// with its path of object names ("unnamed" for none) joined by "-".
using SplitterList = std::vector<std::pair<String, QObject*>>;
void CollectSplitters(const QObject& object, const String& path_prefix, SplitterList& list);
// The sizes of every splitter below the widget, as blank-separated integers.
void WriteSplitterSizes(const QWidget& widget, Resources& resources, const std::string& prefix);
void ReadSplitterSizes(QWidget& widget, const Resources& resources, const std::string& prefix);

}  // namespace Nelo::Facet
