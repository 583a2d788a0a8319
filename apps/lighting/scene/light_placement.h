#pragma once
// The lights of a RIB scene placed as a renderer places them: by the
// transform in force at their LightSource, and a light declared outside the
// world block carried into the world by the camera of the next WorldBegin.
// The scene import and the renderer's scene both read their RIB through it,
// so that a light is drawn, picked, dragged and written back where the
// renderer reading that file puts it; the renderer's scene carries a light
// outside the world block by the camera of the file it writes for the
// renderer. It warns of a light that cannot be moved in the view
// (its transform flattens space or holds values that are not finite) and of
// one placed under a named coordinate system, which it does not follow.

#include <vector>

#include "core/matrix.h"
#include "core/string.h"
#include "rib/rib_parameter_list.h"
#include "rib/rib_processor.h"

namespace Nelo::Kestrel {

class LightObject;

// The text without its NUL bytes.
String WithoutNul(const String& text);
// The text as the scene keeps a string read from a file: without its NUL
// bytes, which no saved file can hold. Dropping one warns, naming what the
// text is, the file and the text kept:
// "<what> in <file> holds a NUL byte; it is read without it: <text>".
String KeptWithoutNul(const String& text, const String& what, const String& file);

class LightPlacingProcessor : public Nelo::RibProcessor {
public:
    LightPlacingProcessor();
    ~LightPlacingProcessor() override;

    // Places the light of the LightSource request just handled, of that
    // shader name and handle; one declared outside the world block is placed
    // again at the next WorldBegin. The light stays the caller's.
    void PlaceLight(LightObject& light, const String& shader, const String& handle);

    void AttributeBegin() override;
    void AttributeEnd() override;
    void TransformBegin() override;
    void TransformEnd() override;
    // Identity comes here too.
    void Transform(const Matrix& matrix) override;
    void CoordSysTransform(const String& space) override;
    void WorldBegin() override;
    void WorldEnd() override;

    // An object's name or a light's handle as the scene keeps it: without
    // the NUL bytes the RIB's strings may hold, which no saved file can, so
    // that both RIBs of a scene name a light alike. Dropping one warns
    // ("Object name"), naming the file and the name as kept.
    String NameAsKept(const String& text) const;
    // A request's parameters as the scene keeps them, by their names without
    // inline declarations: a parameter whose name holds a NUL byte is left
    // out (without the byte, "K<NUL>d" would set Kd), with a warning naming
    // the file and the name without it ("Light parameter name in <file>
    // holds a NUL byte; it is ignored: <name>"); a value is kept without its
    // NUL bytes, with a warning ("Value of light parameter <name>"). The kind
    // ("surface", "light") names the request's parameters in the warnings.
    RibParameterList ParametersAsKept(const RibParameterList& parameters, const String& kind) const;

    // The RIB file read, as warnings name it.
    String file;

protected:
    // The camera that carries the lights declared outside the world block
    // into the world at WorldBegin: the one in force there, unless the file a
    // renderer reads puts another in its place.
    virtual Matrix CameraAtWorldBegin() const;

private:
    void Warn(const String& shader, const String& handle, const String& cause) const;
    // At the end of a block: the named system in force where it began.
    void RestoreNamedSpace();

    // Lights declared outside the world block, with the transform into
    // camera space they were declared under.
    struct CameraSpaceLight {
        LightObject* light;
        String shader, handle;
        Matrix light_to_camera;
    };
    std::vector<CameraSpaceLight> camera_space_lights_;
    bool in_world_ = false;
    // The named coordinate system of a CoordSysTransform the current
    // transform was built on, empty when none; saved by every block.
    String named_space_;
    std::vector<String> named_space_stack_;
};

}  // namespace Nelo::Kestrel
