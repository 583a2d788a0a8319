/*
 * Builds a document window's menus from a table of actions and a menu text, installs the central
 * panel window and keeps the window geometry and panel layout in resources. Open either loads the
 * document or only takes its location, then restores the stored layout or shows the first panel
 * type. Save and SaveAs write geometry and layout into the document. The workspace slots write and
 * read them in a file per window class. Every document slot goes through RequiredDocument, so a
 * window with no document set raises at the first dereference.
 */
#include "facet/document/document_window.h"

#include <QtGui/QKeySequence>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "base/resources.h"
#include "core/errors.h"
#include "facet/app/application.h"
#include "facet/app/widget_state.h"
#include "facet/data/data_dialogue.h"
#include "facet/document/document.h"
#include "facet/document/workspace_file.h"
#include "facet/forms/edit_line.h"

namespace Nelo::Facet {

namespace {

// Menus are separated by commas and each title by a colon from its action names. A "-" becomes a
// separator, as the menu bar gets File: Save, separator, Quit.
const char* const MENU_TEXT =
    "File:save - quit,Workspace:workspace_1 workspace_2 workspace_3 workspace_4 - save_workspace_1 "
    "save_workspace_2 save_workspace_3 save_workspace_4";
// Padding paragraph placed around the help text on the help page.
const char* const EMPTY_PARAGRAPH = "<p>&nbsp;</p>";
const char* const HELP_PAGE = "help:///main";

struct ActionEntry {
    const char* name;
    const char* text;
    QKeyCombination accelerator;  // none for the saving of workspaces
    const char* slot;
};
// A default key combination marks an entry that gets no shortcut at all.
constexpr QKeyCombination NONE{};
const ActionEntry ACTIONS[] = {
    {"save", "Save", Qt::ALT | Qt::Key_S, SLOT(Save())},
    {"quit", "Quit", Qt::ALT | Qt::Key_Q, SLOT(Quit())},
    {"workspace_1", "Workspace 1", Qt::ALT | Qt::Key_F1, SLOT(Workspace1())},
    {"workspace_2", "Workspace 2", Qt::ALT | Qt::Key_F2, SLOT(Workspace2())},
    {"workspace_3", "Workspace 3", Qt::ALT | Qt::Key_F3, SLOT(Workspace3())},
    {"workspace_4", "Workspace 4", Qt::ALT | Qt::Key_F4, SLOT(Workspace4())},
    {"save_workspace_1", "Save Workspace 1", NONE, SLOT(SaveWorkspace1())},
    {"save_workspace_2", "Save Workspace 2", NONE, SLOT(SaveWorkspace2())},
    {"save_workspace_3", "Save Workspace 3", NONE, SLOT(SaveWorkspace3())},
    {"save_workspace_4", "Save Workspace 4", NONE, SLOT(SaveWorkspace4())},
};

const char* const PANELS = "panels";
const char* const WINDOW = "window";

}  // namespace

DocumentWindow::DocumentWindow() : QMainWindow(nullptr), action_list_(this), panel_system_(this) {
    for (const ActionEntry& entry : ACTIONS) {
        // Entries marked NONE go through the overload without a key sequence, so the
        // save-workspace actions have an empty shortcut.
        if (entry.accelerator == NONE)
            action_list_.AddAction(entry.name, entry.text, String(), this, entry.slot, -1, String());
        else
            action_list_.AddAction(entry.name, entry.text, String(), QKeySequence(entry.accelerator), this,
                                   entry.slot, -1, String());
    }
    // Runs after every action is added, since the menu text refers to them by name.
    action_list_.FillMenuBar(menuBar(), MENU_TEXT, false);

    // The central window is named "main" and registered with the panel system; Open and the
    // workspace code lay out panels in it.
    central_window_.Set(new PanelSystemWindow(WidgetArguments{this, "main"}, &panel_system_), true);
    setCentralWidget(central_window_.Raw());
    central_window_->show();

    // The Help menu is built by hand rather than from the action table: About, a separator, Help.
    // A menu-bar separator is placed before it.
    auto* help = new QMenu(this);
    help->addAction(QStringLiteral("About"), this, &DocumentWindow::About);
    help->addSeparator();
    help->addAction(QStringLiteral("Help"), this, &DocumentWindow::Help);
    menuBar()->addSeparator();
    help->setTitle(QStringLiteral("Help"));
    menuBar()->addMenu(help);
}

DocumentWindow::~DocumentWindow() {
    // The central window goes before the panel system it is registered with.
    central_window_.Set(nullptr, false);
}

// Passed false: the document is not owned, and the caller keeps it alive.
void DocumentWindow::SetDocument(Document* document) { document_.Set(document, false); }

// No check: with no document set, this raises "Tried to dereference NULL pointer", as the window
// test expects.
Document& DocumentWindow::RequiredDocument() const { return *document_; }

// Keyed by the runtime class name, so each derived window class gets its own workspaces file.
WorkspaceFile DocumentWindow::Workspaces() const { return WorkspaceFile(metaObject()->className()); }

bool DocumentWindow::Open(const Location& location, bool) {
    const File file(location);
    Document& document = RequiredDocument();
    // A missing file is not read: the document only takes the location, and the window keeps its
    // geometry.
    if (file.Exists()) {
        document.Load(location);
        ReadWidgetGeometry(*this, document.GetResources(), WINDOW);
    } else {
        document.SetLocation(location);
    }
    Resource* entry = nullptr;
    // Exists is tested again so that a "panels" entry left in the resources is only used when this
    // file was actually loaded.
    if (file.Exists() && document.GetResources().Find(PANELS, entry)) {
        panel_system_.RestoreLayout(document.GetResources(), PANELS);
        return true;
    }
    // Falls back to the first known panel type, or leaves the central window empty when there is
    // none, and reports that no layout was restored.
    const std::unique_ptr<Strings> names = panel_system_.PanelNames();
    if (names->Number() > 0) central_window_->ShowPanel(ItemOrEmpty(*names, 0));
    return false;
}

void DocumentWindow::StoreState(bool layout_first) {
    Resources& resources = RequiredDocument().GetResources();
    if (layout_first) panel_system_.StoreLayout(resources, PANELS);
    WriteWidgetGeometry(*this, resources, WINDOW);
    if (!layout_first) panel_system_.StoreLayout(resources, PANELS);
}

void DocumentWindow::Save() {
    // Commits the field first so that an edit in progress is part of what gets saved.
    CommitFocusedField();
    Document& document = RequiredDocument();
    StoreState(false);
    document.Save();
}

void DocumentWindow::Quit() {
    CommitFocusedField();
    QCoreApplication::quit();
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    CommitFocusedField();
    QMainWindow::closeEvent(event);
}

void DocumentWindow::SaveAs() {
    Document& document = RequiredDocument();
    // The dialogue starts in the current location's parent. A document without a location fails
    // here on the data-system assertion before any dialogue opens.
    const Location directory = document.GetLocation().Parent();
    Location chosen;
    // A cancelled dialogue returns before anything is stored, so the resources and location stay
    // untouched.
    if (!Data::Dialogue::SaveAs(directory, chosen)) return;
    // The layout goes into the resources before SaveAs, so the chosen file receives the current
    // panels and geometry.
    StoreState(true);
    document.SaveAs(chosen);
}

void DocumentWindow::Load() {
    Document& document = RequiredDocument();
    const Location directory = document.GetLocation().Parent();
    Location chosen;
    // Only the document is read; the geometry and the panel layout are not re-applied, unlike in
    // Open.
    if (!Data::Dialogue::Load(directory, chosen)) return;
    document.Load(chosen);
}

void DocumentWindow::SaveWorkspace(int n) {
    // A fresh tree holds the layout under "panels" and the geometry under "window". It then goes
    // to slot n of this class's workspaces file; the document is not touched.
    auto workspace = std::make_unique<Resources>();
    workspace->SetResources(PANELS, panel_system_.WriteLayout().release());
    WriteWidgetGeometry(*this, *workspace, WINDOW);
    Workspaces().Store(n, workspace.release());
}

void DocumentWindow::Workspace(int n) {
    // A null result (no file, or a slot never saved) leaves the panels as they are. Only the
    // layout is read back, not the geometry.
    const std::unique_ptr<Resources> panels = Workspaces().Panels(n);
    if (panels) panel_system_.ReadLayout(*panels);
}

void DocumentWindow::Workspace1() { Workspace(1); }
void DocumentWindow::Workspace2() { Workspace(2); }
void DocumentWindow::Workspace3() { Workspace(3); }
void DocumentWindow::Workspace4() { Workspace(4); }
void DocumentWindow::SaveWorkspace1() { SaveWorkspace(1); }
void DocumentWindow::SaveWorkspace2() { SaveWorkspace(2); }
void DocumentWindow::SaveWorkspace3() { SaveWorkspace(3); }
void DocumentWindow::SaveWorkspace4() { SaveWorkspace(4); }

void DocumentWindow::Help() {
    // One empty paragraph, the "main" help text, then five more empty paragraphs.
    const String page = EMPTY_PARAGRAPH + HelpText("main") + Repeat(EMPTY_PARAGRAPH, 5);
    // The page is stored before the application is asked to show it, so it exists even when
    // ShowHelp raises.
    text_source_.SetText(HELP_PAGE, page);
    Application::Instance()->ShowHelp(HELP_PAGE);
}

void DocumentWindow::About() {}

}  // namespace Nelo::Facet
