#pragma once
// The X display connection with the one GLX context that every rendering
// context of the process shares (display lists, textures and programs made in
// one are usable in all), and the process-wide current display.

#include "core/family_object.h"
#include "core/owned.h"
#include "gl/glx_types.h"

namespace Nelo {

class CgContext;

class GlDisplay : public FamilyObject {
public:
    // Opens its own connection (null: the DISPLAY variable) and shared context,
    // and installs the process-wide X error handlers: an X protocol error is
    // then raised as "X error: <text>" from the step of this display that
    // caused it. Raises "Could not open display: <name>" when there is no server.
    explicit GlDisplay(const char* name);
    // Takes a connection and a context made elsewhere, as Attach does.
    GlDisplay(Display* display, GLXContext context);
    // No connection until Attach; counts as external.
    GlDisplay();
    // Clears the current display when it is this one. A display opened by name
    // destroys its shared context and closes its connection; an external one
    // does neither. Deletes the owned family children (the Cg context).
    ~GlDisplay() override;

    // Adopts a connection and context made elsewhere, which this display never
    // destroys; their owner handles X errors.
    void Attach(Display* display, GLXContext context);

    Display* XDisplay() const { return display_; }
    int Screen() const { return screen_; }
    int ScreenWidth() const { return screen_width_; }
    int ScreenHeight() const { return screen_height_; }
    GLXContext SharedContext() const { return shared_context_; }
    bool IsExternal() const { return external_; }

    // Waits for the server and drops queued events; on a display opened by
    // name an X error reported meanwhile raises.
    void Sync();
    // On a display opened by name: waits for the server, then raises the X
    // error recorded since the last check. Nothing on an external display.
    void CheckXError();
    // The same for destructors: the message is printed as a warning.
    void WarnXError() noexcept;
    // Waits for the server and forgets the X error recorded since the last check.
    void DropXError() noexcept;

    // Null when none is current: then RAISE_ERROR raises "No GL display current".
    static GlDisplay* Current(const OnMissing& policy);
    static void SetCurrent(GlDisplay* display);
    // Asserts that this display is the current one.
    virtual void CheckCurrent();

    // Set by the first Cg program made on this display, as an owned family child.
    CgContext* GetCgContext() const { return cg_context_; }
    void SetCgContext(CgContext* context) { cg_context_ = context; }

private:
    void Open();
    void Close() noexcept;

    Display* display_ = nullptr;
    int screen_ = 0;
    int screen_width_ = 0;
    int screen_height_ = 0;
    GLXContext shared_context_ = nullptr;
    bool external_ = true;
    CgContext* cg_context_ = nullptr;
};

}  // namespace Nelo
