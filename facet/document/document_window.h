#pragma once
// The main window of a Facet program: one document shown through panels.
// It builds the File, Workspace and Help menus, holds the panel system and
// its central panel window "main", opens the document and lays out the
// panels it saved, saves the window geometry and the panel layout into the
// document, and keeps four workspaces per window class (see WorkspaceFile).
// A derived window sets the document, supplies the panel types as the
// window's panel creator and answers the help topic "main". A save, a quit
// and a closing window first commit the field being edited
// (CommitFocusedField).

#include <QtWidgets/QMainWindow>

#include "core/owned.h"
#include "facet/data/data_system.h"
#include "facet/help/help_base.h"
#include "facet/help/mime_source_factory.h"
#include "facet/panels/panel_system.h"
#include "facet/window/action_list.h"

namespace Nelo::Facet {

class Document;
class WorkspaceFile;

class DocumentWindow : public QMainWindow, public PanelCreator, public HelpBase {
    Q_OBJECT

public:
    DocumentWindow();
    ~DocumentWindow() override;

    // Not owned: the caller keeps the document alive as long as the window.
    void SetDocument(Document* document);
    Document* GetDocument() const { return document_.Raw(); }

    // Loads the document when its file exists (else the document only takes
    // the location) and lays out the panels; true when the document's
    // "panels" layout was restored. The full-screen flag is not used here.
    bool Open(const Location& location, bool full_screen);

    PanelSystem& Panels() { return panel_system_; }
    PanelSystemWindow* CentralWindow() const { return central_window_.Raw(); }
    ActionList& Actions() { return action_list_; }
    // The file of this window's class.
    WorkspaceFile Workspaces() const;

public slots:
    // Commits the field being edited, then saves.
    void Save();
    // Commits the field being edited, then quits the application.
    void Quit();
    void SaveAs();
    void Load();
    void Workspace(int n);
    void SaveWorkspace(int n);
    void Workspace1();
    void Workspace2();
    void Workspace3();
    void Workspace4();
    void SaveWorkspace1();
    void SaveWorkspace2();
    void SaveWorkspace3();
    void SaveWorkspace4();
    // Shows the page of the help topic "main".
    virtual void Help();
    // Nothing here; a derived window shows its About box.
    virtual void About();

signals:
    void LayoutChanged();

protected:
    // Commits the field being edited, then closes as a main window does.
    void closeEvent(QCloseEvent* event) override;

private:
    Document& RequiredDocument() const;
    // "window" and "panels" into the document's resources (Save writes the
    // geometry first, Save As the layout).
    void StoreState(bool layout_first);

    OwnedPointer<PanelSystemWindow> central_window_;
    ActionList action_list_;
    PanelSystem panel_system_;
    OwnedPointer<Document> document_{nullptr, true};
    TextMimeSource text_source_;
};

}  // namespace Nelo::Facet
