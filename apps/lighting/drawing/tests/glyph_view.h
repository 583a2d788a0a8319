#pragma once
// A square pbuffer view for drawing glyphs and lights: the GL fixture's
// display kept for the whole test program (the standard shapes are display
// lists compiled into the context of their first use), lighting on with no
// light but an ambient of 1, so every surface shows its material's ambient
// colour, and helpers that read the GL state back.

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/matrix.h"
#include "gl/tests/support/gl_fixture.h"

// After GoogleTest, which has names that Xlib's macros would replace.
#include <GL/gl.h>

namespace Nelo::Kestrel::testing {

using Rgb = std::array<int, 3>;

inline constexpr int VIEW_SIZE = 200;
inline constexpr Rgb BLACK = {0, 0, 0};
// The glyphs' red markers as bytes: ambient (0.7, 0.1, 0.1).
inline constexpr Rgb MARKER_RED = {179, 26, 26};

inline Matrix GlMatrix(GLenum which) {
    Matrix m;
    glGetFloatv(which, m.getValue());
    return m;
}

inline int ModelviewDepth() {
    int depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}

inline bool SameColour(const Rgb& a, const Rgb& b, int tolerance = 3) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

inline std::string Describe(const Rgb& c) {
    return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
}

class GlyphView : public Nelo::testing::GlFixture {
protected:
    static void TearDownTestSuite() {
        Nelo::testing::ReleaseCurrentContext();
        view_.reset();
        shared_buffer_.reset();
        shared_display_.reset();
        GlDisplay::SetCurrent(nullptr);
    }

    void SetUp() override {
        if (!shared_display_) {
            GlFixture::SetUp();
            view_ = ApplicationPbuffer(VIEW_SIZE, VIEW_SIZE);
            shared_display_ = std::move(display_);
            shared_buffer_ = std::move(buffer_);
        }
        view_->MakeCurrent();
        glViewport(0, 0, VIEW_SIZE, VIEW_SIZE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        const float ambient[4] = {1, 1, 1, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    void TearDown() override { Nelo::testing::ReleaseCurrentContext(); }

    static Rgb Pixel(int x, int y) {
        unsigned char rgb[3] = {0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }

    static std::unique_ptr<GlDisplay> shared_display_;
    static std::unique_ptr<GlPbuffer> shared_buffer_;
    static std::unique_ptr<GlPbuffer> view_;
};

inline std::unique_ptr<GlDisplay> GlyphView::shared_display_;
inline std::unique_ptr<GlPbuffer> GlyphView::shared_buffer_;
inline std::unique_ptr<GlPbuffer> GlyphView::view_;

}  // namespace Nelo::Kestrel::testing
