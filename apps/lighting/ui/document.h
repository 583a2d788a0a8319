#pragma once
// The document of one RIB scene: the scene objects read from the RIB file,
// their values and the window's layout kept beside it in the resource file
// (the RIB path with ".res" appended), the selection and the manipulators of
// the selected objects. Its two signals drive every repaint of the
// application: SelectionChanged when the selection changes, ContentsChanged
// when a value or the manipulator mode does.

#include <vector>

#include "apps/lighting/drawing/manipulator_system.h"
#include "apps/lighting/scene/scene.h"
#include "base/resources.h"
#include "facet/document/document.h"

namespace Nelo::Kestrel {

class Object;

class Document : public Facet::Document {
    Q_OBJECT

public:
    Document();
    ~Document() override;

    Scene& GetScene() { return scene_; }
    const Scene& GetScene() const { return scene_; }
    // In the order of selection; an object may be listed more than once. The
    // first entry is the one the attributes panel shows. The scene owns them.
    const std::vector<Object*>& Selection() const { return selection_; }
    ManipulatorSystem& Manipulators() { return manipulators_; }

    // Drops every manipulator and empties the selection.
    void ClearSelection();
    // Appends the object (already selected or not) and lets it make its
    // manipulators.
    void AddToSelection(Object* object);
    // The selection's manipulators made anew, where its values now place
    // them; nothing while one is being dragged.
    void ReplaceManipulators();

    // The scene is left as it is: a document is loaded once, when its window opens.
    void Clear() override;
    // Reads the RIB file into the scene, merges the values of the resource
    // file beside it (a missing one is no error) and takes the window's
    // layout from its "_ui" entry, or the built-in layout without one. A
    // resource file with a NUL byte is refused with "Not a resource file: "
    // and its path. One that names no object and no layout is warned about
    // and moved aside (".bad", or the first free ".bad.1", ".bad.2", ...)
    // by the first save; in any other, the entries of objects the scene does
    // not name are warned about once and kept. A value that could not be
    // typed into its parameter's control is warned about and left out; a
    // finite number is kept as saved, whatever the control's bounds.
    void LoadFrom(const Location& location) override;
    // Writes the resource file: every object's values, the kept entries and,
    // under "_ui", the document's resources. The RIB file is never written.
    void SaveTo(const Location& location) override;

    // The layout a scene without one of its own opens with, as resource text.
    static const char* const DEFAULT_LAYOUT;

signals:
    void SelectionChanged();
    void ContentsChanged();

public slots:
    // The manipulator mode key.
    void ToggleManipulator();
    void EmitSelectionChanged();
    void EmitContentsChanged();

private:
    void RestoreValues(Resources& saved, const String& file);

    Scene scene_;
    // Where the resource file goes before the next save; empty: it stays.
    String aside_;
    // The resource file's entries of objects the scene does not name, as read.
    Resources kept_;
    ManipulatorSystem manipulators_;
    std::vector<Object*> selection_;
};

// The local path of a "file://" location: its URL without the scheme.
String ScenePath(const Location& location);
// The resource file of a RIB scene.
String ResourcePath(const String& scene_path);

}  // namespace Nelo::Kestrel
