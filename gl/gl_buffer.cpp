/*
 * Creates GLX contexts and drawables for rendering targets. A buffer takes the first frame-buffer
 * configuration GLX returns for an attribute list, passed in or built by PbufferConfigAttributes,
 * and makes a context that shares objects with the display's shared context. GlPbuffer then adds a
 * pbuffer drawable for that same configuration. GLX calls are followed by the display's X error
 * check, or its warning form in destructors.
 */
#include "gl/gl_buffer.h"

#include <vector>

#include <GL/gl.h>
#include <GL/glx.h>

#include "core/errors.h"
#include "gl/fb_config_report.h"
#include "gl/gl_checks.h"
#include "gl/gl_display.h"

namespace Nelo {

namespace {

constexpr int FLOAT_COMPONENTS_NV = 0x20B0;

// Builds a None-terminated list of key and value pairs; a size that is switched off is requested
// as 0, e.g. depth false gives GLX_DEPTH_SIZE 0 whatever depth_bits holds.
std::vector<int> PbufferConfigAttributes(bool depth, bool alpha, int red_bits, int depth_bits, int alpha_bits,
                                         bool float_components) {
    std::vector<int> attributes = {GLX_RED_SIZE,       red_bits, GLX_ALPHA_SIZE,   alpha ? alpha_bits : 0,
                                   GLX_DEPTH_SIZE,     depth ? depth_bits : 0,
                                   GLX_ACCUM_RED_SIZE, 0,        GLX_DOUBLEBUFFER, False};
    // The float request also limits the match to configurations with a pbuffer drawable type.
    if (float_components) attributes.insert(attributes.end(), {FLOAT_COMPONENTS_NV, 1, GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT});
    attributes.push_back(None);
    return attributes;
}

}  // namespace

GlBuffer::GlBuffer() = default;

GlBuffer::GlBuffer(GlDisplay* display, const Vector2<int>& size, const int* attributes)
    : display_(display), width_(size.x), height_(size.y) {
    CreateContext(attributes);
}

GlBuffer::GlBuffer(GlDisplay* display, const Vector2<int>& size, bool depth, bool alpha, int red_bits,
                   int depth_bits, int alpha_bits, bool float_components)
    : display_(display), width_(size.x), height_(size.y) {
    // The temporary vector lives until the end of this statement, so its data stays valid through
    // CreateContext.
    CreateContext(PbufferConfigAttributes(depth, alpha, red_bits, depth_bits, alpha_bits, float_components).data());
}

GlBuffer::~GlBuffer() {
    if (display_ && context_) {
        glXDestroyContext(display_->XDisplay(), context_);
        display_->WarnXError();
    }
    // Runs even for a default-built buffer, so GL errors still queued at destruction are reported
    // as warnings.
    WarnGlError("");
}

void GlBuffer::CreateContext(const int* attributes) {
    Display* x_display = display_->XDisplay();
    int number = 0;
    GLXFBConfig* configurations = glXChooseFBConfig(x_display, display_->Screen(), attributes, &number);
    // Only the first configuration is kept.
    const GLXFBConfig first = configurations && number > 0 ? configurations[0] : nullptr;
    // The chosen handle is copied out of the array before it is freed.
    if (configurations) XFree(configurations);
    display_->CheckXError();
    // Pending GL errors are raised before the missing-match message.
    CheckGlError("");
    if (!first) Error("%s", "Could not match frame buffer configuration");
    configuration_ = first;

    // GLX shares textures and display lists with the display's shared context; the last argument
    // asks for direct rendering.
    context_ = glXCreateNewContext(x_display, configuration_, GLX_RGBA_TYPE, display_->SharedContext(), True);
    display_->CheckXError();
    CheckGlError("");
}

void GlBuffer::MakeCurrent() {
    // The same drawable serves for both drawing and reading.
    glXMakeContextCurrent(display_->XDisplay(), drawable_, drawable_, context_);
    GlDisplay::SetCurrent(display_);
    display_->CheckXError();
    CheckGlError("");
}

void GlBuffer::SwapBuffers() {
    glXSwapBuffers(display_->XDisplay(), drawable_);
    display_->CheckXError();
}

void GlBuffer::Ortho2D() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Example: a 640 by 480 buffer maps x 0..640 and y 0..480 onto the viewport, with depth -1..1.
    glOrtho(0, width_, 0, height_, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GlBuffer::PrintConfig(OutputStream& out) const { PrintFBConfig(out, display_->XDisplay(), configuration_); }

GlPbuffer::GlPbuffer(GlDisplay* display, const Vector2<int>& size, bool depth, bool alpha, int red_bits,
                     int depth_bits, int alpha_bits, bool float_components)
    : GlBuffer(display, size, depth, alpha, red_bits, depth_bits, alpha_bits, float_components) {
    CreatePbuffer();
}

GlPbuffer::GlPbuffer(GlDisplay* display, const Vector2<int>& size, const int* attributes)
    : GlBuffer(display, size, attributes) {
    CreatePbuffer();
}

void GlPbuffer::CreatePbuffer() {
    // Pbuffer contents need not be kept between uses.
    const int attributes[] = {GLX_PBUFFER_WIDTH, width_, GLX_PBUFFER_HEIGHT, height_, GLX_PRESERVED_CONTENTS, False,
                              GLX_CONFIG_CAVEAT, GLX_NONE, None};
    drawable_ = glXCreatePbuffer(display_->XDisplay(), configuration_, attributes);
    try {
        display_->CheckXError();
    } catch (...) {
        // The pbuffer the server refused still holds the client's side of it;
        // destroying that draws a second error from the server, which is dropped.
        if (drawable_) glXDestroyPbuffer(display_->XDisplay(), drawable_);
        display_->DropXError();
        throw;
    }
}

GlPbuffer::~GlPbuffer() {
    // Runs before the base destructor, so the pbuffer goes before its context.
    glXDestroyPbuffer(display_->XDisplay(), drawable_);
    display_->WarnXError();
}

}  // namespace Nelo
