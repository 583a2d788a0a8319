/*
 * Maps a view class and slot number to a file in the home directory, and moves cameras in and out
 * of resource trees; saving goes through SaveBeside with private permissions.
 */
#include "facet/camera/camera_file.h"

#include "core/file_system.h"
#include "core/system.h"
#include "facet/app/user_files.h"

namespace Nelo::Facet {

String CameraFilePath(const String& class_name, int n) {
    return HomeDirectory() + "/." + class_name + "_view_" + String(n);
}

void SaveCameraFile(const Camera& camera, const String& path) {
    Resources tree;
    camera.GetResources(tree);
    SaveBeside(tree, path, SavedMode::PRIVATE);
}

bool LoadCameraFile(const String& path, Camera& camera) {
    // A missing file returns false instead of raising, because LoadRegularFile is asked for a
    // non-optional file.
    if (!Exists(path)) return false;
    // Into a copy: a model with too few numbers fails half-way through.
    Camera loaded = camera;
    Resources tree;
    LoadRegularFile(tree, path, false);
    loaded.SetResources(tree);
    loaded.width = camera.width;
    loaded.height = camera.height;
    camera = loaded;
    return true;
}

void SetCameraKeepingSize(Camera& camera, const Resources& keys) {
    Camera changed = camera;
    changed.SetResources(keys);
    changed.width = camera.width;
    changed.height = camera.height;
    camera = changed;
}

}  // namespace Nelo::Facet
