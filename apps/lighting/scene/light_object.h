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

    // The frame at "light-from" whose z axis points at "light-to": the
    // identity without a position, a translation without a target.
    Matrix LightFrame() const;
    // Uploads every uniform float, color and point formal as the uniform
    // "___light_" + handle + "_" + formal.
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
    // Writes "light-from" and "light-to" from a manipulator's frame; the
    // name is ignored.
    void ChangeMatrix(const String& name, const Matrix& matrix);

private:
    // The role's point; (0, 0, 0) when its parameter has no text.
    Vector3<float> RolePoint(const String& role) const;
};

}  // namespace Kestrel
}  // namespace Nelo
