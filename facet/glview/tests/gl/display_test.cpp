// The program's GL display: Qt's X connection and share context, one per
// process, owned by the application; and an off-screen buffer made on it
// seeing a texture that a Qt GL widget made.

#include <array>
#include <memory>

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QOpenGLContext>
#include <QtOpenGLWidgets/QOpenGLWidget>

#include "base/application.h"
#include "facet/glview/display.h"
#include "facet/qt/tests/support/qt_testing.h"
#include "gl/gl_buffer.h"

// X and GLX after Qt's headers: their macros break Qt's.
#include <GL/gl.h>
#include <GL/glx.h>

namespace Nelo {
namespace {

TEST(FacetDisplay, OneDisplayOnQtsConnectionAndShareContext) {
    Facet::Display* display = Facet::Display::Shared();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(Facet::Display::Shared(), display);
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    EXPECT_EQ(display->XDisplay(), x11->display());
    QOpenGLContext* share = QOpenGLContext::globalShareContext();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(display->ShareContext(), share);
    EXPECT_EQ(display->SharedContext(), share->nativeInterface<QNativeInterface::QGLXContext>()->nativeContext());
    // Qt's, never closed or destroyed by the display; the application deletes it.
    EXPECT_TRUE(display->IsExternal());
    EXPECT_EQ(display->Parent(), Application::Global());
}

TEST(FacetDisplay, TheShareContextIsCurrentOnRequest) {
    Facet::Display* display = Facet::Display::Shared();
    GlDisplay::SetCurrent(nullptr);
    display->MakeShareContextCurrent();
    EXPECT_EQ(GlDisplay::Current(RETURN_NULL), display);
    EXPECT_EQ(glXGetCurrentContext(), display->SharedContext());
    EXPECT_EQ(QOpenGLContext::currentContext(), display->ShareContext());
}

// A widget that makes a 2 x 2 texture of four colours in its own context.
class TextureWidget : public QOpenGLWidget {
public:
    static constexpr std::array<unsigned char, 16> PIXELS = {255, 0, 0, 255, 0, 255, 0, 255,
                                                             0, 0, 255, 255, 255, 255, 0, 255};
    GLuint texture = 0;

protected:
    void initializeGL() override {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, PIXELS.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        glFinish();
    }
};

TEST(FacetDisplay, APbufferOnTheDisplaySeesATextureOfAGlWidget) {
    auto widget = std::make_unique<TextureWidget>();
    widget->resize(32, 32);
    ASSERT_TRUE(testing::ShowAt(*widget, 40, 40));
    ASSERT_TRUE(testing::WaitUntil([&] { return widget->texture != 0; }));

    // As the lighting application's off-screen pass asks for it: no alpha bits.
    GlPbuffer pbuffer(Facet::Display::Shared(), Vector2<int>(8, 8), true, false, 8, 24, 0, false);
    pbuffer.MakeCurrent();
    EXPECT_EQ(glXGetCurrentContext(), pbuffer.Context());
    EXPECT_TRUE(glIsTexture(widget->texture));
    std::array<unsigned char, 16> read{};
    glBindTexture(GL_TEXTURE_2D, widget->texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(read, TextureWidget::PIXELS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glXMakeContextCurrent(glXGetCurrentDisplay(), None, None, nullptr);

    widget->makeCurrent();
    glDeleteTextures(1, &widget->texture);
    widget->doneCurrent();
}

}  // namespace
}  // namespace Nelo
