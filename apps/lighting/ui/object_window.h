#pragma once
// The objects panel: the scene's objects by name, one row each in scene
// order. Clicking a row makes that object the document's only selection.

#include <QtWidgets/QListWidget>

#include "core/string.h"
#include "facet/qt/widget_arguments.h"

namespace Nelo::Kestrel {

class Document;
class Object;

class ObjectWindow : public QListWidget {
    Q_OBJECT

public:
    // A row: the object's name in title case.
    class Item : public QListWidgetItem {
    public:
        Item(QListWidget* list, Object* object);
        Object* object;  // owned by the scene
    };

    ObjectWindow(const Facet::WidgetArguments& arguments, Document* document);
    ~ObjectWindow() override;

    // Fills the list anew from the scene; the scene gains objects only while
    // a scene loads, before the panels are made.
    void Refresh();

    static String HelpParagraph(bool short_form);

signals:
    void ItemChanged(Object* object);

public slots:
    // The row's object becomes the selection; no row, nothing.
    void SelectionChanged(QListWidgetItem* item);

private:
    Document* document_;
};

}  // namespace Nelo::Kestrel
