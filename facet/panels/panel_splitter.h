#pragma once
// The inner node of the panel layout: a splitter whose widgets are panel
// frames and nested panel splitters. It splits a frame to either side,
// nesting a splitter only where a split runs across its own direction,
// removes frames (a nested splitter left with one widget gives way to it),
// and writes itself as, and rebuilds itself from, a node of the layout tree:
//
//   type=splitter, style=horizontal|vertical, sizes="923 422",
//   children={<object name>={node}, ...}
//
// Widgets that leave the tree are hidden and taken out at once, and freed
// when control returns to the event loop: the panel menu that asked for the
// change may belong to one of them.

#include <memory>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QSplitter>

#include "facet/qt/widget_arguments.h"

namespace Nelo {
class Resources;
}

namespace Nelo::Facet {

class PanelFrame;
class PanelSystem;

class PanelSplitter : public QSplitter {
    Q_OBJECT

public:
    PanelSplitter(const WidgetArguments& arguments, PanelSystem* system);
    ~PanelSplitter() override;

    // The widgets in splitter order.
    std::vector<QWidget*> Children() const;
    // The widget's position; Count() - 1 for a widget that is not here.
    int IndexOf(QWidget* widget) const;
    int Count() const;
    // "0", "1", ...: the first that no widget of the list bears.
    static String UniqueChildName(const std::vector<QWidget*>& widgets);
    // Moves the widgets to the end in list order, adding those not here.
    void Reorder(const std::vector<QWidget*>& widgets);

    // A new frame with an empty panel right before or after the frame; the
    // two share the frame's former size.
    void InsertPanel(PanelFrame* frame, bool before);
    // Across the splitter's orientation the frame goes into a new nested
    // splitter; one nested deeper than MAX_SPLIT_DEPTH is refused with
    // "Cannot split the panel: panels nest at most 100 splitters deep", so
    // that every layout written reads back.
    void Split(PanelFrame* frame, Qt::Orientation orientation, bool before);
    void SplitHorizontal(PanelFrame* frame, bool before);
    void SplitVertical(PanelFrame* frame, bool before);
    // The widget leaves; a neighbour takes its space. The last widget stays.
    void Remove(QWidget* widget);

    std::unique_ptr<Resources> Write() const;
    // Rebuilds from a node. The new layout is built apart and takes the old
    // one's place only when complete: missing "style", "children", "type",
    // "name" or "sizes" raise "Key not found (<key>)", a panel's own failure
    // raises as it is, and the old layout stays.
    void Read(const Resources& node);
    // The splitters around this one.
    int Depth() const;
    // The nesting a layout may reach: two levels of the file a splitter, well
    // inside the depth the resource reader takes.
    static constexpr int MAX_SPLIT_DEPTH = 100;

    PanelSystem* System() const;
    // Qt's sizes as a vector, and sizes applied with widgets past the end of
    // the list keeping theirs.
    std::vector<int> Sizes() const;
    void ApplySizes(const std::vector<int>& sizes);

protected:
    // Null once the system is gone.
    PanelSystem* SystemOrNull() const;
    // Empties the splitter: every widget leaves it.
    void DiscardChildren();

private:
    PanelFrame* NewFrame(const String& name, const String& type);
    // Read into a new, empty splitter.
    void Build(const Resources& node);

    QPointer<PanelSystem> system_;
};

// Hides the widget, takes it out of its parent and deletes it once control
// is back in the event loop.
void DiscardWidget(QWidget* widget);

}  // namespace Nelo::Facet
