#pragma once
// A RenderMan light source of the scene: its RSL light shader parsed once,
// every uniform formal published as an editable parameter, and the
// parameters that play the roles "light-from", "light-to" and "light-colour"
// turned into a light frame, a glyph in the view, a picking position and a
// matrix manipulator.

#include <map>
#include <optional>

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
    // else from the formal's default; a number default that is no constant
    // leaves the parameter without a value, warned about, so that it starts
    // at 0. Every failure raises and leaves no light.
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
    // set. Returns why the light cannot be moved in the view, for a warning,
    // or the empty text: "its transform is not finite" when the transform or
    // the points it carries hold a value that is not finite (the light is then
    // neither drawn nor picked), "its transform cannot be inverted" when it
    // flattens space (the light shows where it puts its points).
    String SetPlacement(const Imath::M44d& light_to_world);
    // Leaves the light at its own points, not to be moved in the view: for a
    // light whose way into the world is not known.
    void KeepOwnPoints();
    // Uploads every uniform float, color and point formal as the uniform
    // "___light_" + handle + "_" + formal; points in world space. A light
    // that is not drawn because its transform or the points it carries are
    // not finite uploads 0 for its floats and colours and its points in its
    // own space (0 where not finite), so that it adds nothing.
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
    // A light that cannot be moved, or texts that would hold a value that is
    // not finite, write nothing.
    void ChangeMatrix(const String& name, const Matrix& matrix);

private:
    // The role's point in the light's own space; (0, 0, 0) when its
    // parameter has no text.
    Vector3<float> RolePoint(const String& role) const;

    // The light frame under the placement.
    Matrix Frame(const Imath::M44d& placement) const;
    // The light frame, unless the placement makes a value of it one that is
    // not finite: such a light is neither drawn nor picked.
    std::optional<Matrix> ShownFrame() const;

    // Kept in double precision, so that a text written back reads as the
    // point that was dragged.
    Imath::M44d placement_;
    // None when the light cannot be moved in the view.
    std::optional<Imath::M44d> inverse_placement_ = Imath::M44d();
};

// Whether every value of the matrix is finite.
bool IsFinite(const Imath::M44d& m);
// The inverse of a finite matrix when it has one whose values are finite too.
std::optional<Imath::M44d> FiniteInverse(const Imath::M44d& m);

}  // namespace Kestrel
}  // namespace Nelo
