#pragma once
// Rewrites a RIB scene for the production renderer while reading it: the
// shader search path switched from the "plain" to the "trick" variants, a
// fixed preamble with a lens camera in place of WorldBegin, and every
// Surface and LightSource that has a trick variant written with a
// "kw_vireo_offset" of its own block of renderer variables in place of its
// parameters; every other request is copied token by token. The shader,
// light and camera objects through which those variables are edited join
// the scene, and the variables are registered with the renderer object. A
// light the scene import made keeps its placement; one made here is placed
// by the transforms of the rewritten file, which the renderer reads: one
// before WorldBegin by the preamble's camera.

#include "apps/lighting/scene/light_placement.h"
#include "rib/rib_parser.h"

namespace Nelo::Kestrel {

class Object;
class Scene;
class TrickObject;

class TrickParser : public LightPlacingProcessor, public RibParser {
public:
    // Reads and rewrites the whole file; every failure leaves here. The
    // objects and variables made before it stay with the scene and the
    // renderer object. The flag has no effect.
    TrickParser(Scene* scene, TrickObject* trick_object, const String& path, bool flag = false);
    ~TrickParser() override;

    // The rewritten RIB, handed over: a later call gives the empty text.
    String Text();

    // The trick variant's source along the shader search path with its
    // "/plain" entries switched; empty when there is none.
    String FindTrickShader(const String& name) const;
    // Declares the trick variant's parameters on the owner, valued from the
    // parameters, a request's as the scene keeps them (ParametersAsKept: by
    // their names without inline declarations, without NUL bytes), or else
    // the variant's defaults, registers them at next_offset onwards, and
    // returns the block's extent. A parameter left without a value (its
    // variant has no default the application reads) is warned about once
    // per variant file and parameter: the renderer gets 0 for it.
    int AllocateVariables(const String& path, Object* owner, const RibParameterList& parameters);

    void Option(const String& name, const RibParameterList& parameters) override;
    void LightSource(const String& shader, const String& handle, const RibParameterList& parameters) override;
    void Surface(const String& shader, const RibParameterList& parameters) override;
    void WorldBegin() override;
    void RequestDone() override;

protected:
    Matrix CameraAtWorldBegin() const override;

private:
    // Takes the current request's copied tokens off the text.
    void DiscardTokens();

    // The rewritten text: the requests done, then the tokens of the current
    // request as the parser copies them, from request_start_ on.
    String out_;
    std::size_t request_start_ = 0;
    Scene* scene_;
    TrickObject* trick_object_;
    int next_offset_ = 10;
};

}  // namespace Nelo::Kestrel
