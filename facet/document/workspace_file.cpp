#include "facet/document/workspace_file.h"

#include "core/errors.h"
#include "core/file_stream.h"
#include "core/file_system.h"
#include "core/system.h"
#include "facet/app/user_files.h"

namespace Nelo::Facet {

WorkspaceFile::WorkspaceFile(const String& class_name) : path_(HomeDirectory() + "/.workspaces_" + class_name) {}

String WorkspaceFile::WorkspaceKey(int n) { return Format("workspace_%d", n); }

Resources WorkspaceFile::Read() const {
    Resources tree;
    LoadRegularFile(tree, path_, true);
    return tree;
}

void WorkspaceFile::Write(const Resources& tree) const { SaveBeside(tree, path_, SavedMode::PRIVATE); }

void WorkspaceFile::Store(int n, Resources* workspace) const {
    std::unique_ptr<Resources> owned(workspace);
    Resources tree;
    try {
        tree = Read();
    } catch (const IrregularFileException&) {
        // Something other than a file in its place is refused, not moved.
        throw;
    } catch (const Exception& e) {
        // One damaged file must not keep every workspace from being stored:
        // it goes aside, for the user to look at, and a new file starts.
        const String aside = path_ + ".bad";
        Rename(path_, aside);
        Warning("Could not read %s (%s): moved it to %s and started a new workspaces file", path_.c_str(),
                e.Message().c_str(), aside.c_str());
        tree = Resources();
    }
    tree.SetResources(WorkspaceKey(n), owned.release());
    Write(tree);
}

std::unique_ptr<Resources> WorkspaceFile::Panels(int n) const {
    const Resources tree = Read();
    Resource* entry = nullptr;
    if (!tree.Find(WorkspaceKey(n), entry)) return nullptr;
    const String key = WorkspaceKey(n) + "->panels";
    if (!tree.Find(key, entry)) Error("Key not found (%s)", key.c_str());
    return std::make_unique<Resources>(*entry->GetResources());
}

}  // namespace Nelo::Facet
