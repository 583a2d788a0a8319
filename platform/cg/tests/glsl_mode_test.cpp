// The GLSL mode on the test display: programs shade on Mesa.

#include <Cg/cg.h>
#include <Cg/cgGL.h>
#include <gtest/gtest.h>

#include <Imath/ImathMatrix.h>
#include <Imath/half.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "gl/tests/support/gl_fixture.h"
#include "platform/cg/cg_glsl.h"
#include "platform/cg/cg_testing.h"
#include "platform/cg/tests/cg_test_support.h"

// After GoogleTest, which has names that Xlib's macros would replace.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace Nelo::CgStandIn {
namespace {

using testing::LineOf;
using testing::MessageOf;
using testing::RaisingCallback;
using testing::ReadFixture;
using testing::ReadListingLine;

using Rgb = std::array<int, 3>;

// Each test gets a GL context in GLSL mode, a fresh Cg context and an error callback that raises.
// Textures made through RectangleTexture are kept in textures_ and deleted at teardown.
class CgGlslTest : public Nelo::testing::GlFixture {
protected:
    // The GL fixture is set up first so that a context exists before the mode is chosen and the Cg
    // context is created. The clear to opaque black means any pixel a draw misses reads (0, 0, 0).
    void SetUp() override {
        GlFixture::SetUp();
        SetMode(Mode::GLSL);
        // With RaisingCallback installed, a Cg error interrupts the failing call. Tests that
        // expect an error capture its text through MessageOf and compare it with "Cg error: " plus
        // cgGetErrorString.
        cgSetErrorCallback(RaisingCallback);
        context_ = cgCreateContext();
        buffer_->Ortho2D();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The callback is removed first, so the cleanup calls below cannot raise partway through. Both
    // profiles are disabled before the context that owns their programs is destroyed.
    void TearDown() override {
        cgSetErrorCallback(nullptr);
        cgGLDisableProfile(CG_PROFILE_VP30);
        cgGLDisableProfile(CG_PROFILE_FP30);
        cgDestroyContext(context_);
        // Reading the error here discards anything left pending, so it cannot carry into the next
        // test.
        cgGetError();
        for (GLuint texture : textures_) glDeleteTextures(1, &texture);
        // This runs after the textures are deleted, so it also catches GL errors left by the test
        // body or by the cleanup itself.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        GlFixture::TearDown();
        ResetJournal();
    }

    // No entry name and no compiler arguments are passed. A failed compile reaches the test
    // through the raising callback.
    CGprogram Compile(const std::string& source, CGprofile profile) {
        return cgCreateProgram(context_, CG_SOURCE, source.c_str(), profile, nullptr, nullptr);
    }
    CGprogram CompileFixture(const char* name, CGprofile profile) { return Compile(ReadFixture(name), profile); }
    // Building a std::string from a null pointer is undefined, so a missing listing is returned as
    // "(null)". This lets it be compared and streamed into failure messages.
    std::string Listing() const {
        const char* listing = cgGetLastListing(context_);
        return listing ? listing : "(null)";
    }

    // The application's order: bind and enable the vertex program, then the
    // fragment program; a null program leaves its profile off.
    static void BindPair(CGprogram vertex, CGprogram fragment) {
        if (vertex) {
            cgGLBindProgram(vertex);
            // Each profile is enabled only after its program is bound.
            cgGLEnableProfile(CG_PROFILE_VP30);
        }
        if (fragment) {
            cgGLBindProgram(fragment);
            cgGLEnableProfile(CG_PROFILE_FP30);
        }
    }
    // Disabling both profiles is also what leaves GL_CURRENT_PROGRAM at 0, as the linked-pair test
    // checks.
    static void UnbindPair() {
        cgGLDisableProfile(CG_PROFILE_VP30);
        cgGLDisableProfile(CG_PROFILE_FP30);
    }

    // Binds a program and loads its state matrix, as the application's Bind does.
    static void BindWithMatrix(CGprogram vertex) {
        cgGLBindProgram(vertex);
        // The state matrix is taken from GL at this call. A GL matrix changed later only reaches
        // the program when this runs again, as AGlMatrixChangedAfterBindActsAtTheNextBind shows.
        cgGLSetStateMatrixParameter(cgGetNamedParameter(vertex, "model_view_projection"),
                                    CG_GL_MODELVIEW_PROJECTION_MATRIX, CG_GL_MATRIX_IDENTITY);
    }

    // Draws one triangle through a geometry-mode pair, as cached geometry is
    // drawn: positions (IN.___0) and a second channel (IN.___1) of three
    // components each, from client arrays of the given GL types.
    static void DrawArrayTriangle(CGprogram vertex, CGprogram fragment, GLenum position_type,
                                  const void* positions, GLenum channel_type, const void* channel_values) {
        // Indices 0, 1 and 2 pick the three vertices once each. The range 0..3 passed to
        // glDrawRangeElements bounds every index used.
        const unsigned int indices[] = {0, 1, 2};
        CGparameter position = cgGetNamedParameter(vertex, "IN.___0");
        CGparameter channel = cgGetNamedParameter(vertex, "IN.___1");
        // Stride 0 means each array is tightly packed, three components per vertex.
        cgGLSetParameterPointer(position, 3, position_type, 0, positions);
        cgGLSetParameterPointer(channel, 3, channel_type, 0, channel_values);
        // Client states are enabled before the programs are bound, and they stay on until after
        // the draw.
        cgGLEnableClientState(position);
        cgGLEnableClientState(channel);
        // The vertex program is bound with its matrix and its profile enabled, then the fragment
        // program is bound. This is the same order BindPair uses.
        BindWithMatrix(vertex);
        cgGLEnableProfile(CG_PROFILE_VP30);
        cgGLBindProgram(fragment);
        cgGLEnableProfile(CG_PROFILE_FP30);
        glDrawRangeElements(GL_TRIANGLES, 0, 3, 3, GL_UNSIGNED_INT, indices);
        // The profiles are turned off before the client states. The geometry test then checks that
        // the attribute array was left disabled.
        UnbindPair();
        cgGLDisableClientState(position);
        cgGLDisableClientState(channel);
    }

    // A rectangle texture of one colour.
    GLuint RectangleTexture(int width, int height, std::array<unsigned char, 4> colour) {
        // width × height copies of the four colour bytes, one per texel. A 64 × 64 texture takes
        // 16384 bytes.
        std::vector<unsigned char> texels;
        for (int i = 0; i < width * height; ++i) texels.insert(texels.end(), colour.begin(), colour.end());
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        // Nearest filtering makes every sample return the exact stored colour, with no blending
        // between texels.
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // Unbinding here means any rectangle binding seen later comes from Cg's texture calls and
        // not from this helper. The image-mode diffuse test relies on this when it reads the
        // binding back.
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        // Recorded so TearDown deletes it.
        textures_.push_back(texture);
        return texture;
    }

    // A quad in pixels with texture coordinates in texels, as the image
    // layers draw theirs.
    static void DrawQuad(float x0, float y0, float x1, float y1, float s1, float t1) {
        // Rectangle textures take coordinates in texels, so s1, t1 of 64, 64 spans a whole 64 × 64
        // texture. Tests that sample no texture pass 1, 1. The corners go counter-clockwise from
        // (x0, y0).
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(x0, y0);
        glTexCoord2f(s1, 0);
        glVertex2f(x1, y0);
        glTexCoord2f(s1, t1);
        glVertex2f(x1, y1);
        glTexCoord2f(0, t1);
        glVertex2f(x0, y1);
        glEnd();
    }

    static Rgb Pixel(int x, int y) {
        unsigned char pixel[4] = {};
        // GL's window origin is at the bottom left. Alpha is read but dropped, since the cleared
        // alpha is always 1.
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2]};
    }

    // Created in SetUp and destroyed in TearDown. It is also the context whose last listing
    // Listing reads.
    CGcontext context_ = nullptr;
    std::vector<GLuint> textures_;
};

// Each channel is checked separately against the tolerance, so small rounding from float to byte
// is allowed. A failure names the channel that missed.
void ExpectNear(const Rgb& pixel, const Rgb& expected, int tolerance) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pixel[i], expected[i], tolerance) << "channel " << i;
}

TEST_F(CgGlslTest, ProfilesAreSupportedAndProgramsReadAsGlsl) {
    EXPECT_EQ(cgGLIsProfileSupported(CG_PROFILE_VP30), CG_TRUE);
    EXPECT_EQ(cgGLIsProfileSupported(CG_PROFILE_FP30), CG_TRUE);
    // A profile value outside the two supported ones reports false.
    EXPECT_EQ(cgGLIsProfileSupported(static_cast<CGprofile>(6150)), CG_FALSE);
    CGprogram program = CompileFixture("image_fragment.cg", CG_PROFILE_FP30);
    ASSERT_TRUE(cgIsProgram(program));
    // A successful compile leaves no listing.
    EXPECT_EQ(Listing(), "(null)");
    const std::string glsl = cgGetProgramString(program, CG_COMPILED_PROGRAM);
    // rfind with position 0 only matches at the start, so this checks the text begins with the
    // version line.
    EXPECT_EQ(glsl.rfind("#version 120\n", 0), 0u);
    for (const char* text : {"uniform sampler2DRect cgx_4_0_1_texture;", "texture2DRect(cgx_4_0_1_texture,cgv_1_uv)",
                             "vec3 P=vec3(0.0);", "L*=-1.0;", "{gl_FragColor=(vec4(Ci,Oi));return;}"})
        EXPECT_NE(glsl.find(text), std::string::npos) << text;
    // GLSL reserves identifiers that contain "__", so no such name may remain in the output.
    EXPECT_EQ(glsl.find("__"), std::string::npos);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

TEST_F(CgGlslTest, ImageModeDiffuseOfALightAt60DegreesReads64) {
    CGprogram vertex = CompileFixture("image_vertex.cg", CG_PROFILE_VP30);
    CGprogram fragment = CompileFixture("diffuse_fragment.cg", CG_PROFILE_FP30);
    ASSERT_TRUE(vertex && fragment);
    // A normal layer of (0, 0, 1) and a white distant light at 60 degrees to it.
    GLuint normals = RectangleTexture(64, 64, {0, 0, 255, 255});
    const float pi = 3.14159265f;
    // The light runs from (sin 60°, 0, cos 60°) toward the origin. Against the normal (0, 0, 1),
    // decoded from the blue texel 255, its cosine is 0.5.
    const float from[3] = {std::sin(pi / 3), 0, std::cos(pi / 3)};
    const float to[3] = {0, 0, 0};
    const float white[3] = {1, 1, 1};
    // The expected 64 comes out as Kd 0.5 × cos 60° 0.5 × intensity 1 × white 1 = 0.25, and 0.25 ×
    // 255 ≈ 64.
    cgGLSetParameter1f(cgGetNamedParameter(fragment, "Kd"), 0.5f);
    cgGLSetParameter1f(cgGetNamedParameter(fragment, "___light_1_intensity"), 1);
    cgGLSetParameter3fv(cgGetNamedParameter(fragment, "___light_1_lightcolor"), white);
    cgGLSetParameter3fv(cgGetNamedParameter(fragment, "___light_1_from"), from);
    cgGLSetParameter3fv(cgGetNamedParameter(fragment, "___light_1_to"), to);
    // The first sampler, which the translation test places on texture unit 0. That is why unit 0
    // is queried below.
    CGparameter sampler = cgGetNamedParameter(fragment, "___0_texture");
    cgGLSetTextureParameter(sampler, normals);
    cgGLEnableTextureParameter(sampler);
    BindWithMatrix(vertex);
    cgGLEnableProfile(CG_PROFILE_VP30);
    cgGLBindProgram(fragment);
    cgGLEnableProfile(CG_PROFILE_FP30);
    DrawQuad(0, 0, 64, 64, 64, 64);
    UnbindPair();
    cgGLDisableTextureParameter(sampler);
    // The centre and two near-corner pixels must all shade alike, since every texel holds the same
    // normal.
    for (auto [x, y] : {std::pair{32, 32}, {1, 1}, {62, 62}}) ExpectNear(Pixel(x, y), {64, 64, 64}, 1);
    // Disabling the texture parameter unbound the texture from its unit.
    GLint bound = -1;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

// The triangle's corners (-10,-10), (200,-10) and (-10,200) cover every pixel with x + y below
// 190, so pixel (20, 20) lies inside.
TEST_F(CgGlslTest, GeometryModeTakesAFloatAndANormalisedByteChannel) {
    CGprogram vertex = CompileFixture("colour_vertex.cg", CG_PROFILE_VP30);
    CGprogram fragment = CompileFixture("geometry_fragment.cg", CG_PROFILE_FP30);
    ASSERT_TRUE(vertex && fragment);
    // One triangle over the whole buffer: positions float[3], colours byte[3].
    const float positions[] = {-10, -10, 0, 200, -10, 0, -10, 200, 0};
    // Signed bytes are normalised by 127. Green 64 reads as 64/127 ≈ 0.504, and 0.504 × 255 ≈
    // 128.5, hence 129 within a tolerance of 1.
    const signed char colours[] = {127, 64, 0, 127, 64, 0, 127, 64, 0};
    DrawArrayTriangle(vertex, fragment, GL_FLOAT, positions, GL_BYTE, colours);
    // 127 reads as 1.0, 64 as 64/127.
    ExpectNear(Pixel(20, 20), {255, 129, 0}, 1);
    GLint enabled = -1;
    // DrawArrayTriangle disabled its client states, so this attribute array must be found off.
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

// Programs laid out as the surface generator writes them, which give scalars
// to vectors (Ci=0; Ci=Ka; Cl=intensity; float3 c=Kd;) as Cg allows.
TEST_F(CgGlslTest, ImageModeScalarsGivenToVectorsShadeAsInCg) {
    CGprogram vertex = CompileFixture("image_vertex.cg", CG_PROFILE_VP30);
    CGprogram fragment = CompileFixture("scalar_fragment.cg", CG_PROFILE_FP30);
    ASSERT_TRUE(vertex && fragment) << Listing();
    GLuint normals = RectangleTexture(64, 64, {0, 0, 255, 255});
    // A point light at (0, 0, 5) sits straight above the normal (0, 0, 1) that the texels hold.
    const float from[3] = {0, 0, 5};
    cgGLSetParameter1f(cgGetNamedParameter(fragment, "Ka"), 0.8f);
    cgGLSetParameter1f(cgGetNamedParameter(fragment, "Kd"), 0.5f);
    cgGLSetParameter1f(cgGetNamedParameter(fragment, "___light_pt_intensity"), 0.9f);
    cgGLSetParameter3fv(cgGetNamedParameter(fragment, "___light_pt_from"), from);
    CGparameter sampler = cgGetNamedParameter(fragment, "___0_texture");
    cgGLSetTextureParameter(sampler, normals);
    cgGLEnableTextureParameter(sampler);
    BindWithMatrix(vertex);
    cgGLEnableProfile(CG_PROFILE_VP30);
    cgGLBindProgram(fragment);
    cgGLEnableProfile(CG_PROFILE_FP30);
    DrawQuad(0, 0, 64, 64, 64, 64);
    UnbindPair();
    cgGLDisableTextureParameter(sampler);
    // The light faces the normal: Cl = 0.9 everywhere, the diffuse sum 0.9.
    // Ci = Ka Kd 0.9 + (-Kd)(0.25, 0, 0) + 1 (0, 0, 0.1) + (-Kd)(0, 0.2, 0)
    //    = (0.235, 0.26, 0.46).
    ExpectNear(Pixel(32, 32), {60, 66, 117}, 1);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

TEST_F(CgGlslTest, GeometryModeScalarsGivenToVectorsShadeAsInCg) {
    CGprogram vertex = CompileFixture("scalar_vertex.cg", CG_PROFILE_VP30);
    CGprogram fragment = CompileFixture("geometry_fragment.cg", CG_PROFILE_FP30);
    ASSERT_TRUE(vertex && fragment) << Listing();
    const float positions[] = {-10, -10, 0, 200, -10, 0, -10, 200, 0};
    // Every vertex carries the normal (0, 0, 1) in the second channel, and the light direction (0,
    // 0, -1) points straight against it.
    const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const float direction[3] = {0, 0, -1};
    cgGLSetParameter1f(cgGetNamedParameter(vertex, "Ka"), 0.8f);
    cgGLSetParameter1f(cgGetNamedParameter(vertex, "Kd"), 0.5f);
    cgGLSetParameter1f(cgGetNamedParameter(vertex, "___light_dl_intensity"), 0.9f);
    cgGLSetParameter3fv(cgGetNamedParameter(vertex, "___light_dl_direction"), direction);
    DrawArrayTriangle(vertex, fragment, GL_FLOAT, positions, GL_FLOAT, normals);
    // The light faces the normal: the diffuse sum is 0.9. With e = 0.5 x 2,
    // Ci = (Ka 0.9 + (-Kd)(0, 0.5, 0)) (e 0.5) = (0.36, 0.235, 0.36).
    ExpectNear(Pixel(20, 20), {92, 60, 92}, 1);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

// Half channels draw like float ones.
TEST_F(CgGlslTest, GeometryModeTakesHalfChannels) {
    CGprogram vertex = CompileFixture("colour_vertex.cg", CG_PROFILE_VP30);
    CGprogram fragment = CompileFixture("geometry_fragment.cg", CG_PROFILE_FP30);
    ASSERT_TRUE(vertex && fragment);
    std::vector<half> positions, colours;
    // These whole numbers are exact in half precision, so the triangle is the same as in the float
    // tests.
    for (float value : {-10, -10, 0, 200, -10, 0, -10, 200, 0}) positions.push_back(half(value));
    for (int i = 0; i < 3; ++i)
        for (float value : {1.0f, 0.5f, 0.25f}) colours.push_back(half(value));
    // Both arrays are passed with the same type value and hold Imath half values. Colours 1, 0.5
    // and 0.25 read as 255, 127.5 and 63.75, which are checked as 255, 128 and 64.
    DrawArrayTriangle(vertex, fragment, 0x140B, positions.data(), 0x140B, colours.data());
    ExpectNear(Pixel(20, 20), {255, 128, 64}, 1);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

// A component count or type that GL's arrays do not take is a Cg error at
// the call, not a GL error that a later, unrelated check would report.
TEST_F(CgGlslTest, PointersOfACountOrTypeGlDoesNotTakeRaiseACgError) {
    CGprogram attributes = CompileFixture("colour_vertex.cg", CG_PROFILE_VP30);
    CGprogram arrays = CompileFixture("image_vertex.cg", CG_PROFILE_VP30);
    CGparameter attribute = cgGetNamedParameter(attributes, "IN.___0");
    CGparameter position = cgGetNamedParameter(arrays, "IN.___0");
    CGparameter texcoord = cgGetNamedParameter(arrays, "IN.uv");
    // The pointer only has to be valid to pass. A rejected call stores nothing, so the zeros are
    // never drawn.
    const float values[16] = {};
    struct Case {
        const char* what;
        CGparameter parameter;
        int size;
        unsigned int type;
    };
    const Case cases[] = {
        {"no components", attribute, 0, GL_FLOAT},
        {"five components", attribute, 5, GL_FLOAT},
        {"a negative count", attribute, -1, GL_FLOAT},
        {"an unknown type", attribute, 3, 0x1234},
        {"a format for a type", attribute, 4, GL_RGBA},
        {"a position of one component", position, 1, GL_FLOAT},
        {"a position of bytes", position, 3, GL_UNSIGNED_BYTE},
        {"texture coordinates of five components", texcoord, 5, GL_FLOAT},
        {"texture coordinates of bytes", texcoord, 2, GL_BYTE},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Each bad row must raise the invalid-value-type error at the call itself.
        EXPECT_EQ(MessageOf([&] { cgGLSetParameterPointer(row.parameter, row.size, row.type, 0, values); }),
                  std::string("Cg error: ") + cgGetErrorString(CG_INVALID_VALUE_TYPE_ERROR));
        // No GL error may be left behind.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // The parameter's record must show that no pointer was stored.
        EXPECT_FALSE(Record(row.parameter).pointer_set);
    }
    // What they take still goes through.
    for (auto [parameter, size, type] : {std::tuple{attribute, 1, GLenum(GL_UNSIGNED_BYTE)}, {position, 2, GL_SHORT},
                                         {texcoord, 1, GL_DOUBLE}, {attribute, 4, 0x140B}}) {
        cgGLSetParameterPointer(parameter, size, type, 0, values);
        EXPECT_EQ(cgGetError(), CG_NO_ERROR);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(CgGlslTest, Atan2IsTheTwoArgumentArcTangent) {
    CGprogram fragment = CompileFixture("atan2_fragment.cg", CG_PROFILE_FP30);
    ASSERT_TRUE(fragment);
    // The two-argument call must survive translation as GLSL's two-argument atan, with its
    // literals written as floats.
    EXPECT_NE(std::string(cgGetProgramString(fragment, CG_COMPILED_PROGRAM)).find("atan(1.0,-1.0)/4.0"),
              std::string::npos);
    BindPair(nullptr, fragment);  // a fragment program alone, with GL's own vertex stage
    DrawQuad(0, 0, 64, 64, 1, 1);
    UnbindPair();
    // atan2(1, -1) / 4 = 3 pi / 16 = 0.589; atan(1 / -1) / 4 would be negative.
    ExpectNear(Pixel(32, 32), {150, 150, 150}, 1);
}

TEST_F(CgGlslTest, CgFormsWithoutAGlslEquivalentShadeAsInCg) {
    // A minimal fragment program that each body is appended to, closed by "\t}\n". With Kd = 0.5,
    // a colour of 0.5 reads as 0.5 × 255 ≈ 128.
    const std::string header =
        "struct vertex_to_fragment\n\t{\n\tfloat4 HPOS : POSITION;\n\t};\n"
        "float4 main(vertex_to_fragment IN, uniform float Kd) : COLOR\n\t{\n";
    struct Case {
        const char* body;
        int expected;
    };
    const Case cases[] = {
        {"\tfloat3 c=(Kd).xxx;\n\treturn(float4(c,1));\n", 128},       // the swizzle of a scalar
        {"\tfloat3 c=1;\n\treturn(float4(c*Kd,1));\n", 128},           // a vector declared with a scalar
        {"\tfloat4 c=float4(1,2,3,4)/4;\n\treturn(c.xxxx*Kd*2);\n", 64},  // integer literals
        {"\tfloat ___a=Kd;\n\treturn(float4(___a,___a,___a,1));\n", 128},  // names with "__"
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.body);
        CGprogram fragment = Compile(header + row.body + "\t}\n", CG_PROFILE_FP30);
        ASSERT_TRUE(fragment) << Listing();
        cgGLSetParameter1f(cgGetNamedParameter(fragment, "Kd"), 0.5f);
        // Clearing between rows stops a previous row's colour from passing the check.
        glClear(GL_COLOR_BUFFER_BIT);
        BindPair(nullptr, fragment);
        DrawQuad(0, 0, 64, 64, 1, 1);
        UnbindPair();
        ExpectNear(Pixel(32, 32), {row.expected, row.expected, row.expected}, 1);
        // Each row's program is destroyed so they do not pile up in the shared context.
        cgDestroyProgram(fragment);
    }
}

TEST_F(CgGlslTest, APairThatDoesNotLinkFailsWithTheLinkersListing) {
    CGprogram vertex = CompileFixture("image_vertex.cg", CG_PROFILE_VP30);
    // The fragment program reads uv as a float4; the vertex program writes a float2.
    std::string source = ReadFixture("white_fragment.cg");
    // The lengths 10 and 24 are those of "float2 uv;" and "return(float4(1,1,1,1));". Each replace
    // swaps exactly the first match.
    source.replace(source.find("float2 uv;"), 10, "float4 uv;");
    source.replace(source.find("return(float4(1,1,1,1));"), 24, "return(IN.uv);");
    CGprogram fragment = Compile(source, CG_PROFILE_FP30);
    ASSERT_TRUE(vertex && fragment);
    // Each program compiles alone. The mismatch only shows when the pair is linked at bind, and it
    // is reported as a compiler error.
    EXPECT_EQ(MessageOf([&] { BindPair(vertex, fragment); }),
              std::string("Cg error: ") + cgGetErrorString(CG_COMPILER_ERROR));
    testing::ListingLine line = ReadListingLine(Listing().substr(0, Listing().find('\n')));
    ASSERT_TRUE(line.matched) << Listing();
    EXPECT_EQ(line.line, 0);
    EXPECT_NE(line.text.find("uv"), std::string::npos) << line.text;
    // A pair that failed to link must not be left in use.
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
}

TEST_F(CgGlslTest, AGlMatrixChangedAfterBindActsAtTheNextBind) {
    CGprogram vertex = CompileFixture("image_vertex.cg", CG_PROFILE_VP30);
    CGprogram fragment = CompileFixture("white_fragment.cg", CG_PROFILE_FP30);
    ASSERT_TRUE(vertex && fragment);
    BindWithMatrix(vertex);
    cgGLEnableProfile(CG_PROFILE_VP30);
    cgGLBindProgram(fragment);
    cgGLEnableProfile(CG_PROFILE_FP30);
    // The translation changes GL's matrix after the state matrix was loaded, so this draw still
    // lands on x 0..32.
    glTranslatef(32, 0, 0);  // after Bind: not seen
    DrawQuad(0, 0, 32, 64, 1, 1);
    EXPECT_EQ(Pixel(16, 32), (Rgb{255, 255, 255}));
    EXPECT_EQ(Pixel(48, 32), (Rgb{0, 0, 0}));

    // The clear removes the first quad, so the white at x = 16 cannot linger into the second
    // check.
    glClear(GL_COLOR_BUFFER_BIT);
    // Reloading the matrix picks up the 32-pixel translation, which moves the same quad to x
    // 32..64.
    BindWithMatrix(vertex);  // the next Bind reads it
    DrawQuad(0, 0, 32, 64, 1, 1);
    UnbindPair();
    EXPECT_EQ(Pixel(16, 32), (Rgb{0, 0, 0}));
    EXPECT_EQ(Pixel(48, 32), (Rgb{255, 255, 255}));
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

TEST_F(CgGlslTest, TheFourMatrixTransformsReadBackFromGl) {
    CGprogram vertex = CompileFixture("matrices_vertex.cg", CG_PROFILE_VP30);
    ASSERT_TRUE(vertex);
    // A model-view matrix that is neither symmetric nor orthogonal.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A translation, a rotation about an off-axis vector and an uneven scale make the transpose
    // and the inverse differ from the matrix and from each other. Any mix-up between the four
    // transforms therefore shows.
    glTranslatef(1, 2, 3);
    glRotatef(30, 1, 2, 3);
    glScalef(2, 3, 4);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // GL's array is column-major, but it is read here row by row, so gl[i][j] is m[4i + j]. The
    // uniform's values[i] below are compared with expected[i / 4][i % 4] in that same order.
    const Imath::M44d gl(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13],
                         m[14], m[15]);
    struct Case {
        const char* name;
        CGGLenum transform;
        Imath::M44d expected;
    };
    const Case cases[] = {
        {"model_view", CG_GL_MATRIX_IDENTITY, gl},
        {"model_view_transpose", CG_GL_MATRIX_TRANSPOSE, gl.transposed()},
        {"model_view_inverse", CG_GL_MATRIX_INVERSE, gl.inverse()},
        {"model_view_inverse_transpose", CG_GL_MATRIX_INVERSE_TRANSPOSE, gl.inverse().transposed()},
    };
    cgGLBindProgram(vertex);
    // All four state matrices are loaded while the program is bound, before its profile is
    // enabled.
    for (const Case& row : cases)
        cgGLSetStateMatrixParameter(cgGetNamedParameter(vertex, row.name), CG_GL_MODELVIEW_MATRIX, row.transform);
    cgGLEnableProfile(CG_PROFILE_VP30);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    ASSERT_NE(program, 0);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // GlslName gives the uniform's GLSL name. These four names contain no "__" and are not
        // reserved, so they keep their Cg form.
        GLint location = glGetUniformLocation(program, GlslName(row.name).c_str());
        ASSERT_GE(location, 0);
        float values[16] = {};
        glGetUniformfv(program, location, values);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(values[i], row.expected[i / 4][i % 4], 1e-5) << i;
    }
    // M*v of the uniform is GL's matrix times v, as Cg's mul(M,v).
    float values[16] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "model_view"), values);
    // The identity transform must pass GL's numbers through unchanged, so exact equality is
    // checked here.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(values[i], m[i]);
    UnbindPair();
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

TEST_F(CgGlslTest, CompileErrorsNameTheirCgLine) {
    const std::string twice = ReadFixture("transmission_twice_vertex.cg");
    const std::string fragment = ReadFixture("geometry_fragment.cg");
    // Each call replaces the first match in a fresh copy of the fragment fixture, so the cases do
    // not affect one another.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = fragment;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // GLSL refuses what the program parser lets through: a float2 given to a float3.
    const std::string mismatch = replace("\treturn(IN.___output);", "\tfloat3 x=float2(1,2);\n\treturn(IN.___output);");
    const std::string lerp = replace("return(IN.___output);", "return(lerp(IN.___output,IN.___output,0.5));");
    const std::string index = replace("return(IN.___output);", "float4 c=IN.___output;\n\treturn(c[0]);");
    struct Case {
        const char* what;
        std::string source;
        CGprofile profile;
        int line;
        std::string text;  // the start of the listing's text
    };
    const Case cases[] = {
        {"duplicate tr", twice, CG_PROFILE_VP30, LineOf(twice, "float4 tr=", 2),
         "'tr' is declared twice in one block (first at line 41)"},
        {"GLSL type error", mismatch, CG_PROFILE_FP30, LineOf(mismatch, "float3 x="), ""},
        {"function without a GLSL form", lerp, CG_PROFILE_FP30, LineOf(lerp, "lerp"), "unsupported function 'lerp'"},
        {"indexing", index, CG_PROFILE_FP30, LineOf(index, "c[0]"), "unsupported construct '['"},
        {"vertex program in the fragment profile", ReadFixture("image_vertex.cg"), CG_PROFILE_FP30,
         LineOf(ReadFixture("image_vertex.cg"), "main("), "a fragment program's main must return float4"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Compile raises through the callback, and the listing line is then read from the context.
        EXPECT_EQ(MessageOf([&] { Compile(row.source, row.profile); }),
                  std::string("Cg error: ") + cgGetErrorString(CG_COMPILER_ERROR));
        testing::ListingLine line = ReadListingLine(Listing().substr(0, Listing().find('\n')));
        ASSERT_TRUE(line.matched) << Listing();
        EXPECT_EQ(line.line, row.line) << Listing();
        EXPECT_EQ(line.kind, "error");
        // rfind with position 0 checks that the message text starts with the expected text.
        EXPECT_EQ(line.text.rfind(row.text, 0), 0u) << line.text;
    }
}

TEST_F(CgGlslTest, ParametersTakeOnlyTheCallsOfTheirKind) {
    CGprogram vertex = CompileFixture("colour_vertex.cg", CG_PROFILE_VP30);
    CGprogram fragment = CompileFixture("diffuse_fragment.cg", CG_PROFILE_FP30);
    CGparameter matrix = cgGetNamedParameter(vertex, "model_view_projection");
    CGparameter input = cgGetNamedParameter(vertex, "IN.___0");
    CGparameter kd = cgGetNamedParameter(fragment, "Kd");
    CGparameter sampler = cgGetNamedParameter(fragment, "___0_texture");
    CGparameter varying = cgGetNamedParameter(fragment, "IN.uv");
    const float values[16] = {};
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // Each call targets a parameter of the wrong kind: a sampler, a varying input, a uniform
    // float, a matrix uniform or a fragment input.
    const Case cases[] = {
        {"value of a sampler", [&] { cgGLSetParameter1f(sampler, 1); }},
        {"value of an input", [&] { cgGLSetParameter4fv(input, values); }},
        {"state matrix of a float", [&] { cgGLSetStateMatrixParameter(kd, CG_GL_MODELVIEW_MATRIX, CG_GL_MATRIX_IDENTITY); }},
        {"texture of a uniform", [&] { cgGLSetTextureParameter(kd, 1); }},
        {"pointer of a uniform", [&] { cgGLSetParameterPointer(matrix, 4, GL_FLOAT, 0, values); }},
        {"pointer of a fragment input", [&] { cgGLSetParameterPointer(varying, 2, GL_FLOAT, 0, values); }},
        {"client state of a sampler", [&] { cgGLEnableClientState(sampler); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Every one must raise the invalid-parameter error.
        EXPECT_EQ(MessageOf(row.call), std::string("Cg error: ") + cgGetErrorString(CG_INVALID_PARAMETER_ERROR));
    }
    // The rejected calls must have stored neither a value for Kd nor a pointer for the matrix.
    EXPECT_TRUE(Record(kd).values.empty());
    EXPECT_FALSE(Record(matrix).pointer_set);
}

TEST_F(CgGlslTest, ALinkedPairIsKeptAndDestroyingAProgramReleasesIt) {
    CGprogram vertex = CompileFixture("image_vertex.cg", CG_PROFILE_VP30);
    CGprogram fragment = CompileFixture("white_fragment.cg", CG_PROFILE_FP30);
    // The first link is reached in a different order from BindPair: the vertex program is bound
    // with its matrix, then the fragment program is bound and enabled, and the vertex profile is
    // enabled last.
    BindWithMatrix(vertex);
    BindPair(nullptr, fragment);
    cgGLEnableProfile(CG_PROFILE_VP30);
    GLint first = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &first);
    UnbindPair();
    GLint none = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &none);
    EXPECT_EQ(none, 0);  // disabling the profiles stops using it
    BindPair(vertex, fragment);
    GLint second = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &second);
    // Binding the same two programs again in BindPair's order must reuse the program that was
    // already linked.
    EXPECT_EQ(second, first);
    EXPECT_TRUE(glIsProgram(static_cast<GLuint>(first)));
    cgDestroyProgram(fragment);
    // Destroying either program of the pair deletes the linked GL program. It also leaves no
    // program current.
    EXPECT_FALSE(glIsProgram(static_cast<GLuint>(first)));
    glGetIntegerv(GL_CURRENT_PROGRAM, &none);
    EXPECT_EQ(none, 0);
}

}  // namespace
}  // namespace Nelo::CgStandIn
