// Light objects read from RSL light shaders: their parameters and roles, the
// light frame and what a manipulator's frame writes back, the illumination
// statements, the Cg uniforms and picking.

#include "apps/lighting/scene/light_object.h"

#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/lighting/drawing/manipulator_system.h"
#include "apps/lighting/scene/tests/lights/light_testing.h"
#include "apps/lighting/scene/tests/rules_home.h"
#include "core/errors.h"
#include "core/tests/outside_tools.h"
#include "core/tests/scratch_directory.h"
#include "gl/cg_program.h"
#include "platform/cg/cg_testing.h"

namespace Nelo::Kestrel {
namespace {
namespace light_object_test {

using Nelo::testing::MessageOf;
using testing::DataPath;
using testing::FixtureLight;
using testing::RibParameters;
using testing::Values;
using Texts = std::map<std::string, std::string>;
using V3 = Vector3<float>;

// Lights in these tests are built from shader files. Rule lines come from the home set up by
// RulesHomeTest, and MessageOf turns an exception into its message text, or "(no exception)".
class LightObjectTest : public testing::RulesHomeTest {
protected:
    // A light from a shader source written for the test.
    std::unique_ptr<LightObject> Light(const std::string& source,
                                       std::initializer_list<std::pair<const char*, const char*>> rib = {}) {
        // Every call writes the same file name, so messages that name the shader name
        // scratch_/light.sl. Handle "1" matches the one FixtureLight uses.
        return std::make_unique<LightObject>(scratch_.Write("light.sl", source), "1", RibParameters(rib));
    }
};

TEST_F(LightObjectTest, APointLightTakesItsDefaultsAndThePositionRole) {
    const auto light = FixtureLight("pointlight.sl");
    EXPECT_EQ(Values(*light), (Texts{{"intensity", "1"}, {"lightcolor", "1 1 1"}, {"from", "0 0 0"}}));
    EXPECT_EQ(light->ParameterTypes(),
              (std::map<String, String>{{"intensity", "float"}, {"lightcolor", "color"}, {"from", "point"}}));
    // The map goes from role name to parameter name. Among the point light's three parameters,
    // only from takes a role.
    EXPECT_EQ(light->manipulate_roles, (std::map<String, String>{{"light-from", "from"}}));
    EXPECT_EQ(light->handle, "1");
    EXPECT_STREQ(light->metaObject()->className(), "Nelo::Kestrel::LightObject");
    EXPECT_TRUE(light->system.Owned());
    EXPECT_FALSE(light->IsAmbient());

    // The request's values win over the defaults, completed as declared.
    const auto given = FixtureLight("spotlight.sl", {{"intensity", "2.5"}, {"to", "4"}, {"other", "7"}});
    EXPECT_EQ(Values(*given), (Texts{{"intensity", "2.5"},
                                     {"lightcolor", "1 1 1"},
                                     {"from", "0 0 0"},
                                     {"to", "4 4 4"},
                                     {"coneangle", "0.5"}}));
    // A spot light has both a position and a target role, which the frame and the manipulator drag
    // depend on.
    EXPECT_EQ(given->manipulate_roles, (std::map<String, String>{{"light-from", "from"}, {"light-to", "to"}}));
}

TEST_F(LightObjectTest, DefaultsThatGiveNoValueAndFilesWithoutALightAreErrors) {
    struct Case {
        const char* name;
        std::string source;
        std::string message;
    };
    // Each source must fail while the light is built. A formal with no default and no request
    // value reaches a null pointer. A surface shader holds no light to read.
    const Case cases[] = {
        {"a point in world space", "light l(point from = point \"world\" (0,0,0);) { Cl = 1; }",
         "Unknown coordinate system: world"},
        {"a point in world space of no constant", "light l(point from = point \"world\" (0,0,sin(0));) { Cl = 1; }",
         "Unknown coordinate system: world"},
        {"a matrix of no constant", "light l(matrix m = sin(0);) { Cl = 1; }", "Unsupported default expression: sin(0)"},
        {"a formal without default", "light l(float k;) { Cl = k; }", "Tried to dereference NULL pointer"},
        {"a surface", "surface s(float Kd = 1;) { Ci = Kd; }", "Light not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda discards the light, so only the message is compared, word for word.
        EXPECT_EQ(MessageOf([&] { Light(c.source); }), c.message);
    }
    // Constructor calls of numbers, each possibly negated, give the numbers;
    // one number stands for all three. Arithmetic on numbers gives its value
    // rounded to float, as "%.9g" writes it.
    const struct {
        const char* name;
        std::string source;
        const char* value;
    } constants[] = {
        {"a colour call", "light l(color c = color (1, 0.5, 0);) { Cl = c; }", "1 0.5 0"},
        {"a colour of one number", "light l(color c = color(0.25);) { Cl = c; }", "0.25 0.25 0.25"},
        {"a negated number", "light l(vector c = vector(-1, - 2, -(3e-1));) { Cl = 1; }", "-1 -2 -3e-1"},
        {"a point without a space", "light l(point c = point(.5, 1., 0);) { Cl = 1; }", ".5 1. 0"},
        {"a normal of one number", "light l(normal c = normal(-2);) { Cl = 1; }", "-2 -2 -2"},
        {"a negated float", "light l(float c = - 1;) { Cl = c; }", "-1"},
        {"a bracketed negation", "light l(float c = -(-2);) { Cl = c; }", "2"},
        {"a function call", "light l(float c = radians(30);) { Cl = c; }", "0.52359879"},
        {"a colour of a product", "light l(color c = color(0.5 * 3);) { Cl = c; }", "1.5 1.5 1.5"},
    };
    // The source's spelling of plain numbers is kept, so vector(-1, - 2, -(3e-1)) stores "-1 -2
    // -3e-1". Computed values are rounded to float first: radians(30) = 0.5235987756 is written as
    // 0.52359879.
    for (const auto& c : constants) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LightObject> light;
        EXPECT_EQ(MessageOf([&] { light = Light(c.source); }), "(no exception)");
        // The light is read only when it was built, so a failed case reports once instead of
        // dereferencing null.
        if (light) {
            EXPECT_EQ(light->Text("c"), c.value);
        }
    }

    // A request that gives the value needs no default.
    EXPECT_EQ(Light("light l(color c = color (1, 0.5, 0); float k;) { Cl = c * k; }", {{"c", "0 1 0"}, {"k", "3"}})
                  ->Text("c"),
              "0 1 0");

    // Files that cannot be read or parsed raise the front end's error with the path.
    const std::string missing = scratch_ / "missing.sl";
    // Only the file name is checked in the message, and the front end's wording is left free.
    EXPECT_NE(MessageOf([&] { LightObject(missing, "1", RibParameterList()); }).find("missing.sl"),
              std::string::npos);
    // A FIFO would keep the parser waiting for a writer.
    const std::string fifo = scratch_ / "fifo.sl";
    // The FIFO is made with no writer, and building a light from it must end with an error rather
    // than block.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(MessageOf([&] { LightObject(fifo, "1", RibParameterList()); }), "Could not open input stream: " + fifo);
    const std::string broken = scratch_.Write("broken.sl", "light l(float a = ) { }\n");
    try {
        LightObject light(broken, "1", RibParameterList());
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        // The path may sit in the first or the last message of the exception, so the two are
        // joined before searching.
        EXPECT_NE(String(e.Messages().front() + e.Messages().back()).find("broken.sl"), std::string::npos);
    }
}

// A default of a number type is read whole or not at all: numbers and
// arithmetic on them give their values; any other default stores nothing,
// so that the light starts at 0, with one warning per shader file and
// parameter, and the light imports.
TEST_F(LightObjectTest, APointDefaultWithAComponentThatIsNoNumberStartsAtZero) {
    const struct {
        const char* file;
        const char* formal;
        const char* value;  // null: none stored
        bool warned;
    } cases[] = {
        {"negated.sl", "point p = point \"shader\" (0, 0, - 1)", "0 0 -1", false},
        {"product.sl", "point p = point(1, 2, 3*1)", "1 2 3", false},
        {"calls.sl", "point p = point \"shader\" (sin(0),cos(0),sin(1))", nullptr, true},
        {"first.sl", "point p = point \"shader\" (sin(0),2,3)", nullptr, true},
        {"float.sl", "float p = sin(0)", nullptr, true},
        {"divide.sl", "float p = 1/0", nullptr, true},
        {"colour.sl", "color p = color (1, 0.5, sin(0))", nullptr, true},
        {"sum.sl", "vector p = vector (1, 0.5, 0) + vector(0)", nullptr, true},
        {"variable.sl", "float p = base", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formal);
        // Each file adds a global float and a second formal q = 1 after p. A default of p that
        // stores nothing must not stop q being completed to "1 1 1".
        const std::string path =
            scratch_.Write(c.file, std::string("float base = 1;\nlight l(") + c.formal + "; point q = 1;) { Cl = 1; }");
        // The warning names the full path and the parameter.
        const std::string warning = "Warning: " + path + ": the default of p is not a constant; it starts at 0\n";
        ::testing::internal::CaptureStderr();
        // Two lights with handles "1" and "2" read the same file. The captured stderr must hold
        // the warning at most once, so the second reading stays silent.
        std::unique_ptr<LightObject> first, second;
        const std::string failure = MessageOf([&] {
            first = std::make_unique<LightObject>(path, "1", RibParameterList());
            second = std::make_unique<LightObject>(path, "2", RibParameterList());
        });
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(failure, "(no exception)");
        ASSERT_NE(second, nullptr);
        for (const LightObject* light : {first.get(), second.get()}) {
            String value;
            // GetText is false when the default stored nothing. For example, first.sl fails on
            // sin(0) in the first component although 2 and 3 are numbers, while product.sl's 3*1
            // gives 3 and keeps "1 2 3".
            EXPECT_EQ(light->GetText("p", value), c.value != nullptr);
            if (c.value) {
                EXPECT_EQ(value, c.value);
            }
        }
        EXPECT_EQ(second->Text("q"), "1 1 1");
        EXPECT_EQ(warnings, c.warned ? warning : "");
    }
}

TEST_F(LightObjectTest, ARulePatternThatIsNotValidStopsTheLight) {
    // The second rule line opens a bracket it never closes, so its pattern cannot be compiled.
    WriteRules("point-from:manipulate=light-from\n[from:type=vector\n");
    const std::string message = MessageOf([&] { FixtureLight("pointlight.sl"); });
    // A rfind at position 0 tests a prefix: the message must begin with the pattern error and
    // quote the bad pattern after "): ".
    EXPECT_EQ(message.rfind("Regular expression not valid (", 0), 0u) << message;
    EXPECT_NE(message.find("): [from"), std::string::npos) << message;
}

TEST_F(LightObjectTest, AnnotationsMergeIntoTheDescriptionsOfTheLightsParameters) {
    const auto light = FixtureLight("tintedpointlight.sl");
    Resources* intensity = nullptr;
    // The annotations of the tinted fixture add range, format and type to the rule's description
    // of intensity, and give lightcolor the colour role.
    ASSERT_TRUE(light->EditDescriptions().GetResources("intensity", intensity));
    EXPECT_EQ(intensity->Text("range"), "0:10:0.1:10");
    EXPECT_EQ(intensity->Text("format"), "%.2f");
    EXPECT_EQ(intensity->Text("type"), "float_slider");
    EXPECT_EQ(light->manipulate_roles,
              (std::map<String, String>{{"light-colour", "lightcolor"}, {"light-from", "from"}}));

    // An annotation naming a parameter the shader lacks raises, and so does one whose word after
    // the name is manipulate with no value.
    EXPECT_EQ(MessageOf([&] { Light("// VIREO strength range=0:1\nlight l(float intensity = 1;) { Cl = 1; }"); }),
              "Key not found (strength)");
    EXPECT_EQ(MessageOf([&] { Light("// VIREO intensity manipulate\nlight l(float intensity = 1;) { Cl = 1; }"); }),
              "Key not found (manipulate)");
}

// A shader saved with CR LF line ends annotates as one saved with LF; an
// annotation of a parameter the light does not have names the shader.
TEST_F(LightObjectTest, AnnotationsReadAlikeWithCrLfAndFailuresNameTheShader) {
    // Annotation lines end in CR LF and must yield the same range as LF lines would.
    const auto light = Light("// VIREO lightcolor\r\n// VIREO intensity range=0:2\r\n"
                             "light l(float intensity = 1; color lightcolor = 1;) { Cl = intensity * lightcolor; }\r\n");
    Resources* intensity = nullptr;
    ASSERT_TRUE(light->EditDescriptions().GetResources("intensity", intensity));
    EXPECT_EQ(intensity->Text("range"), "0:2");
    try {
        Light("// VIREO strength range=0:1\r\nlight l(float intensity = 1;) { Cl = 1; }\r\n");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        // The key error comes first, and the last message names the shader the annotation came
        // from.
        EXPECT_EQ(e.Messages().front(), "Key not found (strength)");
        EXPECT_EQ(e.Messages().back(), "In the annotations of " + scratch_ / "light.sl");
    }
}

TEST_F(LightObjectTest, OfTwoParametersClaimingARoleTheLaterWins) {
    // The rule also gives a point named origin the light-from role, so both formals claim it.
    WriteRules("point-origin:manipulate=light-from\n");
    const auto later = Light("light l(point from = point \"shader\" (1,1,1); point origin = 2;) { Cl = 1; }");
    EXPECT_EQ(later->manipulate_roles.at("light-from"), "origin");
    // Origin is declared second and wins, so the frame stands at its "2 2 2".
    EXPECT_EQ(later->LightFrame(), PositionMatrix(V3(2, 2, 2)));
    const auto earlier = Light("light l(point origin = 2; point from = point \"shader\" (1,1,1);) { Cl = 1; }");
    EXPECT_EQ(earlier->manipulate_roles.at("light-from"), "from");

    // The map keeps a role whose parameter lost it until another claims it.
    earlier->ChangeMatrix("", TranslationMatrix(5, 6, 7));
    // The role still names from, so the drag's position goes there and origin keeps its default.
    EXPECT_EQ(earlier->Text("from"), "5 6 7");
    EXPECT_EQ(earlier->Text("origin"), "2 2 2");
}

// The frame expected of a light at from aiming at to, computed in doubles:
// rows x, y, z and the origin, z the unit direction, x and y unit vectors
// perpendicular to it and to each other.
void ExpectFrame(const Matrix& m, const V3& from, const V3& to) {
    const double d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i) {
        // Only z is fixed by the direction. The x and y rows may be any perpendicular unit pair,
        // so they are checked by the dot products below.
        EXPECT_NEAR(m[2][i], d[i] / length, 1e-6) << "z " << i;
        // The last column must be 0 0 0 1, so the frame is affine.
        EXPECT_EQ(m[i][3], 0) << i;
    }
    EXPECT_EQ(m[3][0], from.x);
    EXPECT_EQ(m[3][1], from.y);
    EXPECT_EQ(m[3][2], from.z);
    EXPECT_EQ(m[3][3], 1);
    // The products are summed in doubles, so the 1e-6 tolerance measures the frame and not the
    // summing.
    const auto dot = [&](int a, int b) { return double(m[a][0]) * m[b][0] + double(m[a][1]) * m[b][1] + double(m[a][2]) * m[b][2]; };
    EXPECT_NEAR(dot(0, 0), 1, 1e-6);
    EXPECT_NEAR(dot(1, 1), 1, 1e-6);
    EXPECT_NEAR(dot(0, 1), 0, 1e-6);
    EXPECT_NEAR(dot(0, 2), 0, 1e-6);
    EXPECT_NEAR(dot(1, 2), 0, 1e-6);
}

TEST_F(LightObjectTest, TheLightFrameStandsAtFromWithItsZAxisTowardTo) {
    const auto spot = FixtureLight("spotlight.sl", {{"from", "1 2 3"}, {"to", "2 4 5"}});
    // From (1, 2, 3) toward (2, 4, 5) the direction is (1, 2, 2), of length 3, so the z row must
    // be (1/3, 2/3, 2/3).
    ExpectFrame(spot->LightFrame(), V3(1, 2, 3), V3(2, 4, 5));
    const auto point = FixtureLight("pointlight.sl", {{"from", "1 -2 0.5"}});
    // A light without a target keeps an unturned frame and only moves its origin to from.
    EXPECT_EQ(point->LightFrame(), Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, -2, 0.5f, 1));
    // The ambient fixture has no position, so its frame is the identity.
    EXPECT_EQ(FixtureLight("ambientlight.sl")->LightFrame(), IDENTITY_MATRIX);
    // A position of fewer than three numbers.
    const auto bad = FixtureLight("pointlight.sl", {{"from", "1 2 x"}});
    // The bad text is accepted when the light is built and fails only when the frame reads it,
    // with the assertion's own text.
    EXPECT_EQ(MessageOf([&] { bad->LightFrame(); }), "Assert failed: sscanf(value,\"%f %f %f\",&x,&y,&z)==3");
}

// Both points are carried through the matrix with a divide by w. In the projective case, from is
// the origin's image: the last row (2, 4, 6), w 1. The target (0, 0, 1) gives (2, 4, 7) with w 2,
// which is "1 2 3.5".
TEST_F(LightObjectTest, ChangeMatrixWritesThePositionAndTheFramesUnitPointAlongZ) {
    Matrix projective;  // w of the point (0, 0, 1) is 2
    projective[2][3] = 1;
    projective[3][0] = 2;
    projective[3][1] = 4;
    projective[3][2] = 6;
    struct Case {
        const char* name;
        Matrix matrix;
        const char* from;
        const char* to;
    };
    // Texts are written with nine significant digits of a float, so 0.1f shows as 0.100000001 and
    // 123456.7f as 123456.703, and the target adds one along z.
    const Case cases[] = {
        {"identity", IDENTITY_MATRIX, "0 0 0", "0 0 1"},
        // Row vectors: x Rx(90) takes z to -y.
        {"turned and moved", RotationXMatrix(90) * TranslationMatrix(1, 2, 3), "1 2 3", "1 1 3"},
        {"projective", projective, "2 4 6", "1 2 3.5"},
        {"fractions", TranslationMatrix(0.1f, 1e-3f, 123456.7f), "0.100000001 0.00100000005 123456.703",
         "0.100000001 0.00100000005 123457.703"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto spot = FixtureLight("spotlight.sl");
        // The spot gets "ignored" as the name and the point gets "". The expected texts are alike
        // for both, so the name plays no part in what is written.
        spot->ChangeMatrix("ignored", c.matrix);
        EXPECT_EQ(spot->Text("from"), c.from);
        EXPECT_EQ(spot->Text("to"), c.to);
        // A light without a target changes only its position.
        const auto point = FixtureLight("pointlight.sl");
        point->ChangeMatrix("", c.matrix);
        // The point light has no to, so the target computed from the frame is dropped and the
        // other values stay at their defaults.
        EXPECT_EQ(Values(*point), (Texts{{"intensity", "1"}, {"lightcolor", "1 1 1"}, {"from", c.from}}));
    }
}

TEST_F(LightObjectTest, AManipulatorDragKeepsTheTargetOneUnitFromThePosition) {
    for (const bool move : {true, false}) {
        SCOPED_TRACE(move ? "moved" : "turned");
        const auto spot = FixtureLight("spotlight.sl", {{"from", "0.5 0 0"}, {"to", "0.5 3 4"}});
        ManipulatorSystem system;
        // The window is 400 by 400 pixels, with the scene 10 units in front of the eye.
        system.state.camera.width = system.state.camera.height = 400;
        system.state.camera.model = TranslationMatrix(0, 0, -10);
        // The loop flag sets the mode: the moved pass expects from to change, and the turned pass
        // expects it to stay at 0.5 0 0.
        system.state.mode = move;
        system.state.previous_mode = !move;
        spot->CreateManipulators(system);
        ASSERT_EQ(system.Manipulators().size(), 1u);
        auto* manipulator = dynamic_cast<MatrixManipulator*>(system.Manipulators()[0].get());
        ASSERT_NE(manipulator, nullptr);
        EXPECT_EQ(manipulator->Name(), "");
        // The manipulator starts from the light frame, which stands at from with z toward to.
        EXPECT_EQ(manipulator->Value(), spot->LightFrame());
        // A free drag from the light's window position.
        const V3 w = TransformPoint(V3(0.5f, 0, 0), system.state.camera.WorldToScreen());
        manipulator->Press(system.state, Manipulator::CENTRE_HANDLE, w.x, w.y);
        manipulator->Drag(system.state, Manipulator::CENTRE_HANDLE, w.x + 30, w.y + 20);
        manipulator->Release(system.state, Manipulator::CENTRE_HANDLE, w.x + 30, w.y + 20);
        float f[3], t[3];
        ASSERT_EQ(std::sscanf(spot->Text("from").c_str(), "%f %f %f", &f[0], &f[1], &f[2]), 3);
        ASSERT_EQ(std::sscanf(spot->Text("to").c_str(), "%f %f %f", &t[0], &t[1], &t[2]), 3);
        const double distance =
            std::sqrt(std::pow(t[0] - f[0], 2) + std::pow(t[1] - f[1], 2) + std::pow(t[2] - f[2], 2));
        // The target began 5 units away along (0, 3, 4). After any drag, to is rewritten one unit
        // along the frame's z, so the distance becomes 1.
        EXPECT_NEAR(distance, 1, 1e-5);
        if (move) {
            EXPECT_NE(spot->Text("from"), "0.5 0 0");
            // Moving keeps the unit direction (0, 0.6, 0.8), so the y difference stays 0.6.
            EXPECT_NEAR(t[1] - f[1], 0.6, 1e-5);  // moving keeps the direction
        } else {
            EXPECT_EQ(spot->Text("from"), "0.5 0 0");
            EXPECT_GT(std::abs(t[1] - f[1] - 0.6), 1e-3);  // turning changes it
        }
    }
}

TEST_F(LightObjectTest, OneIlluminationStatementMakesALightNotAmbient) {
    EXPECT_TRUE(FixtureLight("ambientlight.sl")->IsAmbient());
    EXPECT_FALSE(FixtureLight("pointlight.sl")->IsAmbient());
    EXPECT_FALSE(FixtureLight("distantlight.sl")->IsAmbient());
    EXPECT_FALSE(FixtureLight("spotlight.sl")->IsAmbient());
    const auto twice = Light(
        "light l(point from = point \"shader\" (0,0,0);) {\n"
        "  illuminate(from) Cl = 1;\n  solar(vector(0,0,1), 0) Cl = 2;\n}\n");
    // Two statements are refused only when IsAmbient is asked. Building the light succeeded.
    EXPECT_EQ(MessageOf([&] { twice->IsAmbient(); }), "Unsupported multiple illumination statements in light shader");
}

// The Cg stand-in in record mode with a context of the system's.
class LightCgTest : public LightObjectTest {
protected:
    void SetUp() override {
        LightObjectTest::SetUp();
        CgStandIn::SetMode(CgStandIn::Mode::RECORD);
        context_ = std::make_unique<CgContext>(true);
    }
    // Teardown runs in reverse of setup. The context goes first, then error handling and any
    // pending error are cleared. The GLSL mode and an empty journal are restored so later tests
    // start clean.
    void TearDown() override {
        context_.reset();
        cgSetErrorCallback(nullptr);
        CgContext::SetErrorReporting(false);
        cgGetError();
        CgStandIn::SetMode(CgStandIn::Mode::GLSL);
        CgStandIn::ResetJournal();
    }
    std::unique_ptr<CgContext> context_;
};

// A fragment program that declares the uniforms of a light with handle "7".
const char* const LIGHT_PROGRAM = R"(float4 main(uniform float ___light_7_intensity,
			uniform float3 ___light_7_lightcolor,
			uniform float3 ___light_7_from,
			uniform float ___light_7_ratio) : COLOR
	{
	return float4(___light_7_lightcolor*___light_7_intensity*___light_7_ratio+___light_7_from,1);
	}
)";

TEST_F(LightCgTest, SetCgParametersUploadsTheUniformFloatsColoursAndPoints) {
    // The shader also declares a varying float and a vector formal, and neither is uploaded.
    const std::string path = scratch_.Write(
        "light.sl",
        "light l(float intensity = 1; color lightcolor = 1; point from = point \"shader\" (0,0,0);\n"
        "        varying float ratio = 1; vector axis = 1;)\n"
        "{ illuminate(from) Cl = intensity * lightcolor * ratio; }\n");
    LightObject light(path, "7", RibParameters({{"intensity", "2.5"}, {"lightcolor", "0.25 0.5 1"}, {"from", "1 2 3"}}));
    CgProgram program(context_.get(), CgSourceText{LIGHT_PROGRAM}, CG_PROFILE_FP30, false);
    // The journal is cleared after the program is built, so only the calls of SetCgParameters are
    // seen.
    CgStandIn::ResetJournal();
    light.SetCgParameters(program);
    std::vector<std::string> sets;
    for (const CgStandIn::Call& call : CgStandIn::Journal())
        if (call.function.rfind("cgGLSetParameter", 0) == 0) sets.push_back(call.Text());
    // Each journal entry names the program handle, then the uniform.
    const std::string p = CgStandIn::HandleText(program.Program());
    // Uniform names are "___light_", the handle, "_" and the parameter name. Floats go up with the
    // 1f call and three-word texts with 3fv, in the shader's declaration order.
    EXPECT_EQ(sets, (std::vector<std::string>{
                        "cgGLSetParameter1f(" + p + "/___light_7_intensity, 2.5)",
                        "cgGLSetParameter3fv(" + p + "/___light_7_lightcolor, {0.25, 0.5, 1})",
                        "cgGLSetParameter3fv(" + p + "/___light_7_from, {1, 2, 3})",
                    }));
    EXPECT_EQ(CgStandIn::Record(program.Parameter("___light_7_from", RAISE_ERROR)).values,
              (std::vector<float>{1, 2, 3}));

    // A float that is no number is 0; a point of two numbers is an error.
    light.SetParameter("intensity", "bright");
    light.SetParameter("from", "1 2 z");
    // The intensity text "bright" goes up as 0 before the point of two numbers stops the upload.
    EXPECT_EQ(MessageOf([&] { light.SetCgParameters(program); }),
              "Assert failed: sscanf(value,\"%f %f %f\",&x,&y,&z)==3");
    EXPECT_EQ(CgStandIn::Record(program.Parameter("___light_7_intensity", RAISE_ERROR)).values,
              std::vector<float>{0});
    // A program without the light's uniforms.
    const auto other = FixtureLight("pointlight.sl");
    // The fixture light has handle "1", so it looks for uniforms this program lacks and fails on
    // the first of them.
    EXPECT_EQ(MessageOf([&] { other->SetCgParameters(program); }), "Unknown parameter: ___light_1_intensity");
}

// Defaults that are no constants store nothing and go up as 0, the float
// as the colour and the point.
TEST_F(LightCgTest, DefaultsThatAreNoConstantsAreUploadedAsZero) {
    const std::string path = scratch_.Write(
        "light.sl",
        "light l(float intensity = sqrt(2); color lightcolor = color(1, sin(0), 1);\n"
        "        point from = point \"shader\" (0,0,1/0); varying float ratio = 1;)\n"
        "{ illuminate(from) Cl = intensity * lightcolor * ratio; }\n");
    ::testing::internal::CaptureStderr();
    std::unique_ptr<LightObject> light;
    EXPECT_EQ(MessageOf([&] { light = std::make_unique<LightObject>(path, "7", RibParameterList()); }),
              "(no exception)");
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(light, nullptr);
    // Each of the three defaults warns once while the light is built, and building still succeeds.
    for (const char* name : {"intensity", "lightcolor", "from"})
        EXPECT_NE(warnings.find(": the default of " + std::string(name) + " is not a constant"), std::string::npos)
            << warnings;
    CgProgram program(context_.get(), CgSourceText{LIGHT_PROGRAM}, CG_PROFILE_FP30, false);
    CgStandIn::ResetJournal();
    EXPECT_EQ(MessageOf([&] { light->SetCgParameters(program); }), "(no exception)");
    for (const char* name : {"___light_7_intensity", "___light_7_lightcolor", "___light_7_from"}) {
        const std::vector<float> values = CgStandIn::Record(program.Parameter(name, RAISE_ERROR)).values;
        // The float is checked for one 0 and the colour and point for three 0s, so the uniforms
        // are set even though no text was stored.
        EXPECT_EQ(values, std::vector<float>(values.size() == 1 ? 1 : 3, 0.0f)) << name;
        EXPECT_FALSE(values.empty()) << name;
    }
}

// The relit preview lights from where the renderer places the light: points
// go up carried by the light's transform, colours and floats unchanged. A
// light its transform takes beyond the numbers is not drawn and adds
// nothing: no intensity, no colour, its points where it has them itself,
// nothing that is not finite; the transform or only the point it carries
// may be what overflows.
TEST_F(LightCgTest, PointsAreUploadedWhereTheLightsTransformPlacesThem) {
    const std::string path = scratch_.Write(
        "light.sl",
        "light l(float intensity = 1; color lightcolor = 1; point from = point \"shader\" (0,0,0);\n"
        "        varying float ratio = 1;)\n"
        "{ illuminate(from) Cl = intensity * lightcolor * ratio; }\n");
    const struct {
        const char* name;
        Matrix placement;
        const char* from;
        const char* placed;
        float intensity;
        std::vector<float> lightcolor, uploaded_from;
    } cases[] = {
        {"a light moved and scaled", ScaleMatrix(2, 2, 2) * TranslationMatrix(10, 0, 0), "1 2 3", "", 2, {1, 2, 3},
         {12, 4, 6}},
        {"a transform that is not finite", ScaleMatrix(1e38f, 1e38f, 1e38f) * ScaleMatrix(1e38f, 1e38f, 1e38f),
         "1 0 0", "its transform is not finite", 0, {0, 0, 0}, {1, 0, 0}},
        {"a point carried beyond the numbers", ScaleMatrix(1e30f, 1e30f, 1e30f), "1e10 0 0",
         "its transform is not finite", 0, {0, 0, 0}, {1e10f, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LightObject light(path, "7", RibParameters({{"intensity", "2"}, {"lightcolor", "1 2 3"}, {"from", c.from}}));
        // An empty result means the light was placed, and otherwise the text tells why it is not
        // drawn.
        EXPECT_EQ(light.SetPlacement(Imath::M44d(c.placement)), c.placed);
        CgProgram program(context_.get(), CgSourceText{LIGHT_PROGRAM}, CG_PROFILE_FP30, false);
        light.SetCgParameters(program);
        const struct {
            const char* uniform;
            std::vector<float> values;
        } rows[] = {
            {"___light_7_intensity", {c.intensity}},
            {"___light_7_lightcolor", c.lightcolor},
            {"___light_7_from", c.uploaded_from},
        };
        for (const auto& row : rows)
            EXPECT_EQ(CgStandIn::Record(program.Parameter(row.uniform, RAISE_ERROR)).values, row.values)
                << row.uniform;
        // The texts stay as they were, to be edited.
        EXPECT_EQ(light.Text("intensity"), "2");
        EXPECT_EQ(light.Text("lightcolor"), "1 2 3");
        EXPECT_EQ(light.Text("from"), c.from);
    }
}

// Texts are numbers in the "C" locale whatever locale the process has
// selected: read for the frame and the uniforms, written by a drag.
TEST_F(LightCgTest, TextsReadAndWriteAlikeUnderAGermanLocale) {
    // The German locale writes a decimal comma, so any reading or writing that follows the process
    // locale would misread "2.5".
    Nelo::testing::ScopedLocale german(LC_NUMERIC, "de_DE.UTF-8");
    if (!german.Active()) {
        // Whether a missing locale fails or skips depends on MissingToolsFail.
        if (Nelo::testing::MissingToolsFail()) FAIL() << "the de_DE.UTF-8 locale is missing: scripts/install-deps.sh";
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    }
    const std::string path = scratch_.Write(
        "light.sl",
        "light l(float intensity = 1; color lightcolor = 1; point from = point \"shader\" (0,0,0);\n"
        "        point to = point \"shader\" (0,0,1); varying float ratio = 1;)\n"
        "{ illuminate(from) Cl = intensity * lightcolor * ratio; }\n");
    LightObject light(path, "7",
                      RibParameters({{"intensity", "2.5"}, {"lightcolor", "0.25 0.5 1"}, {"from", "0.5 1.25 2"},
                                     {"to", "0.5 1.25 3"}}));
    // The frame is read from "0.5 1.25 2" under the comma locale and must still stand at those
    // numbers.
    ExpectFrame(light.LightFrame(), V3(0.5f, 1.25f, 2), V3(0.5f, 1.25f, 3));
    const char* const source = R"(float4 main(uniform float ___light_7_intensity,
			uniform float3 ___light_7_lightcolor,
			uniform float3 ___light_7_from,
			uniform float3 ___light_7_to) : COLOR
	{
	return float4(___light_7_lightcolor*___light_7_intensity+___light_7_from+___light_7_to,1);
	}
)";
    CgProgram program(context_.get(), CgSourceText{source}, CG_PROFILE_FP30, false);
    light.SetCgParameters(program);
    EXPECT_EQ(CgStandIn::Record(program.Parameter("___light_7_intensity", RAISE_ERROR)).values,
              std::vector<float>{2.5f});
    EXPECT_EQ(CgStandIn::Record(program.Parameter("___light_7_lightcolor", RAISE_ERROR)).values,
              (std::vector<float>{0.25f, 0.5f, 1}));
    light.ChangeMatrix("", TranslationMatrix(1.5f, -0.25f, 2.75f));
    // The drag writes points with a decimal point, not a comma, and the target again lands one
    // unit along z.
    EXPECT_EQ(light.Text("from"), "1.5 -0.25 2.75");
    EXPECT_EQ(light.Text("to"), "1.5 -0.25 3.75");
}

TEST_F(LightCgTest, ADefaultConstructedLightShowsNothingAndHasNoShader) {
    // A light built without a shader has no parameters, an identity frame, no pick and no
    // manipulators.
    LightObject light;
    EXPECT_TRUE(light.ParameterTypes().empty());
    EXPECT_EQ(light.LightFrame(), IDENTITY_MATRIX);
    Picker<Object*> picker(50, 50, IDENTITY_MATRIX, 1e30f);
    light.Pick(picker);
    EXPECT_FALSE(picker.found);
    ManipulatorSystem system;
    light.CreateManipulators(system);
    EXPECT_TRUE(system.Manipulators().empty());
    CgProgram program(context_.get(), CgSourceText{LIGHT_PROGRAM}, CG_PROFILE_FP30, false);
    // Anything that needs the shader reaches a null pointer and raises instead of crashing.
    EXPECT_EQ(MessageOf([&] { light.SetCgParameters(program); }), "Tried to dereference NULL pointer");
    EXPECT_EQ(MessageOf([&] { light.IsAmbient(); }), "Tried to dereference NULL pointer");
}

TEST_F(LightObjectTest, ALightIsPickedAtItsWindowPosition) {
    Camera camera;
    camera.width = 200;
    camera.height = 120;
    camera.model = TranslationMatrix(0, 0, -10);
    // By hand: a focal length of 100 / tan(15 degrees) pixels, the image
    // centre at (100, 60), the light 10 units in front.
    const double focal = 100 / std::tan(15 * M_PI / 180);
    // The focal length is 100 / tan(15°), about 373.2 pixels. The light at (1, 0.5) and depth 10
    // lands at about x = 137.32 and y = 78.66.
    const float x = float(100 + focal * 1 / 10), y = float(60 + focal * 0.5 / 10);
    const auto light = FixtureLight("pointlight.sl", {{"from", "1 0.5 0"}});
    struct Case {
        float dx, dy, limit;
        bool found;
    };
    // An offset of (3, 4) is 5 pixels away: a limit of 5.01 finds it, while a limit of exactly 5
    // does not, so a hit must be strictly nearer than the limit. The (-30, 0) offset lies outside
    // its limit of 20.
    const Case cases[] = {{0, 0, 1, true}, {3, 4, 5.01f, true}, {3, 4, 5, false}, {-30, 0, 20, false}};
    // A light behind the eye projects, mirrored, onto the window where it is
    // never drawn: a right-click there does not select it.
    const auto behind = FixtureLight("pointlight.sl", {{"from", "-1 -0.5 20"}});
    const Vector3<float> image = TransformPoint(V3(-1, -0.5f, 20), camera.WorldToScreen());
    Picker<Object*> behind_picker(image.x, image.y, camera.WorldToScreen(), 100);
    // The picker sits on the mirrored image and allows 100 pixels, but the light behind the eye is
    // still not offered.
    behind->Pick(behind_picker);
    EXPECT_FALSE(behind_picker.found);
    for (const Case& c : cases) {
        Picker<Object*> picker(x + c.dx, y + c.dy, camera.WorldToScreen(), c.limit);
        light->Pick(picker);
        EXPECT_EQ(picker.found, c.found) << c.dx << " " << c.dy << " " << c.limit;
        if (c.found) {
            EXPECT_EQ(picker.best, light.get());
            // A hit narrows the picker's limit to the hit's distance, here hypot(3, 4) = 5.
            EXPECT_NEAR(picker.limit, std::hypot(c.dx, c.dy), 1e-3);
        }
    }
}

}  // namespace light_object_test
}  // namespace
}  // namespace Nelo::Kestrel
