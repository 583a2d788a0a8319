#pragma once
// The lighting application's main window: a Facet document window over one
// scene document. It is named after the scene file, makes the three panel
// kinds ("view", "objects", "attributes"), shows the About box and answers
// the main help page.

#include "apps/lighting/program/document_system.h"
#include "apps/lighting/ui/document.h"
#include "facet/document/document_window.h"

namespace Nelo {
class Application;
}

namespace Nelo::Kestrel {

class DocumentWindow : public Facet::DocumentWindow {
    Q_OBJECT

public:
    // Opens the scene at the location: the RIB, its ".res" values and the
    // panel layout, or the built-in layout without one. A location without
    // a data system raises "Assert failed: data_system!=NULL". Failures of
    // the open leave the constructor; whatever it built, renderers
    // included, is gone by then. With full the window is to be shown full
    // screen; the application pointer is not used.
    DocumentWindow(bool full, Application* application, const Location& location);
    ~DocumentWindow() override;

    // A panel of the kind, or null for any other name.
    Facet::Panel* CreatePanel(const Facet::WidgetArguments& arguments, const std::string& name) override;
    // "view", "objects", "attributes".
    std::unique_ptr<Strings> PanelNames() override;
    // "main" is the program's main page; other topics go to the help base.
    String HelpText(const String& topic) const override;

    // The modal About box over "applications_kestrel/about.png" (the Facet
    // window's About slot).
    void About() override;

    Document& GetSceneDocument() { return document_; }
    DocumentSystem& GetDocumentSystem() { return document_system_; }

private:
    // The contents of every panel, which refer to the document, before the
    // document goes: the panels themselves belong to the Facet window,
    // which outlives its members.
    void DeletePanelContents() noexcept;

    Document document_;
    DocumentSystem document_system_;
};

// The caption of a window on the location: "Vireo: " and the leaf name of
// its URL without the scheme.
String WindowCaption(const Location& location);

}  // namespace Nelo::Kestrel
