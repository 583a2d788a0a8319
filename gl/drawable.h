#pragma once
// What draws itself with GL, the record of one render passed to every drawing
// step, and compiled GL display lists.

#include "core/owned.h"
#include "gl/transforms.h"

namespace Nelo {

// The base of objects that a render hands to its drawing steps through the
// draw context, which deletes an owned one with itself.
class GlUserObject {
public:
    virtual ~GlUserObject() = default;
};

// The record of one render, built on the stack by whoever starts the frame.
struct GlDrawContext {
    // Scale 1, no user object (owned when one is set), pass 1, identity transforms.
    GlDrawContext(int width_, int height_) : width(width_), height(height_) {}

    int width;  // of the rendering target, in pixels
    int height;
    float scale = 1;
    OwnedPointer<GlUserObject> user_object{nullptr, true};
    int pass = 1;
    GlTransforms transforms;
};

class GlDrawable {
public:
    GlDrawable() = default;
    virtual ~GlDrawable() = default;
    // The base draws nothing.
    virtual void Draw(GlDrawContext& context);
};

// One compiled GL display list, owned from construction to destruction; all
// operations need a current GL context.
class GlDisplayList : public GlDrawable {
public:
    GlDisplayList();
    ~GlDisplayList() override;
    GlDisplayList(const GlDisplayList&) = delete;
    GlDisplayList& operator=(const GlDisplayList&) = delete;

    // Starts recording (GL_COMPILE); the recording replaces the contents.
    void NewList();
    void EndList();
    void CallList();
    // Replays the list under the current matrices; the context is not used.
    void Draw(GlDrawContext& context) override;

private:
    unsigned list_;
};

}  // namespace Nelo
