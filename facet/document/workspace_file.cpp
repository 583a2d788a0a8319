#include "facet/document/workspace_file.h"

#include "core/errors.h"
#include "core/file_system.h"
#include "core/system.h"

namespace Nelo::Facet {

WorkspaceFile::WorkspaceFile(const String& class_name) : path_(HomeDirectory() + "/.workspaces_" + class_name) {}

String WorkspaceFile::WorkspaceKey(int n) { return Format("workspace_%d", n); }

Resources WorkspaceFile::Read() const {
    Resources tree;
    tree.Load(path_, true);
    return tree;
}

void WorkspaceFile::Write(const Resources& tree) const {
    // An absolute prefix puts the new file (made exclusively, mode 0600) in
    // the same folder, so that the rename cannot cross file systems.
    const String temporary = TemporaryFilename(path_);
    try {
        tree.Save(temporary);
        Rename(temporary, path_);
    } catch (...) {
        Remove(temporary);
        throw;
    }
}

void WorkspaceFile::Store(int n, Resources* workspace) const {
    std::unique_ptr<Resources> owned(workspace);
    Resources tree = Read();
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
