#pragma once
// A RenderMan light source of the scene: its RSL light shader parsed once,
// every uniform formal published as an editable parameter, and the
// parameters that play the roles "light-from", "light-to" and "light-colour"
// turned into a light frame, a glyph in the view, a picking position and a
// matrix manipulator.

#include <map>

#include "apps/lighting/scene/object.h"
#include "core/matrix.h"
#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class CgProgram;
class RibParameterList;

namespace Rsl {
class System;
}

namespace Kestrel {

class LightObject : public Object {
    Q_OBJECT

public:
    // No shader, no parameters, no roles: no glyph, never picked, no manipulator.
    LightObject();
    // Parses the light shader at the path and declares one parameter per
    // uniform formal, valued from the request's parameter of its name or
    // else from the formal's default. Every failure raises and leaves no light.
    LightObject(const String& path, const String& light_handle, const RibParameterList& parameters);
    ~LightObject() override;

    // The frame at "light-from" whose z axis points at "light-to", both
    // carried into world space by the placement: the identity without a
    // position, a translation without a target.
    Matrix LightFrame() const;
    // Carries the light's own space, in which "from" and "to" are written as
    // the renderer reads them, into world space: the transform in force at
    // the light's LightSource (for a light declared before WorldBegin, that
    // transform followed by the inverse of the camera's). The identity until
    // set. A matrix that cannot be inverted raises "Light transform cannot be
    // inverted".
    void SetPlacement(const Matrix& light_to_world);
    // Uploads every uniform float, color and point formal as the uniform
    // "___light_" + handle + "_" + formal; points in world space.
    void SetCgParameters(CgProgram& program) const;
    // True when the light has no illuminate and no solar statement.
    bool IsAmbient() const;

    void DrawOverlay(DrawState& state) override;
    void CreateManipulators(ManipulatorSystem& system) override;
    void Pick(Picker<Object*>& picker) override;
    void UpdateManipulateRoles() override;

    // The RIB light handle, part of the light's uniform names.
    String handle;
    // The parsed light shader; null in a default-constructed light.
    OwnedPointer<Rsl::System> system;
    // Role name to parameter name.
    std::map<String, String> manipulate_roles;

public Q_SLOTS:
    // Writes "light-from" and "light-to" from a manipulator's frame in world
    // space, carried back into the light's own space; the name is ignored.
    void ChangeMatrix(const String& name, const Matrix& matrix);

private:
    // The role's point in the light's own space; (0, 0, 0) when its
    // parameter has no text.
    Vector3<float> RolePoint(const String& role) const;

    // Kept in double precision, so that a text written back reads as the
    // point that was dragged.
    Imath::M44d placement_;
    Imath::M44d inverse_placement_;
};

}  // namespace Kestrel
}  // namespace Nelo
