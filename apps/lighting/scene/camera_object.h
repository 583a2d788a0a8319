#pragma once
// The camera of the RIB scene as it stood at WorldBegin: the world-to-camera
// transformation and the horizontal field of view. It has no parameters and
// is neither drawn nor picked; the view takes the scene's first one.

#include "apps/lighting/scene/object.h"
#include "core/matrix.h"
#include "rib/rib_processor.h"

namespace Nelo::Kestrel {

class CameraObject : public Object {
public:
    CameraObject();
    ~CameraObject() override;

    // Degrees; set by the creator (see CameraFieldOfView).
    float field_of_view = 0;
    // The RIB current transformation at WorldBegin, row-vector convention.
    Matrix matrix = IDENTITY_MATRIX;
};

// The horizontal field of view, in degrees, of a RIB Projection "fov" in
// degrees: 2 atan(4/3 tan(a/2)), with a the fov in radians rounded to a float.
float CameraFieldOfView(float fov);

// The horizontal field of view of the camera the options describe at
// WorldBegin: that of the "fov" (an inline declaration allowed) of their
// perspective Projection, which must be one number above 0 and below 180
// degrees. Any other camera raises a message that says why and names the
// file: no Projection, one of another kind, a perspective one without "fov",
// or a "fov" that is no such number.
float CameraFieldOfView(const RibProcessor::Options& options, const String& file);

}  // namespace Nelo::Kestrel
