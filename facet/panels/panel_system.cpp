/*
 * Keeps the panel types and the top-level layout windows of the application. Panels come from a
 * chain of PanelCreators, tried in the order they were added, with a plain panel as the fallback.
 * Each PanelSystemWindow registers itself under its object name in registry_ when it is made and
 * is dropped from it when it leaves. The windows the system opens itself are also held in
 * floating_. The layout is written as one node per registered window, and reading it replaces
 * every floating window.
 */
#include "facet/panels/panel_system.h"

#include <QtGui/QCloseEvent>

#include "base/resources.h"
#include "core/errors.h"
#include "facet/app/widget_state.h"
#include "facet/panels/panel.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {

namespace {

constexpr float PLAIN_PANEL_HUE = 0.586f;
// Width and height, in pixels, of a newly opened floating window.
constexpr int FLOATING_WINDOW_SIZE = 500;

}  // namespace

PanelCreator::~PanelCreator() = default;

// The base creator makes nothing, so CreatePanel moves on to the next creator.
Panel* PanelCreator::CreatePanel(const WidgetArguments&, const std::string&) { return nullptr; }

std::unique_ptr<Strings> PanelCreator::PanelNames() { return std::make_unique<Strings>(); }

// A null creator is allowed here; CreatePanel and PanelNames skip it.
PanelSystem::PanelSystem(PanelCreator* creator) { creators_.push_back(creator); }

PanelSystem::~PanelSystem() {
    // Each window unregisters itself as it goes.
    while (!floating_.empty()) {
        // The window leaves the list before its delete, so the list never holds a freed window.
        PanelSystemWindow* window = floating_.back();
        floating_.pop_back();
        delete window;
    }
    // Clears the entries of registered windows the system does not own.
    registry_.clear();
}

void PanelSystem::AddCreator(PanelCreator* creator) { creators_.push_back(creator); }

Panel* PanelSystem::CreatePanel(const WidgetArguments& arguments, const std::string& name) {
    Panel* panel = nullptr;
    for (PanelCreator* creator : creators_) {
        // The first creator that returns a panel wins, in the order the creators were added.
        if (creator && (panel = creator->CreatePanel(arguments, name))) break;
    }
    if (!panel) panel = new Panel(arguments, this, PLAIN_PANEL_HUE);
    panel->show();
    // The requested name is kept even when the plain fallback was made, so that Write stores what
    // was asked for.
    panel->SetTypeName(name);
    return panel;
}

std::unique_ptr<Strings> PanelSystem::PanelNames() {
    auto names = std::make_unique<Strings>();
    for (PanelCreator* creator : creators_) {
        if (!creator) continue;
        const std::unique_ptr<Strings> own = creator->PanelNames();
        if (!own) continue;
        // A null name in a creator's list becomes an empty string rather than being dropped.
        for (const String* name : *own) names->AppendCopy(name ? *name : String());
    }
    return names;
}

void PanelSystem::RegisterWindow(PanelSystemWindow* window, const std::string& name) {
    // A name can be registered only once; a second window under the same name raises.
    if (registry_.count(name)) Error("Window name already registered (%s)", name.c_str());
    registry_[name] = window;
}

void PanelSystem::UnregisterWindow(PanelSystemWindow* window, const std::string& name) {
    const auto n = registry_.find(name);
    if (n == registry_.end()) Error("Window name not registered (%s)", name.c_str());
    Assert(n->second == window, "Assert failed: n->second==_window");
    registry_.erase(n);
}

bool PanelSystem::IsRegistered(const std::string& name, const PanelSystemWindow* window) const {
    const auto n = registry_.find(name);
    return n != registry_.end() && n->second == window;
}

// Noexcept, because it runs from a destructor; it removes every entry that points at the window,
// under whatever name.
void PanelSystem::ForgetWindow(const PanelSystemWindow* window) noexcept {
    for (auto n = registry_.begin(); n != registry_.end();) {
        if (n->second == window)
            n = registry_.erase(n);
        else
            ++n;
    }
}

void PanelSystem::DiscardFloatingWindow(std::size_t index) {
    // Taken from the list first, so its own destructor cannot find it there.
    PanelSystemWindow* window = floating_[index];
    floating_.erase(floating_.begin() + static_cast<std::ptrdiff_t>(index));
    const std::string name = FromQString(window->objectName());
    // The entry is removed only when it still points at this window, so another window registered
    // under the name keeps it.
    if (IsRegistered(name, window)) registry_.erase(name);
    DiscardWidget(window);
}

void PanelSystem::RemoveWindow(PanelSystemWindow* window) {
    // Walks backwards so that erasing an entry does not skip the next one.
    for (std::size_t i = floating_.size(); i-- > 0;) {
        if (floating_[i] == window) DiscardFloatingWindow(i);
    }
}

void PanelSystem::AddFloatingWindow() {
    String name;
    // The first number not borne by a floating window; the constructor raises when that name is
    // already registered by another window.
    for (int n = 0;; ++n) {
        name = String(n);
        bool taken = false;
        for (const PanelSystemWindow* window : floating_) taken = taken || FromQString(window->objectName()) == name;
        if (!taken) break;
    }
    auto* window = new PanelSystemWindow(WidgetArguments{nullptr, name}, this);
    floating_.push_back(window);
    window->resize(FLOATING_WINDOW_SIZE, FLOATING_WINDOW_SIZE);
    window->show();
}

std::unique_ptr<Resources> PanelSystem::WriteLayout() const {
    auto layout = std::make_unique<Resources>();
    for (const auto& [name, window] : registry_) {
        std::unique_ptr<Resources> node = window->Write();
        WriteWidgetGeometry(*window, *node, "window");
        layout->AddResources(name, node.release());
    }
    return layout;
}

void PanelSystem::ReadLayout(const Resources& layout) {
    while (!floating_.empty()) DiscardFloatingWindow(floating_.size() - 1);
    for (const Resource* entry : layout.Entries()) {
        if (entry->Kind() != MIME_RESOURCES) continue;
        const Resources& node = *entry->GetResources();
        const auto registered = registry_.find(entry->key);
        if (registered != registry_.end()) {
            registered->second->Read(node);
            continue;
        }
        auto* window = new PanelSystemWindow(WidgetArguments{nullptr, entry->key}, this);
        floating_.push_back(window);
        // The geometry is applied before the window is shown, so it opens at its stored place and
        // size.
        ReadWidgetGeometry(*window, node, "window");
        window->show();
        window->Read(node);
    }
}

void PanelSystem::StoreLayout(Resources& target, const std::string& key) const {
    // SetResources replaces what the key held before.
    target.SetResources(key, WriteLayout().release());
}

void PanelSystem::RestoreLayout(const Resources& source, const std::string& key) {
    Resource* entry = nullptr;
    // With no stored layout the current one stays as it is.
    if (!source.Find(key, entry)) return;
    ReadLayout(*entry->GetResources());
}

PanelSystemWindow::PanelSystemWindow(const WidgetArguments& arguments, PanelSystem* system)
    : PanelSplitter(arguments, system) {
    // Registered before the first frame is made, so the name is taken even while the panel is
    // being created.
    system->RegisterWindow(this, arguments.name);
    try {
        // Always named "0", the first name UniqueChildName would choose in an empty splitter.
        auto* frame = new PanelFrame(WidgetArguments{this, "0"}, system);
        frame->SetPanel(system->CreatePanel(WidgetArguments{frame, String()}, std::string()));
        frame->show();
    } catch (...) {
        // The destructor does not run for a window that was never made.
        system->UnregisterWindow(this, arguments.name);
        throw;
    }
}

PanelSystemWindow::~PanelSystemWindow() {
    // A window that already left (a floating window closed or replaced) is
    // no longer registered, and its system may be gone.
    if (PanelSystem* system = SystemOrNull()) system->ForgetWindow(this);
}

void PanelSystemWindow::ShowPanel(const std::string& name) {
    const std::vector<QWidget*> widgets = Children();
    // Acts only on a window that holds a single frame; split windows are left as they are.
    if (widgets.size() != 1) return;
    if (auto* frame = qobject_cast<PanelFrame*>(widgets.front())) frame->ShowPanel(name);
}

void PanelSystemWindow::ResetToPanel(const std::string& name) {
    // Hidden while empty, so the window never shows without a frame.
    hide();
    DiscardChildren();
    auto* frame = new PanelFrame(WidgetArguments{this, "0"}, System());
    frame->SetPanel(System()->CreatePanel(WidgetArguments{frame, String()}, name));
    frame->show();
    show();
}

void PanelSystemWindow::closeEvent(QCloseEvent* event) {
    // RemoveWindow acts only on windows in the floating list; any other registered window just
    // closes and stays registered.
    if (PanelSystem* system = SystemOrNull()) system->RemoveWindow(this);
    event->accept();
}

}  // namespace Nelo::Facet
