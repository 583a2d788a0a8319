// A shader object's surface translated, compiled and drawn through the Cg
// stand-in's GLSL mode on Mesa, with the object's values as the uniforms.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/lighting/scene/edit_resources.h"
#include "apps/lighting/scene/shader_object.h"
#include "apps/lighting/shading/general_shader.h"
#include "core/tests/scratch_directory.h"
#include "gl/cg_program.h"
#include "gl/tests/support/gl_fixture.h"
#include "language/babel/function_definition.h"
#include "language/babel/statement.h"
#include "language/rsl/system.h"
#include "platform/cg/cg_testing.h"

#include <GL/gl.h>

namespace Nelo::Kestrel {
namespace shader_object_glsl_test {

// On the test display, with edit rules from a home of the test's own.
class ShaderObjectGlslTest : public Nelo::testing::GlFixture {
protected:
    ShaderObjectGlslTest() : home_("HOME", scratch_.Path().c_str()) { EditResources::ForgetRuleLines(); }
    ~ShaderObjectGlslTest() override { EditResources::ForgetRuleLines(); }
    void SetUp() override {
        GlFixture::SetUp();
        CgStandIn::SetMode(CgStandIn::Mode::GLSL);
    }

    // The red, green and blue bytes of a quad drawn with the surface of the
    // shader file, its uniforms set from the object's values.
    std::string Shade(const std::string& file, const char* kd, const char* tint) {
        ShaderObject object(std::string(NELO_TEST_DATA) + "/" + file);
        object.SetParameter("Kd", kd);
        object.SetParameter("tint", tint);

        GeneralShader shader;
        shader.FillTable();
        shader.AddVertexInput("float4", "___0", "POSITION");
        shader.AddVarying("float4", "HPOS", "POSITION");
        shader.AddVertexParameter("uniform float4x4", "model_view_projection", "");
        shader.AddVertexCode("OUT.HPOS=mul(model_view_projection,IN.___0);");
        shader.AddFragmentParameter("uniform float", "Kd", "");
        shader.AddFragmentParameter("uniform float3", "tint", "");
        shader.AddFragmentDeclaration("float3 Ci=float3(0,0,0);");
        auto& surface = dynamic_cast<Babel::UserFunction&>(*object.system->Surface());
        for (const Babel::Statement* statement : surface.body->statements)
            shader.AddFragmentCode(shader.StatementCode(statement));
        shader.AddFragmentCode("return float4(Ci,1);");
        shader.Compile();

        buffer_->Ortho2D();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        object.SetCgParameters(*shader.fragment_program);
        shader.Bind();
        glBegin(GL_QUADS);
        glVertex2f(0, 0), glVertex2f(32, 0), glVertex2f(32, 32), glVertex2f(0, 32);
        glEnd();
        shader.Unbind();
        unsigned char pixel[4] = {};
        glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]);
    }

    Nelo::testing::ScratchDirectory scratch_;

private:
    Nelo::testing::ScopedEnvironment home_;
};

// Kd times the tint, by hand: 0.8 x (1, 0.5, 0.25) x 255 = (204, 102, 51);
// then the values edited, as the next draw uploads them.
TEST_F(ShaderObjectGlslTest, TheObjectsValuesShadeTheTranslatedSurface) {
    EXPECT_EQ(Shade("tinted.sl", "0.8", "1 0.5 0.25"), "204 102 51");
    EXPECT_EQ(Shade("tinted.sl", "0.5x", "0 1 0.5"), "0 128 64");
}

// A local colour declared from a float: "float3 c=Kd;".
TEST_F(ShaderObjectGlslTest, ALocalColourFromAFloatShades) {
    EXPECT_EQ(Shade("tinted_local.sl", "0.8", "1 0.5 0.25"), "204 102 51");
}

}  // namespace shader_object_glsl_test
}  // namespace Nelo::Kestrel
