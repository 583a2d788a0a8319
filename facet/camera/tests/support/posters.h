#pragma once
// Both posters of a camera window: its own ("SaveImage") and the GL window's
// ("SnapShot"), each written as "image.tif" into a folder of its own.

#include <string>

#include <gtest/gtest.h>

#include <QtCore/QMetaObject>

#include "core/tests/scratch_directory.h"
#include "facet/camera/camera_window.h"

namespace Nelo::testing {

inline void WriteBothPosters(Facet::GlCameraWindow& window, const std::string& legacy, const std::string& snapshot) {
    {
        CurrentDirectoryChange into(legacy);
        ASSERT_TRUE(into.Changed());
        window.SaveImage();
    }
    {
        CurrentDirectoryChange into(snapshot);
        ASSERT_TRUE(into.Changed());
        ASSERT_TRUE(QMetaObject::invokeMethod(&window, "SnapShot"));
    }
}

}  // namespace Nelo::testing
