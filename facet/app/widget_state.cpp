/*
 * Saves widget state as text entries in a resource tree and restores it. Geometry and scroll
 * positions are integer pairs read back with strtol. Tree views store "true" or "false" for each
 * branch under a dash-joined item path. Splitters are found by walking the object's children, and
 * their sizes are stored as a list of numbers separated by blanks. A reader keeps the widget's
 * current value for any missing key, so a partly filled tree restores only what it holds.
 */
#include "facet/app/widget_state.h"

#include <algorithm>
#include <cstdlib>

#include <QtGui/QScreen>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

#include "base/resources.h"
#include "core/errors.h"

namespace Nelo::Facet {

namespace {

// Example: prefix "window" and name "x" give the key "window->x".
String Key(const std::string& prefix, const String& name) { return prefix + "->" + name; }

// The integer at the key, as strtol reads it; false when the key is missing.
bool ReadInt(const Resources& resources, const String& key, int& out) {
    Resource* entry = nullptr;
    // Find only tests whether the key is there; the value is then parsed from its text.
    if (!resources.Find(key, entry)) return false;
    // strtol stops at the first non-digit, so text with no leading number reads as 0 and the
    // function still returns true.
    out = static_cast<int>(std::strtol(resources.Text(key, RETURN_NULL).c_str(), nullptr, 10));
    return true;
}

void WritePair(Resources& resources, const std::string& prefix, const char* first, int a, const char* second,
               int b) {
    resources.SetText(Key(prefix, first), String(a));
    resources.SetText(Key(prefix, second), String(b));
}

String ItemPath(const QTreeWidgetItem& item) {
    String path = item.text(0).toLatin1().toStdString();
    for (const QTreeWidgetItem* up = item.parent(); up; up = up->parent())
        path = up->text(0).toLatin1().toStdString() + "-" + path;
    // Each parent's column-0 text is put in front, so a child "b" of the top-level item "a" gets
    // the path "a-b".
    return path;
}

// Calls visit with every item that has children, closed branches included.
template <typename Visit>
void ForEachBranch(const QTreeWidget& view, Visit visit) {
    // The iterator visits every item whether or not its parent is expanded; the const_cast is
    // needed because the iterator's constructor takes a non-const view.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&view)); *it; ++it) {
        if ((*it)->childCount() > 0) visit(**it);
    }
}

String ObjectName(const QObject& object) {
    const QString name = object.objectName();
    // Unnamed siblings all get the same path segment "unnamed".
    return name.isEmpty() ? String("unnamed") : String(name.toLatin1().toStdString());
}

QSplitter* AsSplitter(QObject* object) {
    auto* splitter = qobject_cast<QSplitter*>(object);
    // CollectSplitters lists only objects that inherit QSplitter, so the cast holds for every
    // entry of its list.
    Assert(splitter != nullptr, "Assert failed: s!=NULL");
    return splitter;
}

}  // namespace

void WriteWidgetGeometry(const QWidget& widget, Resources& resources, const std::string& prefix) {
    WritePair(resources, prefix, "x", widget.x(), "y", widget.y());
    WritePair(resources, prefix, "width", widget.width(), "height", widget.height());
}

void ReadWidgetGeometry(QWidget& widget, const Resources& resources, const std::string& prefix) {
    int x = widget.x();
    int y = widget.y();
    const bool moved = ReadInt(resources, Key(prefix, "x"), x);
    // y is read only when x exists, so a y stored without an x leaves the position unchanged.
    if (moved) ReadInt(resources, Key(prefix, "y"), y);
    int width = widget.width();
    int height = widget.height();
    const bool resized = ReadInt(resources, Key(prefix, "width"), width);
    // In the same way, height is read only when width exists.
    if (resized) ReadInt(resources, Key(prefix, "height"), height);
    // A window stays on the screen's available area: a stored size of
    // 32767 x 32767 would take gigabytes of backing store to paint.
    const QScreen* screen = widget.isWindow() ? widget.screen() : nullptr;
    // Only top-level windows are clamped; child widgets take the stored values as they are.
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // The size is clamped first because the position bounds depend on it. Example: in an area
        // 1920 wide, a width of 2500 becomes 1920.
        width = std::clamp(width, 1, std::max(1, area.width()));
        height = std::clamp(height, 1, std::max(1, area.height()));
        // This keeps the whole frame inside the area. With left 0, right 1919 and width 800, x may
        // range from 0 to 1120; std::max keeps the upper bound at least the lower, as std::clamp
        // requires.
        x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - width));
        y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - height));
    }
    if (moved) widget.move(x, y);
    // A window is also resized when clamping changed its size and no size was stored, so an
    // oversized window shrinks to fit the screen.
    if (resized || (screen != nullptr && QSize(width, height) != widget.size())) widget.resize(width, height);
}

void WriteScrollViewState(const QAbstractScrollArea& view, Resources& resources, const std::string& prefix) {
    WritePair(resources, prefix, "x", view.horizontalScrollBar()->value(), "y", view.verticalScrollBar()->value());
}

void ReadScrollViewState(QAbstractScrollArea& view, const Resources& resources, const std::string& prefix) {
    int x = view.horizontalScrollBar()->value();
    int y = view.verticalScrollBar()->value();
    // Missing keys keep the current positions. setValue limits the value to the scroll bar's
    // range, so a position stored for longer content stops at the end.
    ReadInt(resources, Key(prefix, "x"), x);
    ReadInt(resources, Key(prefix, "y"), y);
    view.horizontalScrollBar()->setValue(x);
    view.verticalScrollBar()->setValue(y);
}

void WriteListViewState(const QTreeWidget& view, Resources& resources, const std::string& prefix) {
    ForEachBranch(view, [&](const QTreeWidgetItem& item) {
        const String path = ItemPath(item);
        // A top-level branch with empty column-0 text has an empty path and is not stored.
        if (!path.empty()) resources.SetText(Key(prefix, path), item.isExpanded() ? "true" : "false");
    });
}

void ReadListViewState(QTreeWidget& view, const Resources& resources, const std::string& prefix, bool force,
                       bool open) {
    // Expanding items would otherwise emit a signal per item; the earlier blocking state is
    // returned here and restored at the end.
    const bool blocked = view.blockSignals(true);
    ForEachBranch(view, [&](const QTreeWidgetItem& item) {
        bool state = force ? open : item.isExpanded();
        const String key = Key(prefix, ItemPath(item));
        String text;
        // Any stored text starting with 't' opens the branch; any other text, including an empty
        // one, closes it.
        if (resources.GetText(key, text)) state = !text.empty() && text[0] == 't';
        // ForEachBranch passes const references, but setExpanded needs a mutable item.
        const_cast<QTreeWidgetItem&>(item).setExpanded(state);
    });
    view.blockSignals(blocked);
}

void CollectSplitters(const QObject& object, const String& path_prefix, SplitterList& list) {
    // The walk goes into every child, whether or not it is a splitter, so splitters nested in
    // other widgets are found; a splitter's own name also becomes part of the path of any splitter
    // below it.
    for (QObject* child : object.children()) {
        const String name = ObjectName(*child);
        if (child->inherits("QSplitter")) list.emplace_back(path_prefix + name, child);
        CollectSplitters(*child, path_prefix + name + "-", list);
    }
}

void WriteSplitterSizes(const QWidget& widget, Resources& resources, const std::string& prefix) {
    SplitterList splitters;
    // The list is rebuilt on each call, so a read finds an entry only when the object names match
    // those present when the sizes were written.
    CollectSplitters(widget, String(), splitters);
    for (const auto& [path, object] : splitters) {
        String sizes;
        for (int size : AsSplitter(object)->sizes()) {
            // Example: sizes 120 and 380 are stored as "120 380".
            if (!sizes.empty()) sizes += ' ';
            sizes += String(size);
        }
        resources.SetText(Key(prefix, path), sizes);
    }
}

void ReadSplitterSizes(QWidget& widget, const Resources& resources, const std::string& prefix) {
    SplitterList splitters;
    CollectSplitters(widget, String(), splitters);
    for (const auto& [path, object] : splitters) {
        QSplitter* splitter = AsSplitter(object);
        String text;
        // A splitter without an entry keeps its current sizes.
        if (!resources.GetText(Key(prefix, path), text)) continue;
        QList<int> sizes;
        // The text is split on blanks, tabs and line ends; each part goes through strtol, so a
        // non-numeric part becomes 0.
        for (const String* part : Split(text, " \t\r\n"))
            sizes.append(static_cast<int>(std::strtol(part->c_str(), nullptr, 10)));
        // QSplitter ignores extra values and shares any difference from its current extent in
        // proportion to the given sizes.
        splitter->setSizes(sizes);
    }
}

}  // namespace Nelo::Facet
