#include "apps/lighting/scene/camera_object.h"

#include <cmath>

#include "base/resources.h"
#include "core/errors.h"
#include "rib/rib_parameter_list.h"

namespace Nelo::Kestrel {

namespace {

// The constants as the scene import and the renderer rewrite have always used
// them, so that both agree to the last bit.
constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
constexpr double ASPECT = 1.3333333333333333;

// Field of view, exclusive bounds in degrees.
constexpr float LARGEST_FIELD_OF_VIEW = 180;

// A value text shown in a message, cut short when it is long.
String Shown(const String& text) {
    constexpr std::size_t LONGEST = 64;
    return text.size() <= LONGEST ? text : String(text.substr(0, LONGEST) + "...");
}

// The value text as one number, read in double precision and narrowed as
// the RIB reader reads numbers; false for anything else (a string, several
// numbers, a number out of range).
bool ReadNumber(const String& text, float& value) {
    double number = 0;
    if (!WholeNumberFromText(text, number) || !std::isfinite(number)) return false;
    value = static_cast<float>(number);
    return true;
}

}  // namespace

CameraObject::CameraObject() = default;

CameraObject::~CameraObject() = default;

float CameraFieldOfView(float fov) {
    const double a = static_cast<float>(fov * RADIANS_PER_DEGREE);
    return static_cast<float>(2 * std::atan(ASPECT * std::tan(a / 2)) * DEGREES_PER_RADIAN);
}

float CameraFieldOfView(const RibProcessor::Options& options, const String& file) {
    const RibProcessor::Shader& projection = options.projection;
    if (!options.projection_set)
        Error("%s", ("The scene needs a perspective Projection before WorldBegin: " + file).c_str());
    if (projection.name != "perspective")
        Error("%s", ("The \"" + Shown(projection.name) +
                     "\" Projection is not supported; the scene needs a perspective Projection before WorldBegin: " +
                     file)
                        .c_str());
    // The text points into the bare list, which lives to the end.
    const RibParameterList bare = RibBareNames(projection.parameters);
    const String* const text = bare.Find("fov", RETURN_NULL);
    if (text == nullptr) Error("%s", ("The perspective Projection has no \"fov\": " + file).c_str());
    float fov = 0;
    if (!ReadNumber(*text, fov) || !(fov > 0 && fov < LARGEST_FIELD_OF_VIEW))
        Error("%s", ("Field of view must lie between 0 and 180 degrees: " + Shown(*text) + " in " + file).c_str());
    return CameraFieldOfView(fov);
}

}  // namespace Nelo::Kestrel
