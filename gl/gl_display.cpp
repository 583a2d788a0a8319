/*
 * Owns an X connection and the GLX context that all rendering contexts share, and reports X
 * protocol errors through one process-wide record. Open installs handlers that only write that
 * record; every check method first calls XSync so the server has answered, then TakeXError hands
 * over the message if this display caused it. A display opened by name runs Open under a try so a
 * failure still closes it, while an external display skips every check and is never closed. The
 * current display is a plain process-wide pointer, set by SetCurrent and cleared by the destructor
 * of the display it points to.
 */
#include "gl/gl_display.h"

#include <unistd.h>

#include <cstdio>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include "core/errors.h"
#include "gl/gl_checks.h"

namespace Nelo {

namespace {

// Not owned; SetCurrent replaces it and the destructor of that display nulls it.
GlDisplay* current_display = nullptr;

// The first X protocol error since the last check, and the connection it came
// from. The handler only records it: raising through Xlib's C code would
// leave Xlib's state broken. The display that caused it raises it after XSync.
struct RecordedXError {
    Display* display = nullptr;
    // Room for the "X error: " prefix before a text of up to MESSAGE_BUFFER_SIZE bytes; snprintf
    // truncates anything longer.
    char message[MESSAGE_BUFFER_SIZE + 16] = {};
};
RecordedXError recorded_x_error;

// The recorded message of the display, cleared; empty when there is none.
String TakeXError(Display* display) {
    // A record made by another display stays in place for that display to take.
    if (!display || recorded_x_error.display != display) return String();
    String message = recorded_x_error.message;
    // Only the display is cleared: that alone frees the slot, because the handler tests nothing
    // else.
    recorded_x_error.display = nullptr;
    return message;
}

}  // namespace

int XErrorHandler(Display* display, XErrorEvent* event) {
    // Only the first error is kept until it is taken, so the message names the earliest failing
    // request.
    if (recorded_x_error.display) return 0;
    char text[MESSAGE_BUFFER_SIZE];
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::snprintf(recorded_x_error.message, sizeof recorded_x_error.message, "X error: %s", text);
    recorded_x_error.display = display;
    return 0;
}

// Xlib exits when this returns, so it exits itself, without running the
// program's exit handlers on a connection that is gone.
int XIOErrorHandler(Display*) {
    std::fputs("Error in X communication\n", stderr);
    std::fflush(stderr);
    // _exit skips stdio's flush, hence the fflush above.
    _exit(1);
}

GlDisplay::GlDisplay(const char* name) : FamilyObject(nullptr, false) {
    display_ = XOpenDisplay(name);
    if (!display_) Error("Could not open display: %s", XDisplayName(name));
    // Cleared before Open, because every check returns at once on an external display.
    external_ = false;
    try {
        Open();
    } catch (...) {
        // The destructor does not run for a constructor that throws, so this is the only cleanup;
        // Close copes with a null shared context.
        Close();
        throw;
    }
}

GlDisplay::GlDisplay(Display* display, GLXContext context) : FamilyObject(nullptr, false) { Attach(display, context); }

GlDisplay::GlDisplay() : FamilyObject(nullptr, false) {}

void GlDisplay::Open() {
    XSync(display_, False);
    XSetIOErrorHandler(XIOErrorHandler);
    XSetErrorHandler(XErrorHandler);
    CheckXError();
    screen_ = DefaultScreen(display_);

    int number = 0;
    // An attribute list holding only None lets every configuration match; the first one is used.
    const int every_configuration[] = {None};
    GLXFBConfig* configurations = glXChooseFBConfig(display_, screen_, every_configuration, &number);
    // Read before XFree, which frees the list.
    const GLXFBConfig first = configurations && number > 0 ? configurations[0] : nullptr;
    if (configurations) XFree(configurations);
    CheckXError();
    Assert(number > 0, "Assert failed: number>0");
    CheckGlError("");

    // No context to share with: this one is the root that every other context shares.
    shared_context_ = glXCreateNewContext(display_, first, GLX_RGBA_TYPE, nullptr, True);
    CheckXError();
    CheckGlError("");

    screen_width_ = ScreenOfDisplay(display_, screen_)->width;
    screen_height_ = ScreenOfDisplay(display_, screen_)->height;
    XSync(display_, False);
    CheckXError();
}

void GlDisplay::Close() noexcept {
    if (shared_context_) {
        // A context of this connection left current would outlive it.
        if (glXGetCurrentDisplay() == display_) glXMakeContextCurrent(display_, None, None, nullptr);
        glXDestroyContext(display_, shared_context_);
        WarnGlError("");
    }
    // Close is noexcept, so an error is only warned about.
    WarnXError();
    XCloseDisplay(display_);
    // A record left behind by this connection would block the handler from recording any later
    // error of any display.
    TakeXError(display_);
}

GlDisplay::~GlDisplay() {
    if (current_display == this) current_display = nullptr;
    if (!external_) Close();
}

void GlDisplay::Attach(Display* display, GLXContext context) {
    display_ = display;
    shared_context_ = context;
    external_ = true;
    // No handlers are installed and external_ is true, so the owner keeps handling X errors.
    screen_ = DefaultScreen(display);
    screen_width_ = ScreenOfDisplay(display, screen_)->width;
    screen_height_ = ScreenOfDisplay(display, screen_)->height;
}

void GlDisplay::Sync() {
    if (!display_) return;
    // True also discards the queued events.
    XSync(display_, True);
    if (external_) return;
    const String message = TakeXError(display_);
    if (!message.empty()) Error("%s", message.c_str());
}

void GlDisplay::CheckXError() {
    if (external_ || !display_) return;
    XSync(display_, False);
    const String message = TakeXError(display_);
    if (!message.empty()) Error("%s", message.c_str());
}

void GlDisplay::WarnXError() noexcept {
    if (external_ || !display_) return;
    XSync(display_, False);
    const String message = TakeXError(display_);
    if (!message.empty()) Warning("%s", message.c_str());
}

void GlDisplay::DropXError() noexcept {
    if (external_ || !display_) return;
    XSync(display_, False);
    TakeXError(display_);
}

GlDisplay* GlDisplay::Current(const OnMissing& policy) {
    // Any other policy returns null without raising.
    if (!current_display && policy == RAISE_ERROR) Error("%s", "No GL display current");
    return current_display;
}

void GlDisplay::SetCurrent(GlDisplay* display) { current_display = display; }

void GlDisplay::CheckCurrent() { Assert(current_display == this, "Assert failed: current==this"); }

}  // namespace Nelo
