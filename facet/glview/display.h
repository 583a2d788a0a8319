#pragma once
// The one GL display of a Facet program: Qt's X display connection and the
// GLX context of Qt's global share context, with which every GL window's
// context shares. Off-screen buffers of the GL layer made on it share display
// lists and textures with the windows.

#include <memory>

#include "gl/gl_display.h"

class QOffscreenSurface;
class QOpenGLContext;

namespace Nelo::Facet {

class Display : public GlDisplay {
public:
    // The process's display, made on the first call. Raises when Qt runs on no
    // X display or has no global share context (Qt::AA_ShareOpenGLContexts
    // must be set before the application object is made, as the Facet
    // application does).
    static Display* Shared();

    // Attaches to Qt's connection and context, which it never destroys, and
    // becomes an owned child of the global application when there is one.
    Display();
    // Releases the share context when it is current on the display's surface.
    ~Display() override;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Makes the share context current on an off-screen surface and this the
    // current display: for GL objects made before any window has a context.
    void MakeShareContextCurrent();
    QOpenGLContext* ShareContext() const { return share_context_; }

private:
    QOpenGLContext* share_context_ = nullptr;  // Qt's
    std::unique_ptr<QOffscreenSurface> surface_;
};

}  // namespace Nelo::Facet
