#pragma once
// GL windows on the test display: shown and painted, and their pictures kept.

#include <memory>

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include "core/string.h"
#include "facet/glview/gl_window.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo::testing {

// A new top-level window of the class, shown at (x, y) with the size, once
// its GL buffer has that size.
template <typename Window>
std::unique_ptr<Window> ShownGlWindow(int width, int height, const String& name, int x = 60, int y = 60) {
    auto window = std::make_unique<Window>(Facet::WidgetArguments{nullptr, name});
    window->resize(width, height);
    EXPECT_TRUE(ShowAt(*window, x, y));
    EXPECT_TRUE(WaitUntil([&] {
        return window->context() != nullptr && window->GlBuffer::Size() == Vector2<int>(width, height);
    }));
    return window;
}

// Writes the picture as <name>.png into the build tree's facet_screenshots folder.
void SavePicture(const QImage& picture, const String& name);

}  // namespace Nelo::testing
