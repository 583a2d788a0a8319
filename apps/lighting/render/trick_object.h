#pragma once
// The scene object that stands for a running production renderer: it owns
// the refinement link with its renderer processes, knows which object
// parameter feeds which slot of the renderer's variable table, pushes the
// parameter values to the link on every idle tick, and draws the refined
// picture in the background pass of every view panel.

#include <map>
#include <vector>

#include "apps/lighting/render/system.h"
#include "apps/lighting/scene/image_object.h"
#include "core/owned.h"
#include "core/string.h"

namespace Nelo::Kestrel {

class TrickObject;

// What the renderer objects keep for one view panel: one renderer view per
// renderer object drawn there, made on its first background draw.
class SceneView {
public:
    SceneView();
    // Forgets the map, then deletes the views in order (each leaves its system).
    virtual ~SceneView();
    SceneView(const SceneView&) = delete;
    SceneView& operator=(const SceneView&) = delete;

    std::vector<Trick::View*> views;  // owned
    std::map<const TrickObject*, Trick::View*> by_object;
};

class TrickObject : public ImageObject {
public:
    // One slot of the renderer's variable table, or three in a row for a
    // point, vector, normal or color, fed by a parameter of the owner.
    struct Variable {
        int offset = 0;
        bool triple = false;
        Object* owner = nullptr;  // not owned
        String name;
    };

    // The system takes the next listening port at once.
    TrickObject();
    // The link goes first (killing the renderers), then the variables.
    ~TrickObject() override;

    // Pushes every variable's current value; a changed one marks the system
    // changed. True when the view should repaint.
    bool Idle() override;
    // In the background pass only: this object's view in the draw state's
    // scene view (made on the first draw), sized and placed as its camera.
    void Draw(DrawState& state) override;

    // One renderer started from ready-made words, the program first.
    void StartRenderer(const std::vector<String>& words);
    // The command split at blanks, every word expanded from values ("{name}",
    // no recursion, unknown names empty) within its word; words that come out
    // empty are dropped. A value with blanks stays one argument.
    void StartRenderer(const String& command, const Resources& values);
    // Writes the text to the file RibFileName() names (beside it first, then
    // renamed into place) and starts "render" with that file as its argument.
    void StartRendererOnRib(const String& text);
    // "kestrel_trick_" + port + ".rib" in this user's private cache folder
    // "kestrel" (under $TMPDIR): one file per live link, replaced on each run.
    String RibFileName() const;

    OwnedVector<Variable> variables;
    Trick::System system;
};

}  // namespace Nelo::Kestrel
