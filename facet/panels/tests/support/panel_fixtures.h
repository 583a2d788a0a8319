#pragma once
// Panels for the tests of the panel system: creators that make panels of
// named types around a content widget of one colour that keeps a state tree
// and answers help.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include "base/resourced.h"
#include "base/resources.h"
#include "facet/document/document_window.h"
#include "facet/help/help_base.h"
#include "facet/panels/panel.h"
#include "facet/panels/panel_system.h"

namespace Nelo::testing {

// Frees what the panel system handed to the event loop for deletion.
inline void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class PanelContent : public QWidget, public Resourced, public Facet::HelpBase {
public:
    PanelContent(QWidget* parent, const QColor& colour) : QWidget(parent) {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, colour);
        setPalette(palette);
    }
    void GetResources(Resources& out) const override { out.AppendCopies(state); }
    void SetResources(const Resources& in) override {
        state = in;
        ++reads;
    }
    String HelpText(const String& topic) const override {
        if (topic == "main") return "<p>main help</p>";
        if (topic == "keys") return "<p>key help</p>";
        return HelpBase::HelpText(topic);
    }

    Resources state;
    int reads = 0;
};

// A panel whose content is a plain widget: no state, no help.
class PlainContent : public QWidget {
public:
    using QWidget::QWidget;
};

inline QColor TypeColour(const std::string& type) {
    static const std::map<std::string, QColor> colours = {
        {"view", QColor(200, 40, 40)}, {"objects", QColor(40, 160, 40)}, {"attributes", QColor(40, 40, 200)}};
    const auto found = colours.find(type);
    return found == colours.end() ? QColor(128, 128, 0) : found->second;
}

class TestCreator : public Facet::PanelCreator {
public:
    explicit TestCreator(std::vector<std::string> types, float hue = 0.1f, bool plain = false)
        : types(std::move(types)), hue(hue), plain(plain) {}

    Facet::Panel* CreatePanel(const Facet::WidgetArguments& arguments, const std::string& name) override {
        if (std::find(types.begin(), types.end(), name) == types.end()) return nullptr;
        auto* panel = new Facet::Panel(arguments, system, hue);
        if (plain)
            panel->setCentralWidget(new PlainContent(panel));
        else
            panel->setCentralWidget(new PanelContent(panel, TypeColour(name)));
        created.push_back(name);
        return panel;
    }
    std::unique_ptr<Strings> PanelNames() override {
        auto names = std::make_unique<Strings>();
        for (const std::string& type : types) names->AppendCopy(String(type));
        return names;
    }

    std::vector<std::string> types;
    float hue;
    bool plain;
    Facet::PanelSystem* system = nullptr;
    std::vector<std::string> created;
};

// A document window that offers the three panel types of the lighting
// application.
class TestDocumentWindow : public Facet::DocumentWindow {
public:
    TestDocumentWindow() { creator_.system = &Panels(); }
    Facet::Panel* CreatePanel(const Facet::WidgetArguments& arguments, const std::string& name) override {
        return creator_.CreatePanel(arguments, name);
    }
    std::unique_ptr<Strings> PanelNames() override { return creator_.PanelNames(); }

private:
    TestCreator creator_{{"view", "objects", "attributes"}};
};

// The lighting application's built-in layout.
inline const char* const EXAMPLE_LAYOUT =
    "main={type=splitter,style=horizontal,sizes=\"923 422\",children={"
    "0={type=panel,name=view,resources={camera={fov=45}}},"
    "2={type=splitter,style=vertical,sizes=\"414 414\",children={"
    "0={type=panel,name=objects,resources={}},1={type=panel,name=attributes,resources={}}}}},"
    "window={x=0,y=32,width=1355,height=838}}";

}  // namespace Nelo::testing
