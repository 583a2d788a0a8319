#pragma once
// Per-user camera files of the camera windows: one resource file of camera
// keys per view class and slot number, in the home directory.

#include "base/resources.h"
#include "core/string.h"
#include "gl/camera.h"

namespace Nelo::Facet {

// HOME + "/." + the view's class name + "_view_" + n.
String CameraFilePath(const String& class_name, int n);

// Writes the camera's keys in the native text form to a new private file
// beside path, renamed into place (a link there is replaced); numbers never
// carry the locale's decimal comma.
void SaveCameraFile(const Camera& camera, const String& path);

// Reads the file into the camera when it exists, keeping the camera's width
// and height (a view's size is its widget's). A file that cannot be read
// raises the reader's error, and anything but a regular file "<path> is not a
// regular file", leaving the camera as it was. False when there is no file.
bool LoadCameraFile(const String& path, Camera& camera);

// The keys of the tree into the camera (absent keys keep their values), with
// the camera's width and height kept. A bad tree leaves the camera as it was.
void SetCameraKeepingSize(Camera& camera, const Resources& keys);

}  // namespace Nelo::Facet
