/*
 * Checks CgProgram and CgContext against CgStandIn, which in RECORD mode journals each Cg call
 * with its function name and its arguments as text, so a test can compare the exact sequence of
 * calls an operation makes. In GLSL mode it compiles and draws for real on Mesa. Tests reset the
 * journal just before the action under test, so only that action's calls are counted. The
 * error-reporting flag and the error callback are process-wide, so each fixture's TearDown puts
 * them back for later tests. Further tests cover the listing parser, the display-owned context,
 * and the disabled switch, which is checked by running this binary again in a child process.
 */
#include "gl/cg_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "gl/gl_display.h"
#include "gl/gl_texture.h"
#include "gl/tests/support/gl_fixture.h"
#include "image/image.h"
#include "platform/cg/cg_testing.h"

// After GoogleTest, which has names that Xlib's macros would replace.
#include <GL/gl.h>

namespace Nelo {
namespace {

using testing::MessageOf;
using testing::ScratchDirectory;

// A vertex program that tracks only the model-view-projection matrix.
const char* const PROJECTING_VERTEX = R"(struct application_to_vertex
	{
	float4 ___0 : POSITION;
	float2 uv : TEXCOORD0;
	};


struct vertex_to_fragment
	{
	float4 HPOS : POSITION;
	float2 uv;
	};


vertex_to_fragment main(application_to_vertex IN,
			uniform float4x4 model_view_projection,
			uniform float Kd)
	{
	vertex_to_fragment OUT;

	OUT.uv=IN.uv;
	OUT.HPOS=mul(model_view_projection,IN.___0);

	return OUT;
	}
)";

// A vertex program that tracks all twelve matrices.
std::string TrackingVertex() {
    // Holds one leading comma per uniform, so the text can follow the IN argument directly: 3
    // matrices times 4 suffixes gives 12 declarations, matrix-major (model_view,
    // model_view_transpose, ...), which differs from the suffix-major order in which the program
    // loads them.
    std::string uniforms;
    for (const char* matrix : {"model_view", "projection", "model_view_projection"})
        for (const char* suffix : {"", "_transpose", "_inverse", "_inverse_transpose"})
            uniforms += std::string(",\n\t\t\tuniform float4x4 ") + matrix + suffix;
    // The second raw string opens with ")", which closes main's parameter list after the spliced
    // uniforms.
    return R"(struct application_to_vertex
	{
	float4 ___0 : POSITION;
	};


struct vertex_to_fragment
	{
	float4 HPOS : POSITION;
	};


vertex_to_fragment main(application_to_vertex IN)" +
           uniforms + R"()
	{
	vertex_to_fragment OUT;

	OUT.HPOS=mul(model_view_projection,IN.___0);

	return OUT;
	}
)";
}

// A fragment program of one sampler, scaled by Kd.
const char* const SAMPLING_FRAGMENT = R"(struct vertex_to_fragment
	{
	float4 HPOS : POSITION;
	float2 uv;
	};


float4 main(vertex_to_fragment IN,
			uniform samplerRECT ___0_texture,
			uniform float Kd) : COLOR
	{
	float4 ___0=texRECT(___0_texture,IN.uv);
	float3 Cs=___0.rgb;
	return(float4(Kd*Cs,1));
	}
)";

// Returns the journal's function names in call order, without their arguments.
std::vector<std::string> Functions() {
    std::vector<std::string> functions;
    for (const CgStandIn::Call& call : CgStandIn::Journal()) functions.push_back(call.function);
    return functions;
}

// Returns a count as int so it compares with plain integer literals in EXPECT_EQ.
int CountOf(const std::string& function) { return int(CgStandIn::Calls(function).size()); }

// The stand-in in record mode with one context of the system's, reporting on.
class CgProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Switches to RECORD before the context is made and resets the journal after, so tests
        // never see the context's own construction calls.
        CgStandIn::SetMode(CgStandIn::Mode::RECORD);
        context_ = std::make_unique<CgContext>(true);
        CgStandIn::ResetJournal();
    }
    void TearDown() override {
        // Destroys the context while still in RECORD mode, then clears the callback, turns
        // reporting off, takes any pending Cg error and returns to GLSL, so the next test starts
        // from the process defaults.
        context_.reset();
        cgSetErrorCallback(nullptr);
        CgContext::SetErrorReporting(false);
        cgGetError();
        CgStandIn::SetMode(CgStandIn::Mode::GLSL);
        CgStandIn::ResetJournal();
    }

    // Builds in the fixture's context with quiet set to false, so a failed compile raises instead
    // of leaving an empty program.
    std::unique_ptr<CgProgram> Program(const std::string& source, CGprofile profile = CG_PROFILE_VP30) {
        return std::make_unique<CgProgram>(context_.get(), CgSourceText{source}, profile, false);
    }

    // Parent of every program made through Program; NumberOfChildren counts programs still
    // attached to it.
    std::unique_ptr<CgContext> context_;
};

TEST_F(CgProgramTest, AContextInstallsTheCallbackAndSetsReporting) {
    CgStandIn::SetMode(CgStandIn::Mode::RECORD);
    CgStandIn::ResetJournal();
    {
        // ErrorReporting is static, so this constructor argument sets the flag that every context
        // shares.
        CgContext quiet(false);
        EXPECT_FALSE(CgContext::ErrorReporting());
        // A context makes three calls in this order: it creates, checks, then installs the error
        // callback.
        EXPECT_EQ(Functions(), (std::vector<std::string>{"cgCreateContext", "cgGetError", "cgSetErrorCallback"}));
        CgContext::SetErrorReporting(true);
        EXPECT_TRUE(CgContext::ErrorReporting());
        // Reset inside the scope so that only the destructor's calls remain afterwards.
        CgStandIn::ResetJournal();
    }
    EXPECT_EQ(Functions(), std::vector<std::string>{"cgDestroyContext"});
    EXPECT_TRUE(CgEnabled());
    EXPECT_TRUE(CgProfileSupported(CG_PROFILE_FP30));
    // A profile value that the support check rejects.
    EXPECT_FALSE(CgProfileSupported(CGprofile(6150)));
}

TEST_F(CgProgramTest, ConstructionFindsTheTwelveStateMatricesOnce) {
    // The source declares only model_view_projection, yet construction still looks up all twelve
    // names.
    auto program = Program(PROJECTING_VERTEX);
    EXPECT_TRUE(program->IsValid());
    EXPECT_EQ(Functions().front(), "cgCreateProgram");
    EXPECT_EQ(CountOf("cgGLLoadProgram"), 1);
    const std::vector<CgStandIn::Call> lookups = CgStandIn::Calls("cgGetNamedParameter");
    // Suffix-major order: the three plain matrices come first, so index 2 is model_view_projection
    // and index 11 is its inverse transpose.
    ASSERT_EQ(lookups.size(), 12u);
    // String arguments are journaled with their quotes.
    EXPECT_EQ(lookups[0].arguments[1], "\"model_view\"");
    EXPECT_EQ(lookups[1].arguments[1], "\"projection\"");
    EXPECT_EQ(lookups[2].arguments[1], "\"model_view_projection\"");
    EXPECT_EQ(lookups[11].arguments[1], "\"model_view_projection_inverse_transpose\"");

    // A known name asks Cg once; an undeclared one every time.
    CgStandIn::ResetJournal();
    // State-matrix handles were stored at construction, so this costs no lookup.
    EXPECT_NE(program->Parameter("model_view_projection", RETURN_NULL), nullptr);
    EXPECT_EQ(CountOf("cgGetNamedParameter"), 0);
    CGparameter kd = program->Parameter("Kd", RAISE_ERROR);
    EXPECT_NE(kd, nullptr);
    // The second Kd request is served from the cache; the count of 1 below is the first request
    // alone.
    EXPECT_EQ(program->Parameter("Kd", RAISE_ERROR), kd);
    EXPECT_EQ(CountOf("cgGetNamedParameter"), 1);
    CgStandIn::ResetJournal();
    // A name that resolves to null is not cached, so each request asks Cg again: two calls give a
    // count of 2.
    EXPECT_EQ(program->Parameter("Ks", RETURN_NULL), nullptr);
    EXPECT_EQ(program->Parameter("Ks", RETURN_NULL), nullptr);
    EXPECT_EQ(CountOf("cgGetNamedParameter"), 2);
    // With RAISE_ERROR the same miss raises, naming the parameter.
    EXPECT_EQ(MessageOf([&] { program->Parameter("Ks", RAISE_ERROR); }), "Unknown parameter: Ks");
}

TEST_F(CgProgramTest, BindLoadsTheDeclaredStateMatricesInOrder) {
    auto projecting = Program(PROJECTING_VERTEX);
    CgStandIn::ResetJournal();
    // Each Bind loads the declared state matrices again, so two binds of a program with one
    // tracked matrix give two loads.
    projecting->Bind();
    projecting->Bind();
    const std::vector<CgStandIn::Call> loads = CgStandIn::Calls("cgGLSetStateMatrixParameter");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].arguments[1], "CG_GL_MODELVIEW_PROJECTION_MATRIX");
    EXPECT_EQ(loads[0].arguments[2], "CG_GL_MATRIX_IDENTITY");
    // Binding uses the handles found at construction and never looks a name up.
    EXPECT_EQ(CountOf("cgGetNamedParameter"), 0);

    auto tracking = Program(TrackingVertex());
    CgStandIn::ResetJournal();
    tracking->SetStateMatrices();
    std::vector<std::string> order;
    for (const CgStandIn::Call& call : CgStandIn::Calls("cgGLSetStateMatrixParameter"))
        order.push_back(call.arguments[1].substr(6) + " " + call.arguments[2].substr(6));
    // Loads follow the construction lookup order, transform-major, and not the order of
    // declaration in TrackingVertex.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "MODELVIEW_MATRIX MATRIX_IDENTITY", "PROJECTION_MATRIX MATRIX_IDENTITY",
                         "MODELVIEW_PROJECTION_MATRIX MATRIX_IDENTITY", "MODELVIEW_MATRIX MATRIX_TRANSPOSE",
                         "PROJECTION_MATRIX MATRIX_TRANSPOSE", "MODELVIEW_PROJECTION_MATRIX MATRIX_TRANSPOSE",
                         "MODELVIEW_MATRIX MATRIX_INVERSE", "PROJECTION_MATRIX MATRIX_INVERSE",
                         "MODELVIEW_PROJECTION_MATRIX MATRIX_INVERSE", "MODELVIEW_MATRIX MATRIX_INVERSE_TRANSPOSE",
                         "PROJECTION_MATRIX MATRIX_INVERSE_TRANSPOSE",
                         "MODELVIEW_PROJECTION_MATRIX MATRIX_INVERSE_TRANSPOSE"}));
    // The journal names a parameter by its program's handle text, a slash and the parameter name.
    EXPECT_EQ(CgStandIn::Calls("cgGLSetStateMatrixParameter")[0].arguments[0],
              CgStandIn::HandleText(tracking->Program()) + "/model_view");

    // A program without tracked matrices loads none.
    auto fragment = Program(SAMPLING_FRAGMENT, CG_PROFILE_FP30);
    CgStandIn::ResetJournal();
    // A fragment program declares no state matrices, so Bind loads none.
    fragment->Bind();
    EXPECT_EQ(CountOf("cgGLSetStateMatrixParameter"), 0);
}

TEST_F(CgProgramTest, EnableAndBindChecksAfterEachCall) {
    auto program = Program(PROJECTING_VERTEX);
    CgStandIn::ResetJournal();
    program->EnableAndBind();
    // An error check follows the profile enable and the bind, but not the state-matrix load that
    // ends the sequence.
    EXPECT_EQ(Functions(), (std::vector<std::string>{"cgGLEnableProfile", "cgGetError", "cgGLBindProgram",
                                                     "cgGetError", "cgGLSetStateMatrixParameter"}));
    CgStandIn::ResetJournal();
    program->EnableProfile();
    program->DisableProfile();
    // Disable issues the same disable-and-check pair as DisableProfile.
    program->Disable();
    EXPECT_EQ(Functions(), (std::vector<std::string>{"cgGLEnableProfile", "cgGetError", "cgGLDisableProfile",
                                                     "cgGetError", "cgGLDisableProfile", "cgGetError"}));
    EXPECT_EQ(CgStandIn::Calls("cgGLEnableProfile")[0].arguments[0], "CG_PROFILE_VP30");
    // In RECORD mode the compiled text is the source exactly as given.
    EXPECT_EQ(program->CompiledText(), PROJECTING_VERTEX);
}

TEST_F(CgProgramTest, SettersByNameLookUpThenMakeOneCall) {
    auto program = Program(SAMPLING_FRAGMENT, CG_PROFILE_FP30);
    // Sixteen floats, the first four set and the rest zero, so the matrix setter reads a full 4x4.
    const float values[16] = {1, 2, 3, 4};
    unsigned int texture_name = 7;
    struct Row {
        std::function<void()> set;
        std::string function;
    };
    // Each row pairs a setter called by name with the one Cg function it must reach;
    // SetParameterfv chooses the function from its count, 1 giving 1fv and 4 giving 4fv.
    const Row rows[] = {
        {[&] { program->SetParameter1f("Kd", 1); }, "cgGLSetParameter1f"},
        {[&] { program->SetParameter2f("Kd", 1, 2); }, "cgGLSetParameter2f"},
        {[&] { program->SetParameter3f("Kd", 1, 2, 3); }, "cgGLSetParameter3f"},
        {[&] { program->SetParameter4f("Kd", 1, 2, 3, 4); }, "cgGLSetParameter4f"},
        {[&] { program->SetParameter2fv("Kd", values); }, "cgGLSetParameter2fv"},
        {[&] { program->SetParameter3fv("Kd", values); }, "cgGLSetParameter3fv"},
        {[&] { program->SetParameterfv("Kd", values, 1); }, "cgGLSetParameter1fv"},
        {[&] { program->SetParameterfv("Kd", values, 4); }, "cgGLSetParameter4fv"},
        {[&] { program->SetMatrixParameterfc("Kd", values); }, "cgGLSetMatrixParameterfc"},
        {[&] { program->SetTextureParameter("___0_texture", texture_name); }, "cgGLSetTextureParameter"},
        {[&] { program->EnableTextureParameter("___0_texture"); }, "cgGLEnableTextureParameter"},
        {[&] { program->DisableTextureParameter("___0_texture"); }, "cgGLDisableTextureParameter"},
    };
    for (const Row& row : rows) {
        CgStandIn::ResetJournal();
        row.set();
        std::vector<std::string> functions = Functions();
        // The first lookup of a name asks Cg and checks; later ones use the cache.
        std::erase(functions, "cgGetNamedParameter");
        // Checks follow lookups, so both are removed and only the setter's own call must remain.
        std::erase(functions, "cgGetError");
        EXPECT_EQ(functions, std::vector<std::string>{row.function});
    }
    CGparameter kd = program->Parameter("Kd", RAISE_ERROR);
    // Every Kd row writes to the same record and the matrix setter runs last of them, so the
    // record holds all sixteen values.
    EXPECT_EQ(CgStandIn::Record(kd).values, std::vector<float>(values, values + 16));  // the matrix came last
    // The texture setter records the GL texture name it was given.
    EXPECT_EQ(CgStandIn::Record(program->Parameter("___0_texture", RAISE_ERROR)).texture, 7u);

    // The lookup comes before the size check.
    EXPECT_EQ(MessageOf([&] { program->SetParameterfv("nothing", values, 0); }), "Unknown parameter: nothing");
    // With a known name a count of 0 reaches the size check and raises; a count of 5 raises the
    // same way.
    EXPECT_EQ(MessageOf([&] { program->SetParameterfv("Kd", values, 0); }), "Unknown size for Cg parameter");
    EXPECT_EQ(MessageOf([&] { program->SetParameterfv(kd, values, 5); }), "Unknown size for Cg parameter");
    EXPECT_EQ(MessageOf([&] { program->SetParameter1f("nothing", 1); }), "Unknown parameter: nothing");

    // The parameter forms pass the parameter on without a lookup.
    CgStandIn::ResetJournal();
    // A CGparameter argument skips the lookup; with a count of 2 the array form reaches
    // cgGLSetParameter2fv.
    program->SetParameter3f(kd, 5, 6, 7);
    program->SetParameterfv(kd, values, 2);
    EXPECT_EQ(Functions(), (std::vector<std::string>{"cgGLSetParameter3f", "cgGLSetParameter2fv"}));
}

TEST_F(CgProgramTest, ACompileFailurePrintsTheListingAndRaises) {
    const std::string listing = "(3) : error C0000: syntax error at token \"}\"";
    // Makes the next compile fail and return this listing.
    CgStandIn::FailNextCompile(listing);
    ::testing::internal::CaptureStdout();
    // Reporting is on from SetUp, so the failure raises through the callback with the "Cg error: "
    // form.
    const std::string message = MessageOf([&] { Program(PROJECTING_VERTEX); });
    // Flushes stdout so the printed listing reaches the capture before it is read.
    std::fflush(stdout);
    // The listing is printed verbatim with one newline added.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), listing + "\n");
    EXPECT_EQ(message, std::string("Cg error: ") + cgGetErrorString(CG_COMPILER_ERROR));
    // The half-made program left its context.
    EXPECT_EQ(context_->NumberOfChildren(), 0u);
}

TEST_F(CgProgramTest, QuietConstructionsFailWithoutAReport) {
    ScratchDirectory scratch;
    // Reporting off: the source form gives an empty program with its listing,
    // and the error stays pending for the next check.
    CgContext::SetErrorReporting(false);
    CgStandIn::FailNextCompile("prog.cg(12) : error C1008: undefined variable \"x\"");
    // The final true makes the construction quiet: no raise, an invalid program, its listing kept.
    CgProgram quiet_source(context_.get(), CgSourceText{PROJECTING_VERTEX}, CG_PROFILE_VP30, true);
    EXPECT_FALSE(quiet_source.IsValid());
    const std::vector<CgMessage> messages = quiet_source.ParseListing();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].file, "prog.cg");
    EXPECT_EQ(messages[0].line, 12);
    EXPECT_EQ(messages[0].kind, CgMessage::ERROR);
    EXPECT_EQ(messages[0].text, "undefined variable \"x\"");
    // The error the quiet construction left pending is raised by the next check, in the check's
    // own form: "CG error: ", the error string, ": ", the empty context text and a newline.
    EXPECT_EQ(MessageOf([] { CheckCgError(""); }),
              std::string("CG error: ") + cgGetErrorString(CG_COMPILER_ERROR) + ": \n");

    // A quiet file construction leaves reporting on, whatever it was before.
    CgProgram quiet_file(context_.get(), CgSourceFile{scratch / "missing.cg"}, CG_PROFILE_VP30, true);
    EXPECT_FALSE(quiet_file.IsValid());
    // Reporting was off before this construction and is on after it.
    EXPECT_TRUE(CgContext::ErrorReporting());
    // Takes the file-read error this construction left pending, so it cannot surface in a later
    // check.
    cgGetError();

    // Not quiet: reporting on raises through the callback; off, the assertion.
    EXPECT_EQ(MessageOf([&] { CgProgram(context_.get(), CgSourceFile{scratch / "missing.cg"}, CG_PROFILE_VP30, false); }),
              std::string("Cg error: ") + cgGetErrorString(CG_FILE_READ_ERROR));
    CgContext::SetErrorReporting(false);
    // With reporting off the callback does not raise, so the construction's assertion that a
    // program exists raises instead.
    EXPECT_EQ(MessageOf([&] { CgProgram(context_.get(), CgSourceFile{scratch / "missing.cg"}, CG_PROFILE_VP30, false); }),
              "Assert failed: cgIsProgram(program)");
    // Clears the read error left by the failed construction.
    cgGetError();

    // A readable file compiles.
    const std::string path = scratch.Write("vertex.cg", PROJECTING_VERTEX);
    // Reads the file written just above; the program declares Kd, so the lookup below finds it.
    CgProgram from_file(context_.get(), CgSourceFile{path}, CG_PROFILE_VP30, false);
    EXPECT_TRUE(from_file.IsValid());
    EXPECT_NE(from_file.Parameter("Kd", RETURN_NULL), nullptr);
}

TEST_F(CgProgramTest, ASourceCompileFailureWithReportingOffRaisesAfterTheCheck) {
    CgContext::SetErrorReporting(false);
    CgStandIn::FailNextCompile("(1) : error C0000: bad");
    // With reporting off, the source form raises through its own error check in the "CG error"
    // form, not through the callback as when reporting is on.
    EXPECT_EQ(MessageOf([&] { Program(PROJECTING_VERTEX); }),
              std::string("CG error: ") + cgGetErrorString(CG_COMPILER_ERROR) + ": \n");
}

TEST_F(CgProgramTest, AContextDestroyedBeforeItsProgramsWarnsAndTheProgramsStayQuiet) {
    auto program = Program(PROJECTING_VERTEX);
    ::testing::internal::CaptureStderr();
    // The program is still attached, so the context warns with a count of one child.
    context_.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Still objects at destruction: 1\n");
    CgStandIn::ResetJournal();
    ::testing::internal::CaptureStderr();
    // The program's destruction prints nothing and calls no cgDestroyProgram once its context is
    // gone.
    program.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(CountOf("cgDestroyProgram"), 0);
}

TEST(CgListingTest, ParsesMessagesWithTheirContinuations) {
    struct Row {
        std::string listing;
        std::vector<std::tuple<int, std::string, int, std::string>> messages;
    };
    // Each tuple is kind, file, line and text; kind 1 is written for warning lines and 2 for error
    // lines. Continuation lines that open with a tab are trimmed and joined with single blanks,
    // e.g. "implicit cast \n\t  from float4 \n\tto float3" becomes "implicit cast from float4 to
    // float3".
    const Row rows[] = {
        {"a.cg(7) : warning C7011: implicit cast\n", {{1, "a.cg", 7, "implicit cast"}}},
        {"a.cg(7) : warning C7011: implicit cast \n\t  from float4 \n\tto float3\nb.cg(2) : error C0000: bad\n",
         {{1, "a.cg", 7, "implicit cast from float4 to float3"}, {2, "b.cg", 2, "bad"}}},
        // A line starting with a blank ends the message and matches nothing itself.
        {"a.cg(7) : warning C7011: first\n continued?\n\tnot this one\n", {{1, "a.cg", 7, "first"}}},
        {"\n\n(43) : error C0000: 'tr' is declared twice\n\n", {{2, "", 43, "'tr' is declared twice"}}},
        {"f(x)(3) : error C1234: \n", {{2, "f(x)", 3, ""}}},
        {"a b.cg(3) : error C0000: text\n(3) : note C0000: text\n(3) : error C000: text\n", {}},
        {"", {}},
        // The file ends at the first blank; the line number is the last
        // bracketed run of digits before it.
        {"a(1(2) : error C0000: t\nx(1)y(2) : warning ab cd: : t\n((1) : error C0000: \n",
         {{2, "a(1", 2, "t"}, {1, "x(1)y", 2, ": t"}, {2, "(", 1, ""}}},
        {"a.cg() : error C0000: t\na.cg(7): error C0000: t\na.cg(7) : error C0000:\na.cg(7) : errorC0000: x\n"
         "(x1) : error C0000: t\na(1) : warning C000: x\n",
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.listing);
        // Every row goes through the same pattern the program's ParseListing uses.
        const std::vector<CgMessage> messages = ParseCgListing(row.listing, CG_LISTING_PATTERN);
        ASSERT_EQ(messages.size(), row.messages.size());
        for (std::size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].kind, std::get<0>(row.messages[i]));
            EXPECT_EQ(messages[i].file, std::get<1>(row.messages[i]));
            EXPECT_EQ(messages[i].line, std::get<2>(row.messages[i]));
            EXPECT_EQ(messages[i].text, std::get<3>(row.messages[i]));
        }
    }
    // A pattern that does not compile fails an assertion instead of parsing.
    EXPECT_EQ(MessageOf([] { ParseCgListing("x", "(unclosed"); }), "Assert failed: re.isValid()");
}

// A generated program's long function name comes back in its listing.
TEST(CgListingTest, LinesOfAnyLengthParse) {
    // Lines far longer than usual must still parse in full.
    for (std::size_t length : {30000u, 100000u}) {
        const std::string text(length, 'x');
        const std::vector<CgMessage> messages =
            ParseCgListing("f(1) : error C0000: " + text + "\n" + text + "(2) : warning C7011: " + text + "\n\t" + text,
                           CG_LISTING_PATTERN);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].text, text);
        EXPECT_EQ(messages[1].file, text);
        EXPECT_EQ(messages[1].line, 2);
        EXPECT_EQ(messages[1].text, text + " " + text);
    }
}

// ---- programs through the current display

class CgDisplayProgramTest : public testing::GlFixture {
protected:
    // The display deletes the Cg context it was given.
    void TearDown() override {
        // The fixture's TearDown runs first, so the display deletes its Cg context before the
        // process-wide Cg state is reset.
        GlFixture::TearDown();
        cgSetErrorCallback(nullptr);
        CgContext::SetErrorReporting(false);
        cgGetError();
        CgStandIn::SetMode(CgStandIn::Mode::GLSL);
        CgStandIn::ResetJournal();
    }
};

TEST_F(CgDisplayProgramTest, TheFirstProgramMakesTheDisplaysContextAndDestructionWarnsOffIt) {
    CgStandIn::SetMode(CgStandIn::Mode::RECORD);
    // No context is passed, so the current display supplies one and makes it on the first such
    // program.
    auto program = std::make_unique<CgProgram>(CgSourceText{PROJECTING_VERTEX}, CG_PROFILE_VP30, false);
    CgContext* context = display_->GetCgContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(program->Parent(), context);
    EXPECT_EQ(context->Parent(), display_.get());
    // The context the display makes turns reporting on.
    EXPECT_TRUE(CgContext::ErrorReporting());
    {
        CgProgram second(CgSourceText{PROJECTING_VERTEX}, CG_PROFILE_VP30, false);
        // A second program reuses the display's context instead of making a new one.
        EXPECT_EQ(display_->GetCgContext(), context);
    }

    // Destroyed while no display is current: a warning, and the program still goes.
    GlDisplay::SetCurrent(nullptr);
    CgStandIn::ResetJournal();
    ::testing::internal::CaptureStderr();
    // With no display current the destructor warns of the failed assertion, yet the program is
    // still destroyed.
    program.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Assert failed: current==this\n");
    EXPECT_EQ(CountOf("cgDestroyProgram"), 1);
    // Without a context argument, construction needs a current display and raises when none is
    // set.
    EXPECT_EQ(MessageOf([] { CgProgram(CgSourceText{PROJECTING_VERTEX}, CG_PROFILE_VP30, false); }),
              "No GL display current");
}

// A program pair on Mesa: a GlTexture as the sampler of the fragment program.
TEST_F(CgDisplayProgramTest, AProgramPairShadesItsTextureSamplerOnMesa) {
    // GLSL mode compiles and runs the programs on Mesa so pixels can be read back.
    CgStandIn::SetMode(CgStandIn::Mode::GLSL);
    {
        CgContext context(true);
        // An 8x8 RGBA byte image, each pixel (200, 100, 50, 255).
        Image image(Vector2<int>(8, 8), PixelFormat(4, BYTE_COMPONENT));
        for (int i = 0; i < 8 * 8; ++i) {
            unsigned char* pixel = image.Data() + 4 * i;
            pixel[0] = 200, pixel[1] = 100, pixel[2] = 50, pixel[3] = 255;
        }
        // A rectangle target, matching samplerRECT in the fragment program, which samples in texel
        // units, so texture coordinates below run from 0 to 8.
        GlTexture texture(Vector2<int>(8, 8), 0x8058 /* GL_RGBA8 */, GL_TEXTURE_RECTANGLE_TARGET, true);
        texture.Upload(image, texture.Box(), true);

        CgProgram vertex(&context, CgSourceText{PROJECTING_VERTEX}, CG_PROFILE_VP30, false);
        CgProgram fragment(&context, CgSourceText{SAMPLING_FRAGMENT}, CG_PROFILE_FP30, false);
        buffer_->Ortho2D();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Kd halves the colour: (200, 100, 50) becomes (100, 50, 25), the values checked below
        // within 1, and alpha becomes 1.
        fragment.SetParameter1f("Kd", 0.5f);
        fragment.SetTextureParameter("___0_texture", texture);
        fragment.EnableTextureParameter("___0_texture");
        // Both programs are bound and their profiles enabled before any vertex is sent; they are
        // disabled only after glEnd.
        vertex.Bind();
        vertex.EnableProfile();
        fragment.Bind();
        fragment.EnableProfile();
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2f(0, 0);
        glTexCoord2f(8, 0), glVertex2f(32, 0);
        glTexCoord2f(8, 8), glVertex2f(32, 32);
        glTexCoord2f(0, 8), glVertex2f(0, 32);
        glEnd();
        vertex.DisableProfile();
        fragment.DisableProfile();
        fragment.DisableTextureParameter("___0_texture");

        unsigned char inside[4] = {}, outside[4] = {};
        // (16, 16) lies inside the 32-pixel quad; (48, 48) lies outside it, so it keeps the black
        // clear colour.
        glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
        glReadPixels(48, 48, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);
        EXPECT_NEAR(inside[0], 100, 1);
        EXPECT_NEAR(inside[1], 50, 1);
        EXPECT_NEAR(inside[2], 25, 1);
        EXPECT_EQ(outside[0], 0);
    }
    // Checked after the scope closes, so destroying the texture, programs and context must leave
    // no GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- the disabled switch, read once per process: checked in a child process

constexpr const char* DISABLED_CHILD_TEST = "CgDisabledProcess.EveryProgramOperationIsANoOp";

TEST(CgDisabledProcess, EveryProgramOperationIsANoOp) {
    // getenv returns non-null for a variable set to the empty string, so the child's empty value
    // runs this test; unset, it is skipped.
    if (!std::getenv("NELO_CG_DISABLED")) GTEST_SKIP() << "runs in the child of CgDisabledTest";
    CgStandIn::SetMode(CgStandIn::Mode::RECORD);
    CgStandIn::ResetJournal();
    EXPECT_FALSE(CgEnabled());
    // No display is current in the child, so display-bound constructions can only succeed as
    // no-ops.
    ASSERT_EQ(GlDisplay::Current(RETURN_NULL), nullptr);
    CgProgram program(CgSourceText{PROJECTING_VERTEX}, CG_PROFILE_VP30, false);
    // Even a path that cannot be read raises nothing while Cg is disabled.
    CgProgram from_file(CgSourceFile{"/nonexistent/program.cg"}, CG_PROFILE_FP30, false);
    EXPECT_FALSE(program.IsValid());
    // A lookup returns null even with RAISE_ERROR.
    EXPECT_EQ(program.Parameter("Kd", RAISE_ERROR), nullptr);
    const float values[4] = {};
    unsigned int texture = 3;
    program.SetParameter1f("nothing", 1);
    program.SetParameterfv("nothing", values, 0);
    // A null parameter with a count of 9 raises nothing either.
    program.SetParameterfv(CGparameter(nullptr), values, 9);
    program.SetTextureParameter("nothing", texture);
    program.Bind();
    program.EnableAndBind();
    program.EnableProfile();
    program.DisableProfile();
    program.SetStateMatrices();
    CgEnableClientState(nullptr);
    CgDisableClientState(nullptr);
    EXPECT_EQ(program.CompiledText(), "");
    EXPECT_EQ(program.Listing(), "");
    EXPECT_TRUE(program.ParseListing().empty());
    // None of the calls above reached Cg.
    EXPECT_TRUE(CgStandIn::Journal().empty());

    // Contexts are still made.
    {
        CgContext context(true);
        CgProgram explicit_program(&context, CgSourceText{PROJECTING_VERTEX}, CG_PROFILE_VP30, false);
        EXPECT_FALSE(explicit_program.IsValid());
    }
    // Contexts still make their usual create, check, callback and destroy calls; the program in
    // the context made none.
    EXPECT_EQ(Functions(), (std::vector<std::string>{"cgCreateContext", "cgGetError", "cgSetErrorCallback",
                                                     "cgDestroyContext"}));
    // Removes the callback that the context installed.
    cgSetErrorCallback(nullptr);
}

// The test program itself run again with the switch set to the empty value.
std::string RunDisabledChild(ScratchDirectory& scratch, const char* value) {
    char self[4096] = {};
    // readlink writes no terminator, so reading at most size minus one into the zeroed buffer
    // keeps the path terminated.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "(no program path)";
    const std::string output = scratch / "child.txt";
    const pid_t child = fork();
    if (child == 0) {
        // In the child, stdout and stderr both go to one file that the parent reads after the
        // child exits.
        const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 1);
        dup2(file, 2);
        if (value)
            setenv("NELO_CG_DISABLED", value, 1);
        else
            unsetenv("NELO_CG_DISABLED");
        // The filter runs the one disabled-switch test, so the child's result reflects it alone.
        const std::string filter = std::string("--gtest_filter=") + DISABLED_CHILD_TEST;
        execl(self, self, filter.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit ends the child without running the parent's exit
        // handlers.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    // The result opens with "exit N" or "killed" on its own line, followed by the child's output.
    return (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : std::string("killed")) + "\n" +
           text.str();
}

TEST(CgDisabledTest, TheEmptyValueDisablesCgInAChildProcess) {
    ScratchDirectory scratch;
    const std::string disabled = RunDisabledChild(scratch, "");
    // rfind at position 0 matches only as a prefix, so the child must have exited with status 0.
    EXPECT_EQ(disabled.rfind("exit 0\n", 0), 0u) << disabled;
    EXPECT_NE(disabled.find("[  PASSED  ] 1 test"), std::string::npos) << disabled;
    // A skip would also pass and exit 0, so its absence shows the test actually ran.
    EXPECT_EQ(disabled.find("SKIPPED"), std::string::npos) << disabled;
    // Unset, the child's test does not run at all.
    const std::string enabled = RunDisabledChild(scratch, nullptr);
    // With the variable unset, the child's test skips through GTEST_SKIP.
    EXPECT_NE(enabled.find("[  SKIPPED ] 1 test"), std::string::npos) << enabled;
}

}  // namespace
}  // namespace Nelo
