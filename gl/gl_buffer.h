#pragma once
// Rendering targets on a GL display: a GLX context, a drawable, the
// frame-buffer configuration they were made for and a size in pixels.

#include "core/box.h"
#include "core/stream.h"
#include "core/vector.h"
#include "gl/glx_types.h"

namespace Nelo {

class GlDisplay;

// The base of the shell's GL windows, which fill the fields from the widget
// they wrap and keep the size up to date, and of GlPbuffer. A buffer holds
// its display by pointer and must not outlive it.
class GlBuffer {
public:
    // No display and size 0; the owner fills the rest.
    GlBuffer();
    // A context for the first configuration that matches the GLX attribute
    // list (pairs ending in None).
    GlBuffer(GlDisplay* display, const Vector2<int>& size, const int* attributes);
    // A context for a pbuffer configuration: red bits, alpha bits when alpha is
    // set, depth bits when depth is set, no accumulation, single-buffered, and
    // with float set NVIDIA's float components on a pbuffer drawable.
    GlBuffer(GlDisplay* display, const Vector2<int>& size, bool depth, bool alpha, int red_bits, int depth_bits,
             int alpha_bits, bool float_components);
    // Destroys the context when there is a display; GL errors become warnings.
    ~GlBuffer();
    GlBuffer(const GlBuffer&) = delete;
    GlBuffer& operator=(const GlBuffer&) = delete;

    // Raises "Could not match frame buffer configuration" when nothing matches.
    void CreateContext(const int* attributes);
    // Makes the context current on the drawable and the display the current display.
    void MakeCurrent();
    void SwapBuffers();
    // One unit a pixel, origin lower left; ends in modelview mode.
    void Ortho2D();
    // The report of the buffer's frame-buffer configuration.
    void PrintConfig(OutputStream& out) const;

    Vector2<int> Size() const { return Vector2<int>(width_, height_); }
    Box2i Box() const { return Box2i(0, 0, width_, height_); }
    GLXContext Context() const { return context_; }

protected:
    GLXContext context_ = nullptr;
    GLXDrawable drawable_ = 0;
    GlDisplay* display_ = nullptr;
    GLXFBConfig configuration_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// An off-screen target: its drawable is a GLX pbuffer of the buffer's size.
// Not made current by its constructor.
class GlPbuffer : public GlBuffer {
public:
    GlPbuffer(GlDisplay* display, const Vector2<int>& size, bool depth, bool alpha, int red_bits, int depth_bits,
              int alpha_bits, bool float_components);
    GlPbuffer(GlDisplay* display, const Vector2<int>& size, const int* attributes);
    ~GlPbuffer();

private:
    void CreatePbuffer();
};

}  // namespace Nelo
