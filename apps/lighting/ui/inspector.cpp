#include "apps/lighting/ui/inspector.h"

#include <QtGui/QResizeEvent>

#include "apps/lighting/scene/object.h"
#include "apps/lighting/ui/document.h"
#include "core/errors.h"
#include "facet/forms/pandora.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Kestrel {

Inspector::Inspector(const Facet::WidgetArguments& arguments, Document* document)
    : QScrollArea(arguments.parent), document_(document) {
    setObjectName(Facet::ToQString(arguments.name));
    if (arguments.flags) setWindowFlags(arguments.flags);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Window, palette().color(QPalette::Active, QPalette::Window));
    viewport()->setPalette(colours);
    viewport()->setAutoFillBackground(true);
    setViewportMargins(0, 0, 0, 0);
    // The form's size is set here, from the viewport's width and its own height.
    setWidgetResizable(false);
}

Inspector::~Inspector() = default;

void Inspector::UpdateFromDocument() {
    const std::vector<Object*>& selection = document_->Selection();
    if (selection.empty()) {
        delete takeWidget();
        form_ = nullptr;
        shown_ = nullptr;
        return;
    }
    Object* object = selection.front();
    if (object == shown_) return;
    // Taken as shown once its form is built: a description the form refuses
    // leaves the earlier form and lets the next selection of the object try again.
    Facet::Dialogue::Pandora* form = nullptr;
    try {
        form = new Facet::Dialogue::Pandora({viewport(), String()}, object);
    } catch (Exception& failure) {
        failure.AddMessage("In the form of the object: " + object->name);
        throw;
    }
    shown_ = object;
    // An edit of a value that places a manipulator (a light's position)
    // moves the manipulator with it.
    connect(form, &Facet::Dialogue::Pandora::ResourcedChanged, document_, &Document::ReplaceManipulators);
    connect(form, &Facet::Dialogue::Pandora::ResourcedChanged, document_, &Document::EmitContentsChanged);
    // Setting the new form deletes the earlier one.
    setWidget(form);
    form_ = form;
    form->SetHintWidth(viewport()->width());
    form->resize(form->sizeHint());
    form->show();
}

bool Inspector::viewportEvent(QEvent* event) {
    const bool handled = QScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize && form_) {
        const int width = static_cast<QResizeEvent*>(event)->size().width();
        form_->SetHintWidth(width);
        form_->resize(width, form_->height());
    }
    return handled;
}

String Inspector::HelpParagraph(bool short_form) { return short_form ? "<p></p>" : "<p></p><p></p>"; }

}  // namespace Nelo::Kestrel
