#pragma once
// The attributes panel: the form of the first selected object, one control
// per parameter as its edit description says, as wide as the panel and
// scrolled only up and down. The form writes edits into the object itself;
// each edit makes the document report changed contents, so that the views
// repaint.

#include <QtWidgets/QScrollArea>

#include "core/string.h"
#include "facet/qt/widget_arguments.h"

namespace Nelo::Facet::Dialogue {
class Pandora;
}

namespace Nelo::Kestrel {

class Document;
class Object;

class Inspector : public QScrollArea {
    Q_OBJECT

public:
    Inspector(const Facet::WidgetArguments& arguments, Document* document);
    ~Inspector() override;

    // Null while nothing is selected.
    Facet::Dialogue::Pandora* Form() const { return form_; }

    static String HelpParagraph(bool short_form);

public slots:
    // Follows the document's selection: no selection, no form; a first
    // object other than the one shown, a new form for it.
    void UpdateFromDocument();

protected:
    bool viewportEvent(QEvent* event) override;

private:
    Facet::Dialogue::Pandora* form_ = nullptr;  // the scroll area's widget
    Document* document_;
    Object* shown_ = nullptr;
};

}  // namespace Nelo::Kestrel
