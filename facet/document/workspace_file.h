#pragma once
// The workspaces of a document window class: up to four named panel
// arrangements, "workspace_1" to "workspace_4", each with the layout of the
// panel windows ("panels") and the window's geometry ("window"), shared by
// every document that windows of the class open.
//
// The file is the user's own, "~/.workspaces_" + the class name: nobody else
// can plant layouts in it or a link that a save would follow. It is written
// to a new private file (mode 0600) beside it and renamed into place, so
// that a reader never sees half a file.

#include <memory>

#include "base/resources.h"
#include "core/string.h"

namespace Nelo::Facet {

class WorkspaceFile {
public:
    explicit WorkspaceFile(const String& class_name);

    // The home directory, "/.workspaces_" and the class name.
    const String& Path() const { return path_; }

    // The file's tree; an empty tree when there is no file. Anything but a
    // regular file raises "<path> is not a regular file".
    Resources Read() const;
    // Replaces the file with the tree in the native text form.
    void Write(const Resources& tree) const;

    // Reads the file, sets "workspace_" + n to the workspace (taking it) and
    // writes the file back; other workspaces stay. A file that cannot be read
    // is renamed to Path() + ".bad", with a warning naming both, and a new
    // file holds the workspace alone; anything but a regular file is refused.
    void Store(int n, Resources* workspace) const;
    // A copy of the panel layout of workspace n; null when the file holds no
    // workspace n. A workspace without "panels" raises
    // "Key not found (workspace_<n>->panels)".
    std::unique_ptr<Resources> Panels(int n) const;

    static String WorkspaceKey(int n);

private:
    String path_;
};

}  // namespace Nelo::Facet
