/*
 * Carries out the inner node of the panel layout on top of QSplitter, with the size arithmetic of
 * panel_layout and the panels made by the PanelSystem held in system_. Each change of structure
 * follows one order: the sizes are read first, the widgets are reparented and put in order with
 * Reorder, and then the saved or derived sizes are applied again. Without that order, Qt would
 * already have resized the new arrangement. Write and Build walk the same node format, and Read
 * swaps in a fully built copy.
 */
#include "facet/panels/panel_splitter.h"

#include <algorithm>

#include <QtCore/QList>

#include "base/resources.h"
#include "core/errors.h"
#include "facet/panels/panel.h"
#include "facet/panels/panel_layout.h"
#include "facet/panels/panel_system.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {

namespace {

String ObjectName(const QWidget& widget) { return FromQString(widget.objectName()); }

// The nested tree of a required entry: "Key not found (<key>)" when it is
// missing, Resources' own failure when it holds no tree.
const Resources& NestedEntry(const Resources& node, const String& key) {
    // Find fills entry only on success; a missing key raises before entry is dereferenced.
    Resource* entry = nullptr;
    if (!node.Find(key, entry)) Error("Key not found (%s)", key.c_str());
    return *entry->GetResources();
}

}  // namespace

void DiscardWidget(QWidget* widget) {
    // Hiding removes the widget from view at once, and clearing the parent takes it out of the
    // splitter's widget list right away, so counts and indices are correct before the deferred
    // delete.
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

PanelSplitter::PanelSplitter(const WidgetArguments& arguments, PanelSystem* system)
    : QSplitter(Qt::Horizontal, arguments.parent), system_(system) {
    setObjectName(ToQString(arguments.name));
}

PanelSplitter::~PanelSplitter() = default;

PanelSystem* PanelSplitter::System() const {
    // System is used wherever new panels are made, so a splitter that outlives its system fails
    // here rather than passing on a dangling pointer.
    Assert(!system_.isNull(), "Assert failed: panel_system!=NULL");
    return system_.data();
}

PanelSystem* PanelSplitter::SystemOrNull() const { return system_.data(); }

std::vector<QWidget*> PanelSplitter::Children() const {
    std::vector<QWidget*> widgets;
    for (int i = 0; i < count(); ++i) {
        QWidget* w = widget(i);
        Assert(w != nullptr, "Assert failed: w!=NULL");
        widgets.push_back(w);
    }
    return widgets;
}

int PanelSplitter::IndexOf(QWidget* widget) const {
    const int index = indexOf(widget);
    // Qt gives -1 for a widget that is not here, which becomes the last position; an empty
    // splitter still gives -1.
    return index >= 0 ? index : Count() - 1;
}

int PanelSplitter::Count() const { return count(); }

String PanelSplitter::UniqueChildName(const std::vector<QWidget*>& widgets) {
    // Ends because only so many widgets can hold names: with names {"0", "2"} the loop returns
    // "1".
    for (int n = 0;; ++n) {
        const QString name = QString::number(n);
        bool taken = false;
        for (const QWidget* w : widgets) taken = taken || (w && w->objectName() == name);
        if (!taken) return String(n);
    }
}

void PanelSplitter::Reorder(const std::vector<QWidget*>& widgets) {
    for (QWidget* w : widgets) {
        if (w) addWidget(w);  // moves a widget that is here to the end
    }
}

std::vector<int> PanelSplitter::Sizes() const {
    const QList<int> sizes = QSplitter::sizes();
    return std::vector<int>(sizes.begin(), sizes.end());
}

void PanelSplitter::ApplySizes(const std::vector<int>& sizes) {
    // Qt 6 would take a missing entry as 0 and collapse its widget.
    QList<int> applied = QSplitter::sizes();
    // Only the first min(applied, sizes) entries are overwritten, so extra input is ignored and
    // widgets past the end keep their current size.
    for (int i = 0; i < applied.size() && static_cast<std::size_t>(i) < sizes.size(); ++i) applied[i] = sizes[i];
    setSizes(applied);
}

PanelFrame* PanelSplitter::NewFrame(const String& name, const String& type) {
    // Giving the splitter as parent appends the frame at the end; InsertPanel then moves it into
    // place.
    auto* frame = new PanelFrame(WidgetArguments{this, name}, System());
    frame->SetPanel(System()->CreatePanel(WidgetArguments{frame, String()}, type));
    return frame;
}

void PanelSplitter::InsertPanel(PanelFrame* frame, bool before) {
    // The sizes are derived before the new frame exists: sizes {400, 300} with the frame at 0
    // become {200, 200, 300}.
    const int at = IndexOf(frame);
    const std::vector<int> sizes = InsertedSizes(Sizes(), at);
    std::vector<QWidget*> widgets = Children();
    // The name is chosen before the insert, against the widgets already here; the empty type gives
    // an empty panel.
    PanelFrame* inserted = NewFrame(UniqueChildName(widgets), String());
    const int position = std::clamp(before ? at : at + 1, 0, static_cast<int>(widgets.size()));
    widgets.insert(widgets.begin() + position, inserted);
    Reorder(widgets);
    inserted->show();
    ApplySizes(sizes);
}

void PanelSplitter::Split(PanelFrame* frame, Qt::Orientation orientation, bool before) {
    if (orientation == this->orientation()) {
        InsertPanel(frame, before);
        return;
    }
    // A lone widget has no neighbours to keep in line, so the splitter turns instead of nesting.
    if (Count() <= 1) {
        setOrientation(orientation);
        InsertPanel(frame, before);
        return;
    }
    if (Depth() >= MAX_SPLIT_DEPTH)
        Error("Cannot split the panel: panels nest at most %d splitters deep", MAX_SPLIT_DEPTH);
    // Read before the nested splitter is added, so it inherits the frame's share once ApplySizes
    // runs.
    const std::vector<int> sizes = Sizes();
    const int at = IndexOf(frame);
    std::vector<QWidget*> widgets = Children();
    auto* nested = new PanelSplitter(WidgetArguments{this, UniqueChildName(widgets)}, System());
    nested->setOrientation(orientation);
    // The frame leaves this splitter here, and the nested splitter (added at the end when it was
    // made) takes the frame's slot in the list.
    frame->setParent(nested);
    if (at >= 0 && static_cast<std::size_t>(at) < widgets.size()) widgets[static_cast<std::size_t>(at)] = nested;
    Reorder(widgets);
    nested->show();
    nested->InsertPanel(frame, before);
    ApplySizes(sizes);
}

void PanelSplitter::SplitHorizontal(PanelFrame* frame, bool before) { Split(frame, Qt::Horizontal, before); }

void PanelSplitter::SplitVertical(PanelFrame* frame, bool before) { Split(frame, Qt::Vertical, before); }

void PanelSplitter::Remove(QWidget* widget) {
    const std::vector<int> sizes = Sizes();
    const int n = static_cast<int>(sizes.size());
    // The last widget is never removed, and a widget from another splitter is ignored.
    if (n <= 1 || indexOf(widget) < 0) return;
    auto* outer = qobject_cast<PanelSplitter*>(parentWidget());
    if (n == 2 && outer) {
        // A nested splitter never keeps a single widget: the other one takes
        // its place and its size.
        QWidget* other = Children()[static_cast<std::size_t>(1 - IndexOf(widget))];
        // The outer sizes are saved before other joins outer, because joining would add an entry
        // and shift them.
        const std::vector<int> outer_sizes = outer->Sizes();
        std::vector<QWidget*> outer_widgets = outer->Children();
        other->setParent(outer);
        for (QWidget*& w : outer_widgets) {
            if (w == this) w = other;
        }
        outer->Reorder(outer_widgets);
        other->show();
        DiscardWidget(this);
        outer->ApplySizes(outer_sizes);
        return;
    }
    // The merge uses the index while the widget is still here, because the discard takes it out of
    // the list at once.
    const std::vector<int> merged = MergedSizes(sizes, IndexOf(widget));
    DiscardWidget(widget);
    ApplySizes(merged);
}

std::unique_ptr<Resources> PanelSplitter::Write() const {
    auto node = std::make_unique<Resources>();
    node->AddText("type", "splitter");
    node->AddText("style", orientation() == Qt::Vertical ? "vertical" : "horizontal");
    node->AddText("sizes", SizesText(Sizes()));
    auto children = std::make_unique<Resources>();
    for (QWidget* w : Children()) {
        // Children are keyed by object name, which Build uses again as the name of the rebuilt
        // widget; widgets that are neither splitters nor frames are not written.
        if (auto* splitter = qobject_cast<PanelSplitter*>(w))
            children->AddResources(ObjectName(*w), splitter->Write().release());
        else if (auto* frame = qobject_cast<PanelFrame*>(w))
            children->AddResources(ObjectName(*w), frame->Write().release());
    }
    node->AddResources("children", children.release());
    return node;
}

void PanelSplitter::DiscardChildren() {
    // Children returns a copy, so widgets leaving during the loop do not disturb it.
    for (QWidget* w : Children()) DiscardWidget(w);
}

int PanelSplitter::Depth() const {
    int depth = 0;
    // Only PanelSplitter ancestors count, so a top-level splitter has depth 0.
    for (const QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<const PanelSplitter*>(w)) ++depth;
    }
    return depth;
}

void PanelSplitter::Read(const Resources& node) {
    // Built apart, so that a failure keeps the layout the user has.
    auto* built = new PanelSplitter(WidgetArguments{nullptr, ObjectName(*this)}, System());
    try {
        built->Build(node);
    } catch (...) {
        DiscardWidget(built);
        throw;
    }
    // Hidden during the swap so the empty splitter between the discard and the Reorder is never
    // shown.
    hide();
    DiscardChildren();
    setOrientation(built->orientation());
    const std::vector<QWidget*> widgets = built->Children();
    // The built splitter's sizes do not survive the move, so they are read from the node again
    // afterwards.
    Reorder(widgets);  // takes them from the built splitter
    for (QWidget* w : widgets) w->show();
    DiscardWidget(built);
    ApplySizes(ParseSizes(node.Text("sizes")));
    show();
}

void PanelSplitter::Build(const Resources& node) {
    // Any style other than "horizontal" gives a vertical splitter.
    setOrientation(node.Text("style") == "horizontal" ? Qt::Horizontal : Qt::Vertical);
    const Resources& children = NestedEntry(node, "children");
    for (const Resource* entry : children.Entries()) {
        // Entries that hold no nested tree, and types other than panel or splitter, are skipped
        // without error.
        if (entry->Kind() != MIME_RESOURCES) continue;
        const Resources& child = *entry->GetResources();
        const String type = child.Text("type");
        if (type == "panel") {
            // The entry key becomes the frame's object name, so a written layout reads back under
            // the same keys.
            PanelFrame* frame = NewFrame(entry->key, child.Text("name"));
            frame->ReadResources(child);
            frame->show();
        } else if (type == "splitter") {
            // The recursion goes as deep as the node does; Split keeps written layouts within
            // MAX_SPLIT_DEPTH.
            auto* splitter = new PanelSplitter(WidgetArguments{this, entry->key}, System());
            splitter->Build(child);
            splitter->show();
        }
    }
    ApplySizes(ParseSizes(node.Text("sizes")));
}

}  // namespace Nelo::Facet
