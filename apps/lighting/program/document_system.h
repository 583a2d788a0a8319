#pragma once
// Ties the scene document to its panels: the program's one periodic driver,
// a 10 ms timer whose Idle lets every scene object do background work and
// repaints the views when one did, and the factories of the panel contents,
// which connect the document's signals to each new content.

#include <QtCore/QObject>

#include "facet/qt/widget_arguments.h"

class QTimer;
class QWidget;

namespace Nelo::Kestrel {

class Document;
class Inspector;
class ObjectWindow;
class ViewWindow;

class DocumentSystem : public QObject {
    Q_OBJECT

public:
    // The timer runs from here on; the document is not owned.
    explicit DocumentSystem(Document* document);
    ~DocumentSystem() override;

    // A view repainted on every selection and contents change.
    ViewWindow* CreateViewWindow(const Facet::WidgetArguments& arguments);
    // An attributes panel whose form is rebuilt on every selection change.
    Inspector* CreateInspector(const Facet::WidgetArguments& arguments);
    // The objects list; it follows no signal of the document.
    ObjectWindow* CreateObjectWindow(const Facet::WidgetArguments& arguments);

    QTimer* Timer() const { return timer_; }

public slots:
    // Every scene object idles; when any reported work the document's
    // contents changed, which repaints the views.
    void Idle();

private:
    Document* document_;
    QTimer* timer_;  // a Qt child
};

}  // namespace Nelo::Kestrel
