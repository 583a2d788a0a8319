/*
 * Wraps Qt's X11 display connection, and the GLX context behind Qt's global share context, in one
 * process-wide GlDisplay. The constructor looks up both and raises through Error when either is
 * missing. It then creates an off-screen surface in the share context's format and attaches the
 * connection and context to the GL layer. Shared() makes the instance on first use, and the
 * destructor clears that pointer; it releases the share context only when that context is current
 * on the display's own surface.
 */
#include "facet/glview/display.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>

#include "base/application.h"
#include "core/errors.h"

namespace Nelo::Facet {

namespace {

// Shared sets this and the destructor clears it, so a later Shared call makes a fresh display.
Display* shared_display = nullptr;

::Display* QtXDisplay() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) Error("%s", "GL display: Qt runs on no X display");
    return x11->display();
}

QOpenGLContext* QtShareContext() {
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (!context)
        Error("%s", "GL display: Qt has no global share context (Qt::AA_ShareOpenGLContexts was not set "
                    "before the application object)");
    return context;
}

GLXContext GlxContext(QOpenGLContext* context) {
    auto* glx = context->nativeInterface<QNativeInterface::QGLXContext>();
    if (!glx || !glx->nativeContext()) Error("%s", "GL display: Qt's share context is no GLX context");
    return glx->nativeContext();
}

}  // namespace

Display* Display::Shared() {
    if (!shared_display) shared_display = new Display;
    return shared_display;
}

Display::Display() {
    ::Display* x_display = QtXDisplay();
    share_context_ = QtShareContext();
    const GLXContext glx_context = GlxContext(share_context_);
    surface_ = std::make_unique<QOffscreenSurface>();
    // The surface takes the share context's format before it is created, so
    // MakeShareContextCurrent can later make that context current on it.
    surface_->setFormat(share_context_->format());
    surface_->create();
    Attach(x_display, glx_context);
    if (Nelo::Application* application = Nelo::Application::Global()) SetParent(application, true);
}

Display::~Display() {
    if (shared_display == this) shared_display = nullptr;
    if (QOpenGLContext::currentContext() == share_context_ && share_context_->surface() == surface_.get())
        share_context_->doneCurrent();
}

void Display::MakeShareContextCurrent() {
    if (!share_context_->makeCurrent(surface_.get())) Error("%s", "GL display: could not make the share context current");
    SetCurrent(this);
}

}  // namespace Nelo::Facet
