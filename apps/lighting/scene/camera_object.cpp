#include "apps/lighting/scene/camera_object.h"

#include <cmath>

namespace Nelo::Kestrel {

namespace {

// The constants as the scene import and the renderer rewrite have always used
// them, so that both agree to the last bit.
constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
constexpr double ASPECT = 1.3333333333333333;

}  // namespace

CameraObject::CameraObject() = default;

CameraObject::~CameraObject() = default;

float CameraFieldOfView(float fov) {
    const double a = static_cast<float>(fov * RADIANS_PER_DEGREE);
    return static_cast<float>(2 * std::atan(ASPECT * std::tan(a / 2)) * DEGREES_PER_RADIAN);
}

}  // namespace Nelo::Kestrel
