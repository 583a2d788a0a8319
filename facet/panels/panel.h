#pragma once
// A panel is a small main window around one view of the document (its
// central widget, optional) with a menu of its own: help, the panel types to
// switch to, splitting, deleting and a floating window. A panel frame is the
// leaf of the layout tree that holds one panel at its own size and carries
// out the menu's commands.

#include <memory>

#include <QtWidgets/QMainWindow>

#include "core/owned.h"
#include "facet/help/mime_source_factory.h"
#include "facet/qt/widget_arguments.h"
#include "facet/window/window.h"

class QMenu;
class QMenuBar;

namespace Nelo {
class Resources;
}

namespace Nelo::Facet {

class PanelSystem;

class Panel : public QMainWindow {
    Q_OBJECT

public:
    // The menu items of the types and of splitting and deleting go to the
    // arguments' parent (by slot name, when it has the slot), "Floating
    // Panel" to the system. The hue colours the menu bar.
    Panel(const WidgetArguments& arguments, PanelSystem* system, float hue);
    ~Panel() override;

    const std::string& TypeName() const { return type_name_; }
    void SetTypeName(const std::string& name) { type_name_ = name; }

    // The content's state when it is a Resourced, else an empty tree.
    std::unique_ptr<Resources> ContentResources() const;
    void SetContentResources(const Resources* resources);

    QMenuBar* MenuBar();
    QMenu* PanelMenu() const { return panel_menu_; }

public slots:
    // Stores the content's help pages, when it has help, and shows the main one.
    void Help();

private:
    PanelSystem* system_;
    std::string type_name_;
    QMenu* panel_menu_ = nullptr;
    TextMimeSource help_pages_;
};

class PanelFrame : public Window {
    Q_OBJECT

public:
    PanelFrame(const WidgetArguments& arguments, PanelSystem* system);
    ~PanelFrame() override;

    // Holds the panel, resized to the frame. The panel held before leaves at
    // once and is freed later. Null raises "Tried to dereference NULL
    // pointer" and leaves the frame empty.
    void SetPanel(Panel* panel);
    Panel* GetPanel() const { return panel_.Raw(); }
    // A new panel of the type replaces the current one.
    void ShowPanel(const std::string& name);

    // type=panel, name=<type>, resources={the content's state}.
    std::unique_ptr<Resources> Write() const;
    // Gives the node's "resources" to the content, when both are there.
    void ReadResources(const Resources& node);

public slots:
    void SplitLeft();
    void SplitRight();
    void SplitAbove();
    void SplitBelow();
    void Delete();
    // The id-th panel type; ids outside the list do nothing.
    void SwitchPanel(int id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PanelSystem* system_;
    OwnedPointer<Panel> panel_{nullptr, true};
};

}  // namespace Nelo::Facet
