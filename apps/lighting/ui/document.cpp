#include "apps/lighting/ui/document.h"

#include "apps/lighting/scene/object.h"
#include "apps/lighting/import/rib_processor.h"
#include "core/errors.h"
#include "facet/app/user_files.h"

namespace Nelo::Kestrel {

namespace {

// The tree goes to a new file beside path, which takes the mode of the file
// it replaces and is renamed into place once complete: a failed save leaves
// the earlier file whole, and a link at path is replaced, not followed.
void SaveResourceFile(const Resources& tree, const String& path) {
    try {
        Facet::SaveBeside(tree, path, Facet::SavedMode::KEPT);
    } catch (Exception& failure) {
        // The messages name the new file; the user knows the one it replaces.
        failure.AddMessage("Could not save resource file: " + path);
        throw;
    }
}

}  // namespace

Document::Document() = default;

Document::~Document() = default;

String ScenePath(const Location& location) {
    // Only the local file system is registered: its URLs are "file://" + path.
    const String url = location.Url();
    return url.size() > 7 ? url.substr(7) : String();
}

String ResourcePath(const String& scene_path) { return scene_path + ".res"; }

void Document::ClearSelection() {
    manipulators_.Clear();
    selection_.clear();
    emit SelectionChanged();
}

void Document::AddToSelection(Object* object) {
    selection_.push_back(object);
    object->CreateManipulators(manipulators_);
    emit SelectionChanged();
}

void Document::Clear() {}

void Document::LoadFrom(const Location& location) {
    const String path = ScenePath(location);
    Facet::RefuseIrregularFile(path);
    ImportRib(scene_, path);
    Resources saved;
    Facet::LoadRegularFile(saved, ResourcePath(path), true);
    // A "_ui" that holds text fails before any object has changed.
    const Resources* layout = nullptr;
    Resource* entry = nullptr;
    if (saved.Find("_ui", entry)) layout = entry->GetResources();
    scene_.SetResources(saved);
    GetResources() = layout ? *layout : Resources(DEFAULT_LAYOUT, true);
}

void Document::SaveTo(const Location& location) {
    const String path = ScenePath(location);
    Resources tree;
    scene_.GetResources(tree);
    tree.SetResources("_ui", new Resources(GetResources()));
    SaveResourceFile(tree, ResourcePath(path));
}

void Document::ToggleManipulator() {
    manipulators_.ToggleMode();
    emit ContentsChanged();
}

void Document::EmitSelectionChanged() { emit SelectionChanged(); }

void Document::EmitContentsChanged() { emit ContentsChanged(); }

// One line, its tokens apart by tabs.
const char* const Document::DEFAULT_LAYOUT =
    "panels\t=\t{\tmain\t=\t{\ttype\t=\t\"splitter\"\tstyle\t=\t\"horizontal\"\tsizes\t=\t\"923 422\"\tchildren\t=\t{\t0\t=\t{\ttype\t=\t\"panel\"\tname\t=\t\"view\"\tresources\t=\t{\tcamera\t=\t{\taspect_ratio\t=\t1\tfield_of_view\t=\t30\tfit_horizontal\t=\t\"true\"\twidth\t=\t923\theight\t=\t807\tnear\t=\t0.100000001\tfar\t=\t100\tlx\t=\t0\tly\t=\t0\thx\t=\t1\thy\t=\t1\t}\t}\t}\t2\t=\t{\ttype\t=\t\"splitter\"\tstyle\t=\t\"vertical\"\tsizes\t=\t\"414 414\"\tchildren\t=\t{\t0\t=\t{\ttype\t=\t\"panel\"\tname\t=\t\"objects\"\tresources\t=\t{\t}\t}\t1\t=\t{\ttype\t=\t\"panel\"\tname\t=\t\"attributes\"\tresources\t=\t{\t}\t}\t}\t}\t}\twindow\t=\t{\tx\t=\t0\ty\t=\t32\twidth\t=\t1355\theight\t=\t838\t}\t}\t}\twindow\t=\t{\txx\t=\t100\txy\t=\t100\twidth\t=\t1024\theight\t=\t768\t}";

}  // namespace Nelo::Kestrel
