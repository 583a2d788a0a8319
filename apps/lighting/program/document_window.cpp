/*
 * The main window of one scene document: it owns the Document and its DocumentSystem, sets the
 * caption, opens the location, and builds panels, help text and the About box. The panel system
 * asks CreatePanel for a panel by name; the name is looked up in PANEL_KINDS, and the matching
 * DocumentSystem factory fills the new panel with content. Contents hold the document, so
 * DeletePanelContents frees them before the document members are destroyed, both in the destructor
 * and when the constructor fails.
 */
#include "apps/lighting/program/document_window.h"

#include <memory>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QImage>

#include "apps/lighting/ui/inspector.h"
#include "apps/lighting/ui/object_window.h"
#include "apps/lighting/ui/view_window.h"
#include "core/errors.h"
#include "core/file_path.h"
#include "core/number_format.h"
#include "core/system.h"
#include "facet/app/about_window.h"
#include "facet/help/mime_source_factory.h"
#include "facet/panels/panel.h"
#include "facet/panels/panel_system.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Kestrel {
namespace {

const char* const CAPTION_PREFIX = "Vireo: ";
const char* const ABOUT_PICTURE = "applications_kestrel/about.png";

// Adapts each factory, which returns its own widget type, into one function pointer type returning
// QWidget*, so a single table can hold all three.
template <typename Content, Content* (DocumentSystem::*Create)(const Facet::WidgetArguments&)>
QWidget* CreateContent(DocumentSystem& system, const Facet::WidgetArguments& arguments) {
    return (system.*Create)(arguments);
}

// A panel kind: its name, the hue of its menu bar and its content.
struct PanelEntry {
    const char* name;
    float hue;
    QWidget* (*create)(DocumentSystem&, const Facet::WidgetArguments&);
};

// In the order the panel menus list them; a new window shows the first.
const PanelEntry PANEL_KINDS[] = {
    {"view", 0.525f, &CreateContent<ViewWindow, &DocumentSystem::CreateViewWindow>},
    {"objects", 53.0f / 90.0f, &CreateContent<ObjectWindow, &DocumentSystem::CreateObjectWindow>},
    {"attributes", 0.75f, &CreateContent<Inspector, &DocumentSystem::CreateInspector>},
};

const char* const MAIN_HELP =
    "<h1>Vireo</h1><p>####.</p><p>The application consists of a number of panels which can be arranged as "
    "required.  Each panel has further help in the panel menu on the right of its menu bar, and pressing "
    "<code>F1</code> in any panel will display the keys usable in the panel.</p><p>There are also a number of "
    "menu items at the window level that affect the system as a whole.  These are described below.</p>"
    "<h1>Panels</h1><h2>View</h2>";

}  // namespace

String WindowCaption(const Location& location) { return CAPTION_PREFIX + BaseName(ScenePath(location)); }

DocumentWindow::DocumentWindow(bool full, Application*, const Location& location)
    : document_system_(&document_) {
    setWindowTitle(Facet::ToQString(WindowCaption(location)));
    SetDocument(&document_);
    // If Open throws, this object's destructor never runs, so the contents already created are
    // freed here before the exception is rethrown.
    try {
        Open(location, full);
    } catch (...) {
        DeletePanelContents();
        throw;
    }
}

DocumentWindow::~DocumentWindow() { DeletePanelContents(); }

void DocumentWindow::DeletePanelContents() noexcept {
    // Panels the layout dropped are waiting to be freed; theirs go too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Floating panel windows are not children of this window, so each one is searched alongside
    // it.
    std::vector<QWidget*> windows{this};
    for (Facet::PanelSystemWindow* floating : Panels().FloatingWindows()) windows.push_back(floating);
    // Only the central widgets are deleted; the panels stay and are freed later by their Qt
    // parents.
    for (QWidget* window : windows)
        for (Facet::Panel* panel : window->findChildren<Facet::Panel*>()) delete panel->centralWidget();
}

Facet::Panel* DocumentWindow::CreatePanel(const Facet::WidgetArguments& arguments, const std::string& name) {
    for (const PanelEntry& kind : PANEL_KINDS) {
        // A name matching no kind falls through to nullptr.
        if (name != kind.name) continue;
        // Ours until its content is in: a content that fails takes the panel along.
        auto panel =
            std::make_unique<Facet::Panel>(Facet::WidgetArguments{arguments.parent, name}, &Panels(), kind.hue);
        QWidget* content = kind.create(document_system_, Facet::WidgetArguments{panel.get(), String()});
        panel->setCentralWidget(content);
        // Only once the content is set does the caller take the panel.
        return panel.release();
    }
    return nullptr;
}

std::unique_ptr<Strings> DocumentWindow::PanelNames() {
    auto names = std::make_unique<Strings>();
    // Names come out in table order, the order the panel menus list them.
    for (const PanelEntry& kind : PANEL_KINDS) names->AppendCopy(kind.name);
    return names;
}

String DocumentWindow::HelpText(const String& topic) const {
    // HelpText("menus") below goes to this base call as well, since its topic is not "main", so
    // composing the main text does not recurse.
    if (topic != "main") return Facet::DocumentWindow::HelpText(topic);
    return MAIN_HELP + ViewWindow::HelpParagraph(true) + "<h2>Objects</h2>" + ObjectWindow::HelpParagraph(true) +
           "<h2>Attributes</h2>" + Inspector::HelpParagraph(true) + "<h1>Menus</h1>" + HelpText("menus");
}

void DocumentWindow::About() {
    const QVariant* item = Facet::MimeSourceFactory::Default().Data(ABOUT_PICTURE);
    const QImage image = item != nullptr && item->canConvert<QImage>() ? item->value<QImage>() : QImage();
    // The image exists only if StoreAboutPicture has run before About is called.
    Assert(!image.isNull(), "Assert failed: !image.isNull()");
    const String text = String("Build: ") + "exported" + "\nMemory Allocated: " +
                        FormatMemory(static_cast<std::int64_t>(MemoryInUse()));
    Facet::AboutWindow about(image, text);
    // exec blocks until the modal box closes; the box is destroyed when About returns.
    about.exec();
}

}  // namespace Nelo::Kestrel
