// A GL window as the shell's are: a buffer whose owner fills in the drawable.
// These tests look at the screen, so they hold the X input lock.

#include <gtest/gtest.h>

#include "gl/gl_buffer.h"
#include "gl/gl_checks.h"
#include "gl/gl_display.h"
#include "gl/tests/support/gl_fixture.h"
#include "gl/tests/support/gl_journal.h"

// After GoogleTest, which has names that Xlib's macros would replace.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Nelo {
namespace {

const int WINDOW_ATTRIBUTES[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                 GLX_DOUBLEBUFFER,  True,           GLX_RED_SIZE,    8,
                                 GLX_GREEN_SIZE,    8,              GLX_BLUE_SIZE,   8,
                                 None};

class GlWindow : public GlBuffer {
public:
    GlWindow(GlDisplay* display, int x, int y, int width, int height)
        : GlBuffer(display, Vector2<int>(width, height), WINDOW_ATTRIBUTES), x_display_(display->XDisplay()) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(x_display_, configuration_);
        const Window root = RootWindow(x_display_, visual->screen);
        XSetWindowAttributes attributes = {};
        colormap_ = XCreateColormap(x_display_, root, visual->visual, AllocNone);
        attributes.colormap = colormap_;
        attributes.background_pixel = 0;
        attributes.border_pixel = 0;
        attributes.override_redirect = True;  // there is no window manager
        window_ = XCreateWindow(x_display_, root, x, y, width, height, 0, visual->depth, InputOutput, visual->visual,
                                CWColormap | CWBackPixel | CWBorderPixel | CWOverrideRedirect, &attributes);
        XFree(visual);
        XMapRaised(x_display_, window_);
        drawable_ = glXCreateWindow(x_display_, configuration_, window_, nullptr);
        display->Sync();
    }
    ~GlWindow() {
        glXDestroyWindow(x_display_, drawable_);
        XDestroyWindow(x_display_, window_);
        XFreeColormap(x_display_, colormap_);
    }

    // The window's pixel on the screen, (0, 0) lower left as in GL.
    unsigned long ScreenPixel(int x, int y) const {
        XImage* image = XGetImage(x_display_, window_, x, height_ - 1 - y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    }

private:
    Display* x_display_;
    Window window_ = 0;
    Colormap colormap_ = 0;
};

using GlWindowTest = testing::GlFixture;

TEST_F(GlWindowTest, SwapBuffersShowsTheBackBufferOnTheScreen) {
    GlWindow window(display_.get(), 40, 30, 120, 80);
    testing::GlJournal journal;
    window.MakeCurrent();
    EXPECT_EQ(GlDisplay::Current(RAISE_ERROR), display_.get());
    window.Ortho2D();
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 0, 0);
    glRecti(0, 0, 10, 10);  // lower left corner red
    glFinish();
    EXPECT_EQ(window.ScreenPixel(60, 40), 0x000000ul);  // drawn into the back buffer only

    window.SwapBuffers();
    glFinish();
    display_->Sync();
    EXPECT_EQ(window.ScreenPixel(60, 40), 0x4080bful);
    EXPECT_EQ(window.ScreenPixel(119, 79), 0x4080bful);
    EXPECT_EQ(window.ScreenPixel(2, 2), 0xff0000ul);
    EXPECT_EQ(journal.Count("glXSwapBuffers"), 1);
    CheckGlError("");
    testing::ReleaseCurrentContext();
}

}  // namespace
}  // namespace Nelo
