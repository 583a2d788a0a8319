#include "apps/lighting/scene/light_object.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "apps/lighting/drawing/draw_state.h"
#include "apps/lighting/drawing/light_glyphs.h"
#include "apps/lighting/drawing/manipulator_system.h"
#include "apps/lighting/scene/edit_resources.h"
#include "apps/lighting/scene/number_text.h"
#include "apps/lighting/scene/shader_object.h"
#include "base/resources.h"
#include "core/errors.h"
#include "facet/camera/manipulator.h"
#include "gl/cg_program.h"
#include "language/babel/entity.h"
#include "language/babel/statement.h"
#include "language/rsl/constant_default.h"
#include "language/rsl/language.h"
#include "language/rsl/system.h"
#include "language/rsl/user_function.h"
#include "rib/rib_parameter_list.h"

// After the system's headers: GLX brings Xlib's macros.
#include <GL/gl.h>

namespace Nelo::Kestrel {

namespace {

const char* const LIGHT_FROM = "light-from";
const char* const LIGHT_TO = "light-to";
const char* const LIGHT_COLOUR = "light-colour";

// One language for every light shader, apart from the surface shaders'.
Rsl::Language& LightLanguage() {
    static Rsl::Language language;
    return language;
}

// The definition's formals in declaration order, the empty entries left out.
const OwnedVector<Babel::Parameter>& Formals(const Babel::FunctionDefinition* definition) {
    const auto* function = dynamic_cast<const Babel::UserFunction*>(definition);
    if (!function) Error("%s", "Light not found");
    return function->parameters->parameters;
}

// The light's definition; raises without a parsed shader.
const Babel::FunctionDefinition* LightOf(const OwnedPointer<Rsl::System>& system) { return system->Light(); }

// The value a formal's default gives, as ConstantDefault reads it, points in
// "shader" space included. Any other default of a number type stores
// nothing and starts at 0, warned about once per file and parameter; that of
// another type, or a point in another space, is an error.
String DefaultValue(const String& path, const Babel::Parameter& formal) {
    const Babel::Expression& expression = *formal.default_value;
    if (String value = ConstantDefault(expression, true); !value.empty()) return value;
    const auto* call = dynamic_cast<const Babel::Function*>(&expression);
    if (call && call->definition && call->definition->name == "point")
        if (const String space = CallSpace(expression); !space.empty() && space != "shader")
            Error("Unknown coordinate system: %s", space.c_str());
    if (!IsNumberType(formal.type.name)) Error("Unsupported default expression: %s", expression.Code().c_str());
    WarnNotConstant(path, formal.name);
    return String();
}

String PointText(float x, float y, float z) { return FloatsText(std::array{x, y, z}); }

// Beyond the float range a coordinate becomes an infinity, which the GL
// matrix checks then refuse.
float ToFloat(double value) {
    if (std::fabs(value) > std::numeric_limits<float>::max())
        return std::isnan(value) ? std::numeric_limits<float>::quiet_NaN()
                                 : std::copysign(std::numeric_limits<float>::infinity(), value);
    return static_cast<float>(value);
}

// The point carried by the matrix as a row vector, with the homogeneous
// divide; a light without a transform of its own keeps its points as they are.
Vector3<float> Carried(const Vector3<float>& p, const Imath::M44d& m) {
    if (m == Imath::M44d()) return p;
    Imath::V3d result;
    m.multVecMatrix(Imath::V3d(p.x, p.y, p.z), result);
    return Vector3<float>(ToFloat(result.x), ToFloat(result.y), ToFloat(result.z));
}

}  // namespace

LightObject::LightObject() = default;

LightObject::LightObject(const String& path, const String& light_handle, const RibParameterList& parameters)
    : handle(light_handle), system(ParsedShaderFile(LightLanguage(), path), true) {
    const Babel::FunctionDefinition* light = system->Light();
    const OwnedVector<Babel::Parameter>& formals = Formals(light);
    // Tests the rule patterns before anything is declared.
    const EditRules rules;
    for (const Babel::Parameter* formal : formals) {
        if (!formal || formal->varying) continue;
        String value = parameters.Text(formal->name, RETURN_NULL);
        if (value.empty()) {
            if (formal->default_value.IsNull()) Error("%s", "Tried to dereference NULL pointer");
            value = DefaultValue(path, *formal);
        }
        AddParameter(formal->type.name, formal->name, value, "");
    }
    const std::unique_ptr<Resources> annotations = EditResources::ShaderAnnotations(path);
    for (const Resource* annotation : annotations->Entries()) {
        Resources* description = nullptr;
        if (!ChangeEditDescriptions().GetResources(annotation->key, description) || !description) {
            try {
                Error("Key not found (%s)", annotation->key.c_str());
            } catch (Exception& failure) {
                failure.AddMessage("In the annotations of " + path);
                throw;
            }
        }
        if (const Resources* annotated = annotation->GetResources()) description->Merge(*annotated);
    }
    UpdateManipulateRoles();
}

LightObject::~LightObject() = default;

void LightObject::UpdateManipulateRoles() {
    for (const Resource* entry : EditDescriptions().Entries()) {
        const Resources* description = entry->GetResources();
        Resource* manipulate = nullptr;
        if (!description || !description->Find("manipulate", manipulate)) continue;
        if (manipulate->Text().empty()) Error("Key not found (%s)", "manipulate");
        manipulate_roles[manipulate->Text()] = entry->key;
    }
}

Vector3<float> LightObject::RolePoint(const String& role) const {
    String value;
    if (!GetText(manipulate_roles.at(role), value) || value.empty()) return Vector3<float>(0, 0, 0);
    return ReadTriple(value);
}

bool IsFinite(const Imath::M44d& m) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (!std::isfinite(m[row][column])) return false;
    return true;
}

std::optional<Imath::M44d> FiniteInverse(const Imath::M44d& m) {
    if (!IsFinite(m)) return std::nullopt;
    Imath::M44d inverse;
    try {
        inverse = m.gjInverse(true);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!IsFinite(inverse)) return std::nullopt;
    return inverse;
}

String LightObject::SetPlacement(const Imath::M44d& light_to_world) {
    placement_ = light_to_world;
    inverse_placement_ = FiniteInverse(placement_);
    bool shown = IsFinite(placement_);
    if (shown) {
        // Texts that are no points fail where the frame is drawn, not here.
        try {
            shown = ShownFrame().has_value();
        } catch (const Exception&) {
        }
    }
    if (!shown) {
        inverse_placement_.reset();
        return "its transform is not finite";
    }
    return inverse_placement_ ? String() : String("its transform cannot be inverted");
}

void LightObject::KeepOwnPoints() {
    placement_ = Imath::M44d();
    inverse_placement_.reset();
}

Matrix LightObject::LightFrame() const { return Frame(placement_); }

Matrix LightObject::Frame(const Imath::M44d& placement) const {
    if (!manipulate_roles.contains(LIGHT_FROM)) return IDENTITY_MATRIX;
    const Vector3<float> from = Carried(RolePoint(LIGHT_FROM), placement);
    if (!manipulate_roles.contains(LIGHT_TO)) return PositionMatrix(from);
    return FrameMatrixPoint(from, Carried(RolePoint(LIGHT_TO), placement));
}

std::optional<Matrix> LightObject::ShownFrame() const {
    const Matrix frame = LightFrame();
    if (IsFinite(Imath::M44d(frame))) return frame;
    // What the transform takes beyond the numbers is not shown; texts that
    // are no numbers GL refuses as the glyph is drawn.
    if (!IsFinite(placement_) || IsFinite(Imath::M44d(Frame(Imath::M44d())))) return std::nullopt;
    return frame;
}

void LightObject::ChangeMatrix(const String&, const Matrix& m) {
    if (!inverse_placement_) return;
    // The frame's points are in world space; the texts stay in the light's own.
    std::vector<std::pair<String, Vector3<float>>> written;
    if (const auto from = manipulate_roles.find(LIGHT_FROM); from != manipulate_roles.end())
        written.emplace_back(from->second, Carried(Vector3<float>(m[3][0], m[3][1], m[3][2]), *inverse_placement_));
    if (const auto to = manipulate_roles.find(LIGHT_TO); to != manipulate_roles.end()) {
        // The point (0, 0, 1) of the frame, with the homogeneous divide.
        const float w = m[3][3] + m[2][3];
        const Vector3<float> unit((m[3][0] + m[2][0]) / w, (m[3][1] + m[2][1]) / w, (m[3][2] + m[2][2]) / w);
        written.emplace_back(to->second, Carried(unit, *inverse_placement_));
    }
    for (const auto& [name, p] : written)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    for (const auto& [name, p] : written) SetText(name, PointText(p.x, p.y, p.z));
    NotifyChanged();
}

void LightObject::DrawOverlay(DrawState& state) {
    if (!manipulate_roles.contains(LIGHT_FROM)) return;
    const std::optional<Matrix> shown = ShownFrame();
    if (!shown) return;
    const Matrix& frame = *shown;
    const bool directional = manipulate_roles.contains(LIGHT_TO);
    glEnable(GL_LIGHTING);
    Colour colour(0, 0, 0, 0);
    String value;
    if (const auto role = manipulate_roles.find(LIGHT_COLOUR);
        role != manipulate_roles.end() && GetText(role->second, value) && !value.empty()) {
        float components[4] = {0, 0, 0, 0};
        const int read = ReadFloats(value, components, 4);
        colour = Colour(components[0], components[1], components[2], components[3]);
        if (read < 1)
            Error("%s",
                  "Assert failed: sscanf(value,\"%f %f %f %f\",&result.r,&result.g,&result.b,&result.a)");
    }
    // About one thirtieth of the window height, whatever the distance.
    const Vector3<float> position(frame[3][0], frame[3][1], frame[3][2]);
    const Matrix aligned = state.camera.ScreenAlignedMatrix(position, IDENTITY_MATRIX);
    const float scale = MeanScale(aligned) * state.camera.height * 0.033333335f;
    const PushedFrame glyph(UniformScaleMatrix(scale) * frame);
    if (directional)
        DrawDirectionalLightGlyph(colour);
    else
        DrawPointLightGlyph(colour);
}

void LightObject::Pick(Picker<Object*>& picker) {
    if (!manipulate_roles.contains(LIGHT_FROM)) return;
    if (const std::optional<Matrix> frame = ShownFrame())
        picker.Offer(Vector3<float>((*frame)[3][0], (*frame)[3][1], (*frame)[3][2]), this);
}

void LightObject::CreateManipulators(ManipulatorSystem& manipulators) {
    if (!manipulate_roles.contains(LIGHT_FROM) || !inverse_placement_) return;
    if (const std::optional<Matrix> frame = ShownFrame())
        manipulators.SetManipulator(
            new MatrixManipulator("", *frame, this, "1ChangeMatrix(const String &,const Matrix &)"));
}

void LightObject::SetCgParameters(CgProgram& program) const {
    const OwnedVector<Babel::Parameter>& formals = Formals(LightOf(system));
    const auto triple_of = [&](const Babel::Parameter& formal) {
        String value;
        return GetText(formal.name, value) ? ReadTriple(value) : Vector3<float>(0, 0, 0);
    };
    const auto finite = [](const Vector3<float>& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    // A light its transform takes beyond the numbers is not drawn, and adds
    // nothing to the picture either: no intensity, no colour, and its points
    // where it has them itself, so that nothing that is not finite reaches
    // the shading of the other lights. A text that is no point fails below,
    // in its turn among the uploads.
    bool hidden = !IsFinite(placement_);
    for (const Babel::Parameter* formal : formals) {
        if (!formal || formal->varying || formal->type.name != "point") continue;
        try {
            if (!finite(Carried(triple_of(*formal), placement_))) hidden = true;
        } catch (const Exception&) {
        }
    }
    for (const Babel::Parameter* formal : formals) {
        if (!formal || formal->varying) continue;
        const String uniform = "___light_" + handle + "_" + formal->name;
        const String& type = formal->type.name;
        if (type == "float") {
            // A text that is no number gives 0, and so does a default that
            // could not be read, which stored none.
            program.SetParameter1f(uniform, hidden ? 0.0f : FloatFromText(Text(formal->name, RETURN_NULL)));
        } else if (type == "color" || type == "point") {
            Vector3<float> triple = triple_of(*formal);
            // The relit preview lights from where the renderer does.
            if (type == "point" && !hidden) triple = Carried(triple, placement_);
            if (hidden && (type == "color" || !finite(triple))) triple = Vector3<float>(0, 0, 0);
            const float values[3] = {triple.x, triple.y, triple.z};
            program.SetParameter3fv(uniform, values);
        }
    }
}

bool LightObject::IsAmbient() const {
    auto* light = const_cast<Babel::FunctionDefinition*>(LightOf(system));
    int statements = 0;
    for (Babel::Entity* entity : Babel::AllEntities(light)) {
        const auto* flow = dynamic_cast<const Babel::FunctionFlow*>(entity);
        if (flow && flow->definition && (flow->definition->name == "solar" || flow->definition->name == "illuminate"))
            ++statements;
    }
    if (statements > 1) Error("%s", "Unsupported multiple illumination statements in light shader");
    return statements == 0;
}

}  // namespace Nelo::Kestrel
