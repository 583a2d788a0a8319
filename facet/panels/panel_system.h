#pragma once
// The panels of a document window: the panel creators that supply panels by
// type name, the panel system that keeps every top-level panel window under
// its name, owns the floating ones and writes and reads the layout of them
// all, and the top-level panel window itself.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QObject>

#include "core/string.h"
#include "facet/panels/panel_splitter.h"
#include "facet/qt/widget_arguments.h"

class QCloseEvent;

namespace Nelo {
class Resources;
}

namespace Nelo::Facet {

class Panel;
class PanelSystemWindow;

// Supplies panels by type name; the empty type is known to none.
class PanelCreator {
public:
    virtual ~PanelCreator();
    // A new panel of the type built with the arguments, or null for a type
    // the creator does not know.
    virtual Panel* CreatePanel(const WidgetArguments& arguments, const std::string& name);
    // The creator's types in its order.
    virtual std::unique_ptr<Strings> PanelNames();
};

class PanelSystem : public QObject {
    Q_OBJECT

public:
    explicit PanelSystem(PanelCreator* creator);
    // Deletes the floating windows.
    ~PanelSystem() override;

    // Creators are asked in the order they were added; not owned.
    void AddCreator(PanelCreator* creator);
    // The first creator's panel, else a plain panel of hue 0.586; shown and
    // carrying the type name. Its Qt parent is the arguments' parent.
    Panel* CreatePanel(const WidgetArguments& arguments, const std::string& name);
    // The names of every creator, creator after creator; the position of a
    // name is its id in the panel menu.
    std::unique_ptr<Strings> PanelNames();

    // "Window name already registered (<name>)" for a taken name.
    void RegisterWindow(PanelSystemWindow* window, const std::string& name);
    // "Window name not registered (<name>)" for a free one.
    void UnregisterWindow(PanelSystemWindow* window, const std::string& name);
    bool IsRegistered(const std::string& name, const PanelSystemWindow* window) const;
    // Drops every entry of the window; never fails.
    void ForgetWindow(const PanelSystemWindow* window) noexcept;
    // A floating window leaves the list and the registry at once and is
    // freed later; other windows are left alone.
    void RemoveWindow(PanelSystemWindow* window);

    // Every registered window under its name, in byte order of the names.
    std::unique_ptr<Resources> WriteLayout() const;
    // Replaces the floating windows by the layout's; registered windows that
    // the layout names rebuild themselves in place.
    void ReadLayout(const Resources& layout);
    void StoreLayout(Resources& target, const std::string& key) const;
    // ReadLayout of the nested entry, when there is one.
    void RestoreLayout(const Resources& source, const std::string& key);

    const std::map<std::string, PanelSystemWindow*>& Registry() const { return registry_; }
    const std::vector<PanelSystemWindow*>& FloatingWindows() const { return floating_; }

public slots:
    // A new floating window of 500 by 500 under the first free number.
    void AddFloatingWindow();

private:
    void DiscardFloatingWindow(std::size_t index);

    std::map<std::string, PanelSystemWindow*> registry_;
    std::vector<PanelSystemWindow*> floating_;
    std::vector<PanelCreator*> creators_;
};

// A top-level panel window: a panel splitter registered under its object
// name, which starts with one frame "0" holding an empty panel.
class PanelSystemWindow : public PanelSplitter {
    Q_OBJECT

public:
    PanelSystemWindow(const WidgetArguments& arguments, PanelSystem* system);
    // Unregisters its name when it still holds it.
    ~PanelSystemWindow() override;

    // The single frame shows the type; other shapes stay as they are.
    void ShowPanel(const std::string& name);
    // Leaves a single frame "0" of the type.
    void ResetToPanel(const std::string& name);

protected:
    // Closed by the window manager: a floating window leaves at once.
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace Nelo::Facet
