/*
 * Reads a RIB stream as its base processor does while also tracking what light placement needs:
 * whether the world block is open, and which named coordinate system the current transform rests
 * on, saved and restored with every attribute and transform block. PlaceLight hands a light the
 * transform current at its LightSource. Inside the world a placement problem is warned of at once;
 * outside it the light is queued with its transform. WorldBegin then carries each queued transform
 * through the inverse of the camera in force there and places the light again, or keeps its own
 * points when that camera has no finite inverse.
 */
#include "apps/lighting/scene/light_placement.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "apps/lighting/scene/light_object.h"
#include "core/errors.h"

namespace Nelo::Kestrel {

String WithoutNul(const String& text) {
    String kept = text;
    // Erase-remove keeps the other bytes in order, so "a\0b" becomes "ab".
    kept.erase(std::remove(kept.begin(), kept.end(), '\0'), kept.end());
    return kept;
}

String KeptWithoutNul(const String& text, const String& what, const String& file) {
    const String kept = WithoutNul(text);
    // A shorter result means at least one byte was dropped; the warning shows the text as kept, so
    // it holds no NUL itself.
    if (kept.size() != text.size())
        Nelo::Warning("%s", (what + " in " + file + " holds a NUL byte; it is read without it: " + kept).c_str());
    return kept;
}

LightPlacingProcessor::LightPlacingProcessor() = default;

LightPlacingProcessor::~LightPlacingProcessor() = default;

String LightPlacingProcessor::NameAsKept(const String& text) const { return KeptWithoutNul(text, "Object name", file); }

RibParameterList LightPlacingProcessor::ParametersAsKept(const RibParameterList& parameters, const String& kind) const {
    RibParameterList kept;
    for (const RibParameter* parameter : parameters) {
        if (parameter->name.find('\0') != String::npos) {
            String label = kind + " parameter name in " + file + " holds a NUL byte; it is ignored: ";
            // Upper-cases only the first letter, so kind "light" gives "Light parameter name in
            // ...".
            label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
            Nelo::Warning("%s", (label + WithoutNul(parameter->name)).c_str());
            continue;
        }
        const String name = RibBareName(parameter->name);
        const String value = KeptWithoutNul(parameter->value, "Value of " + kind + " parameter " + name, file);
        kept.AppendCopy(RibParameter{name, value});
    }
    return kept;
}

void LightPlacingProcessor::Warn(const String& shader, const String& handle, const String& cause) const {
    // An empty cause from SetPlacement means the light can be moved, so nothing is said.
    if (cause.empty()) return;
    Nelo::Warning("Light %s (%s) cannot be moved in the view: %s: %s", handle.c_str(), shader.c_str(),
                  cause.c_str(), file.c_str());
}

void LightPlacingProcessor::PlaceLight(LightObject& light, const String& shader, const String& handle) {
    if (!named_space_.empty())
        Nelo::Warning("Light %s (%s) is placed as if CoordSysTransform \"%s\" were not there: named coordinate "
                      "systems are not followed: %s",
                      handle.c_str(), shader.c_str(), named_space_.c_str(), file.c_str());
    // Only the first motion sample of the current transform places the light.
    const Matrix& transform = CurrentTransform().samples[0];
    const String cause = light.SetPlacement(Imath::M44d(transform));
    // Outside the world the transform only reaches camera space, so its cause is not warned here:
    // the light is placed again at WorldBegin and warned then.
    if (in_world_)
        Warn(shader, handle, cause);
    else
        camera_space_lights_.push_back({&light, shader, handle, transform});
}

void LightPlacingProcessor::AttributeBegin() {
    Nelo::RibProcessor::AttributeBegin();
    // Saved after the base opens the block and restored after the base closes it, so the named
    // system follows the transform's own save and restore.
    named_space_stack_.push_back(named_space_);
}

void LightPlacingProcessor::AttributeEnd() {
    Nelo::RibProcessor::AttributeEnd();
    RestoreNamedSpace();
}

void LightPlacingProcessor::TransformBegin() {
    Nelo::RibProcessor::TransformBegin();
    named_space_stack_.push_back(named_space_);
}

void LightPlacingProcessor::TransformEnd() {
    Nelo::RibProcessor::TransformEnd();
    RestoreNamedSpace();
}

// The base has restored the transform the block began with.
void LightPlacingProcessor::RestoreNamedSpace() {
    // An End with no matching Begin finds nothing saved and leaves the named system as it is.
    if (named_space_stack_.empty()) return;
    named_space_ = named_space_stack_.back();
    named_space_stack_.pop_back();
}

void LightPlacingProcessor::Transform(const Matrix& matrix) {
    Nelo::RibProcessor::Transform(matrix);
    // A Transform replaces the whole current transform, so it no longer rests on a named system.
    named_space_.clear();
}

void LightPlacingProcessor::CoordSysTransform(const String& space) {
    Nelo::RibProcessor::CoordSysTransform(space);
    named_space_ = space;
}

void LightPlacingProcessor::WorldBegin() {
    Nelo::RibProcessor::WorldBegin();
    in_world_ = true;
    // A named system from before WorldBegin is not carried into the world block.
    named_space_.clear();
    if (camera_space_lights_.empty()) return;
    const Imath::M44d world_to_camera(CameraAtWorldBegin());
    // FiniteInverse gives none both for a non-finite camera and for one that flattens space.
    const std::optional<Imath::M44d> camera_to_world = FiniteInverse(world_to_camera);
    // Used only when there is no inverse; non-finite is tested first because it also makes the
    // inverse fail.
    const String camera_fault = !IsFinite(world_to_camera) ? "the camera transform is not finite"
                                : !camera_to_world         ? "the camera transform cannot be inverted"
                                                           : "";
    for (const CameraSpaceLight& declared : camera_space_lights_) {
        if (camera_to_world) {
            Warn(declared.shader, declared.handle,
                 declared.light->SetPlacement(Imath::M44d(declared.light_to_camera) * *camera_to_world));
        } else {
            // As it stands in camera space.
            declared.light->KeepOwnPoints();
            Warn(declared.shader, declared.handle, camera_fault);
        }
    }
    // Emptied so that a later WorldBegin does not place these lights a second time.
    camera_space_lights_.clear();
}

// The first motion sample of the options' camera transform, as it stands when WorldBegin runs.
Matrix LightPlacingProcessor::CameraAtWorldBegin() const { return CurrentOptions().camera_transform.samples[0]; }

void LightPlacingProcessor::WorldEnd() {
    Nelo::RibProcessor::WorldEnd();
    // Lights declared after WorldEnd are queued again for the next WorldBegin.
    in_world_ = false;
}

}  // namespace Nelo::Kestrel
