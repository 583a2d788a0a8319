/*
 * Lists each non-null scene object as a titled row in a single-selection list and turns a change
 * of the list's selection into the document's selection. Refresh rebuilds every row from the
 * scene, each row holding a pointer to its object.
 */
#include "apps/lighting/ui/object_window.h"

#include "apps/lighting/scene/object.h"
#include "apps/lighting/ui/document.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Kestrel {

ObjectWindow::Item::Item(QListWidget* list, Object* object)
    : QListWidgetItem(Facet::ToQString(TitleCase(object->name)), list), object(object) {}

ObjectWindow::ObjectWindow(const Facet::WidgetArguments& arguments, Document* document)
    : QListWidget(arguments.parent), document_(document) {
    setObjectName(Facet::ToQString(arguments.name));
    if (arguments.flags) setWindowFlags(arguments.flags);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Filled before the connect below, so the first rows send nothing to the document.
    Refresh();
    // A click on the row already selected changes nothing, so it selects nothing again.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = selectedItems();
        // An emptied selection passes null, which SelectionChanged ignores, so the document keeps
        // its selection.
        SelectionChanged(selected.isEmpty() ? nullptr : selected.front());
    });
}

ObjectWindow::~ObjectWindow() = default;

void ObjectWindow::Refresh() {
    // Deletes the old rows; null scene entries get no row.
    clear();
    for (Object* object : document_->GetScene().objects)
        if (object) new Item(this, object);
}

void ObjectWindow::SelectionChanged(QListWidgetItem* item) {
    auto* row = dynamic_cast<Item*>(item);
    if (!row) return;
    // Cleared first so that the row's object becomes the only selection.
    document_->ClearSelection();
    document_->AddToSelection(row->object);
}

String ObjectWindow::HelpParagraph(bool short_form) { return short_form ? "<p></p>" : "<p></p><p></p>"; }

}  // namespace Nelo::Kestrel
