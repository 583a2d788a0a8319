/*
 * Exercises the Cg C API in record mode. Programs are compiled from fixture text in the fixture's
 * context_, every call is appended to a numbered journal with its arguments, and setters keep the
 * last values in each parameter's record. Failures reach either the error callback, whose raised
 * message MessageOf captures (or "(no exception)"), or cgGetError when no callback is set. Listing
 * returns the context's last listing, "(null)" when there is none. The tests cover listing-line
 * parsing, name lookup, error codes for bad handles, enumerants, pointers and files, the journal's
 * order and capacity, and the GLSL mode where GL-dependent calls are unavailable.
 */
#include <Cg/cg.h>
#include <Cg/cgGL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cg/cg_testing.h"
#include "platform/cg/tests/cg_test_support.h"

namespace Nelo::CgStandIn {
namespace {

using testing::FixturePath;
using testing::LineOf;
using testing::MessageOf;
using testing::ReadFixture;
using testing::ReadListingLine;
using testing::RecordModeTest;

// Passed as the pointer type to cgGLSetParameterPointer; the journal prints it in hex as 0x1406.
constexpr unsigned int FLOAT_TYPE = 0x1406;  // GL_FLOAT

// The message the error callback raises for a code. Comparing MessageOf with it checks both that
// the callback ran and which code it received.
std::string CgErrorMessage(CGerror error) { return std::string("Cg error: ") + cgGetErrorString(error); }

struct Pair {
    const char* vertex;
    const char* fragment;
};

class CgRecordTest : public RecordModeTest {
protected:
    // Reads a fixture and compiles it with the given profile through the base's Compile, in
    // context_.
    CGprogram CompileFixture(const char* name, CGprofile profile) { return Compile(ReadFixture(name), profile); }
};

// A listing line reads "file(line) : kind Cnnnn: text". The file may itself contain parentheses,
// as in "f(x)", but no blank. The kind is only error or warning, the code has exactly four digits,
// the number must be present, and the text may be empty. An unmatched line leaves an empty file,
// kind and text and a line of 0.
TEST(CgListingLineTest, ReadsLinesAsTheSystemsPatternDoes) {
    struct Case {
        std::string line;
        bool matched;
        std::string file;
        int number;
        std::string kind;
        std::string text;
    };
    const Case cases[] = {
        {"(43) : error C0000: 'tr' is declared twice", true, "", 43, "error", "'tr' is declared twice"},
        {"/tmp/a.cg(7) : warning C7011: implicit cast", true, "/tmp/a.cg", 7, "warning", "implicit cast"},
        {"f(x)(3) : error C1234: ", true, "f(x)", 3, "error", ""},
        {"a b.cg(3) : error C0000: text", false, "", 0, "", ""},
        {"(3) : note C0000: text", false, "", 0, "", ""},
        {"() : error C0000: text", false, "", 0, "", ""},
        {"(3) : error C000: text", false, "", 0, "", ""},
        {"", false, "", 0, "", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.line);
        testing::ListingLine line = ReadListingLine(row.line);
        EXPECT_EQ(line.matched, row.matched);
        EXPECT_EQ(line.file, row.file);
        EXPECT_EQ(line.line, row.number);
        EXPECT_EQ(line.kind, row.kind);
        EXPECT_EQ(line.text, row.text);
    }
}

// Every expected name must resolve to a parameter whose record carries that exact name. Near
// misses must give nullptr: case changes, a trailing blank, bare member or structure names,
// locals, outputs, semantics and the empty string. A lookup that misses raises no error, and a
// clean compile leaves the listing "(null)".
TEST_F(CgRecordTest, GeneratedPairsOfferTheirNamesAndNoOthers) {
    struct Case {
        const char* fixture;
        CGprofile profile;
        std::vector<const char*> found;
        std::vector<const char*> not_found;
    };
    const Case cases[] = {
        {"image_vertex.cg",
         CG_PROFILE_VP30,
         {"model_view_projection", "IN.___0", "IN.uv"},
         {"model_view", "projection", "model_view_projection_transpose", "uv", "___0", "IN", "OUT.uv", "IN.HPOS",
          "HPOS", "main", "application_to_vertex", "in.uv", "IN.uv.x", "IN.", "", "Model_view_projection"}},
        {"image_fragment.cg",
         CG_PROFILE_FP30,
         {"Kd", "Ks", "roughness", "___0_texture", "___1_texture", "___eye_position", "___light_3_intensity",
          "___light_3_lightcolor", "___light_3_from", "IN.HPOS", "IN.uv"},
         {"N", "___0", "Cs", "Ci", "Oi", "___tmp_0", "___H", "___specular_V", "IN.___0", "___light_3_shadow_matrix",
          "model_view_projection", "IN.___output", "L", "uniform", "float3"}},
        {"geometry_vertex.cg",
         CG_PROFILE_VP30,
         {"Kd", "Ks", "roughness", "___eye_position", "model_view_projection", "___light_2_intensity",
          "___light_2_from", "___light_2_shadow_matrix", "___light_2_shadow_texture", "IN.___0", "IN.___1"},
         {"tr", "___H", "___specular_N", "___specular_roughness", "OUT", "OUT.___output", "IN.HPOS", "IN.___output",
          "IN.___2", "___light_2_shadow_texture ", "model_view"}},
        {"geometry_fragment.cg",
         CG_PROFILE_FP30,
         {"IN.HPOS", "IN.___output"},
         {"Kd", "model_view_projection", "IN.___0", "HPOS", "COLOR"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.fixture);
        CGprogram program = CompileFixture(row.fixture, row.profile);
        // ASSERT_TRUE returns from the test, so a fixture that fails to compile also skips the
        // remaining rows.
        ASSERT_TRUE(cgIsProgram(program));
        for (const char* name : row.found) {
            CGparameter parameter = cgGetNamedParameter(program, name);
            EXPECT_NE(parameter, nullptr) << name;
            if (parameter) {
                EXPECT_EQ(Record(parameter).name, name);
            }
        }
        for (const char* name : row.not_found) EXPECT_EQ(cgGetNamedParameter(program, name), nullptr) << name;
        EXPECT_EQ(cgGetError(), CG_NO_ERROR);
        EXPECT_EQ(Listing(), "(null)");
        cgDestroyProgram(program);
    }
}

TEST_F(CgRecordTest, FileProgramsOfferTheSameNames) {
    // A program created from a file must expose the same names as the one compiled from source.
    // CG_COMPILED_PROGRAM hands back the file's source text unchanged.
    CGprogram program = cgCreateProgramFromFile(context_, CG_SOURCE, FixturePath("geometry_fragment.cg").c_str(),
                                                CG_PROFILE_FP30, nullptr, nullptr);
    ASSERT_TRUE(cgIsProgram(program));
    EXPECT_EQ(ParameterNames(program), (std::vector<String>{"IN.HPOS", "IN.___output"}));
    EXPECT_EQ(cgGetProgramString(program, CG_COMPILED_PROGRAM), ReadFixture("geometry_fragment.cg"));
}

// Both the source and the file forms must fail through the callback with CG_COMPILER_ERROR, return
// no program, and leave nothing for cgGetError. The listing's file part is empty for source text
// and is the path for the file form.
TEST_F(CgRecordTest, DuplicateTrFailsThroughTheCallbackAtItsLine) {
    const std::string text = ReadFixture("transmission_twice_vertex.cg");
    const std::string path = FixturePath("transmission_twice_vertex.cg");
    struct Case {
        const char* form;
        std::function<CGprogram()> create;
        std::string file;
    };
    const Case cases[] = {
        {"source", [&] { return Compile(text); }, ""},
        {"file",
         [&] { return cgCreateProgramFromFile(context_, CG_SOURCE, path.c_str(), CG_PROFILE_VP30, nullptr, nullptr); },
         path},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.form);
        CGprogram program = nullptr;
        // When the callback raises, the assignment never runs and program stays nullptr. The check
        // after it also covers a creation that returns normally.
        EXPECT_EQ(MessageOf([&] { program = row.create(); }), CgErrorMessage(CG_COMPILER_ERROR));
        EXPECT_EQ(program, nullptr);
        EXPECT_EQ(cgGetError(), CG_NO_ERROR);  // the callback took it
        testing::ListingLine line = ReadListingLine(Listing());
        ASSERT_TRUE(line.matched) << Listing();
        EXPECT_EQ(line.file, row.file);
        // LineOf finds the second "float4 tr=", so the expected line follows the fixture as it
        // stands.
        EXPECT_EQ(line.line, LineOf(text, "float4 tr=", 2));
        EXPECT_EQ(line.kind, "error");
        EXPECT_EQ(line.text, "'tr' is declared twice in one block (first at line 41)");
    }
}

// The setup makes real stale handles: a destroyed program, a parameter taken from it before
// destruction, and a destroyed context. Invalid handles of each kind are therefore tested beyond
// null. Each action must raise its error through the callback and leave nothing for cgGetError,
// and a handle of one kind cast to another is refused as invalid for the kind expected.
TEST_F(CgRecordTest, FailuresRaiseThroughTheCallbackWithTheirError) {
    CGprogram program = CompileFixture("image_fragment.cg", CG_PROFILE_FP30);
    CGparameter kd = cgGetNamedParameter(program, "Kd");
    CGprogram dead = CompileFixture("geometry_fragment.cg", CG_PROFILE_FP30);
    CGparameter dead_parameter = cgGetNamedParameter(dead, "IN.HPOS");
    cgDestroyProgram(dead);
    CGcontext dead_context = cgCreateContext();
    cgDestroyContext(dead_context);
    // Checked only after the destruction calls, since dead_parameter had to be looked up while its
    // program still lived.
    ASSERT_TRUE(program && kd && dead_parameter);
    const float values[3] = {1, 2, 3};
    const std::string directory = FixturePath("");
    const std::string missing = FixturePath("missing.cg");
    const std::string unbalanced = "float4 main() : COLOR\n{\nreturn(float4(0,0,0,1);\n}\n";

    struct Case {
        const char* what;
        std::function<void()> action;
        CGerror error;
        const char* listing;  // the context's listing afterwards; null when the call gives none
    };
    const Case cases[] = {
        {"unbalanced brackets", [&] { Compile(unbalanced, CG_PROFILE_FP30); }, CG_COMPILER_ERROR,
         "(4) : error C0000: '}' does not close the '(' of line 3"},
        {"no main", [&] { Compile("struct vertex_to_fragment\n{\nfloat4 HPOS;\n};\n"); }, CG_COMPILER_ERROR,
         "(4) : error C0000: no main function"},
        {"entry other than main",
         [&] {
             cgCreateProgram(context_, CG_SOURCE, ReadFixture("geometry_fragment.cg").c_str(), CG_PROFILE_FP30, "shade",
                             nullptr);
         },
         CG_COMPILER_ERROR, "(11) : error C0000: no entry function 'shade'; only main is supported"},
        {"missing file",
         [&] { cgCreateProgramFromFile(context_, CG_SOURCE, missing.c_str(), CG_PROFILE_VP30, nullptr, nullptr); },
         CG_FILE_READ_ERROR, nullptr},
        {"directory as file",
         [&] { cgCreateProgramFromFile(context_, CG_SOURCE, directory.c_str(), CG_PROFILE_VP30, nullptr, nullptr); },
         CG_FILE_READ_ERROR, nullptr},
        {"null context",
         [&] { cgCreateProgram(nullptr, CG_SOURCE, unbalanced.c_str(), CG_PROFILE_FP30, nullptr, nullptr); },
         CG_INVALID_CONTEXT_HANDLE_ERROR, nullptr},
        {"dead context", [&] { cgGetLastListing(dead_context); }, CG_INVALID_CONTEXT_HANDLE_ERROR, nullptr},
        {"program as context", [&] { cgDestroyContext(reinterpret_cast<CGcontext>(program)); },
         CG_INVALID_CONTEXT_HANDLE_ERROR, nullptr},
        {"null program", [&] { cgGLBindProgram(nullptr); }, CG_INVALID_PROGRAM_HANDLE_ERROR, nullptr},
        {"dead program", [&] { cgGetNamedParameter(dead, "IN.HPOS"); }, CG_INVALID_PROGRAM_HANDLE_ERROR, nullptr},
        {"context as program", [&] { cgGLLoadProgram(reinterpret_cast<CGprogram>(context_)); },
         CG_INVALID_PROGRAM_HANDLE_ERROR, nullptr},
        {"destroying a dead program", [&] { cgDestroyProgram(dead); }, CG_INVALID_PROGRAM_HANDLE_ERROR, nullptr},
        {"null parameter", [&] { cgGLSetParameter1f(nullptr, 1); }, CG_INVALID_PARAM_HANDLE_ERROR, nullptr},
        {"parameter of a dead program", [&] { cgGLSetParameter3fv(dead_parameter, values); },
         CG_INVALID_PARAM_HANDLE_ERROR, nullptr},
        {"program as parameter", [&] { cgGLEnableClientState(reinterpret_cast<CGparameter>(program)); },
         CG_INVALID_PARAM_HANDLE_ERROR, nullptr},
        {"null state matrix parameter",
         [&] { cgGLSetStateMatrixParameter(nullptr, CG_GL_MODELVIEW_MATRIX, CG_GL_MATRIX_IDENTITY); },
         CG_INVALID_PARAM_HANDLE_ERROR, nullptr},
        {"unknown profile",
         [&] { cgCreateProgram(context_, CG_SOURCE, unbalanced.c_str(), static_cast<CGprofile>(1), nullptr, nullptr); },
         CG_INVALID_PROFILE_ERROR, nullptr},
        {"enabling an unknown profile", [&] { cgGLEnableProfile(static_cast<CGprofile>(6150)); },
         CG_INVALID_PROFILE_ERROR, nullptr},
        {"program type",
         [&] { cgCreateProgram(context_, CG_COMPILED_PROGRAM, unbalanced.c_str(), CG_PROFILE_FP30, nullptr, nullptr); },
         CG_INVALID_ENUMERANT_ERROR, nullptr},
        {"program string", [&] { cgGetProgramString(program, CG_SOURCE); }, CG_INVALID_ENUMERANT_ERROR, nullptr},
        {"transform as matrix", [&] { cgGLSetStateMatrixParameter(kd, CG_GL_MATRIX_INVERSE, CG_GL_MATRIX_IDENTITY); },
         CG_INVALID_ENUMERANT_ERROR, nullptr},
        {"matrix as transform",
         [&] { cgGLSetStateMatrixParameter(kd, CG_GL_PROJECTION_MATRIX, CG_GL_PROJECTION_MATRIX); },
         CG_INVALID_ENUMERANT_ERROR, nullptr},
        {"null source", [&] { cgCreateProgram(context_, CG_SOURCE, nullptr, CG_PROFILE_VP30, nullptr, nullptr); },
         CG_INVALID_POINTER_ERROR, nullptr},
        {"null values", [&] { cgGLSetParameter3fv(kd, nullptr); }, CG_INVALID_POINTER_ERROR, nullptr},
        {"null matrix", [&] { cgGLSetMatrixParameterfc(kd, nullptr); }, CG_INVALID_POINTER_ERROR, nullptr},
        {"null name", [&] { cgGetNamedParameter(program, nullptr); }, CG_INVALID_POINTER_ERROR, nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(MessageOf(row.action), CgErrorMessage(row.error));
        EXPECT_EQ(cgGetError(), CG_NO_ERROR);
        // Listings are compared only for compiler errors, so the nullptr listing of the other rows
        // never reaches EXPECT_EQ. Source text has no file part, which is why these listings begin
        // with "(".
        if (row.error == CG_COMPILER_ERROR) {
            EXPECT_EQ(Listing(), row.listing);
        }
    }
    // A failed call changes nothing it was given.
    EXPECT_TRUE(Record(kd).values.empty());
    // The two failed cgGLSetStateMatrixParameter calls on kd must not mark a state matrix as set.
    EXPECT_FALSE(Record(kd).state_matrix_set);
}

// Before each row, a failing compile leaves a listing. The row's creation must clear it to
// "(null)" whatever its outcome: refused for the profile, the program type or a null source,
// unavailable in GLSL mode, or successful. SetMode(Mode::RECORD) undoes the GLSL row and changes
// nothing for the others.
TEST_F(CgRecordTest, ACreationFailingForAnyReasonLeavesNoEarlierListing) {
    const std::string source = ReadFixture("image_vertex.cg");
    struct Case {
        const char* what;
        std::function<void()> create;
    };
    const Case cases[] = {
        {"unknown profile",
         [&] { cgCreateProgram(context_, CG_SOURCE, source.c_str(), static_cast<CGprofile>(7), nullptr, nullptr); }},
        {"program type",
         [&] { cgCreateProgram(context_, CG_COMPILED_PROGRAM, source.c_str(), CG_PROFILE_VP30, nullptr, nullptr); }},
        {"null source", [&] { cgCreateProgram(context_, CG_SOURCE, nullptr, CG_PROFILE_VP30, nullptr, nullptr); }},
        {"GLSL mode",
         [&] {
             SetMode(Mode::GLSL);
             Compile(source);
         }},
        {"success", [&] { Compile(source); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // "float4 main(" never closes its parenthesis, so the compile must raise. The ASSERT then
        // confirms there is a listing to be cleared.
        EXPECT_NE(MessageOf([&] { Compile("float4 main("); }), "(no exception)");
        ASSERT_NE(Listing(), "(null)");
        MessageOf(row.create);
        SetMode(Mode::RECORD);
        EXPECT_EQ(Listing(), "(null)");
    }
}

// Each file failure must raise CG_FILE_READ_ERROR and leave a listing whose file part is the path
// as given, whose line is 0 and whose text is the cause. FixturePath("") names the fixture
// directory itself.
TEST_F(CgRecordTest, FileFailuresNameTheFileAndTheCause) {
    Nelo::testing::ScratchDirectory scratch;
    ASSERT_TRUE(scratch.Valid());
    // A sparse file one byte over the limit: refused before anything is read.
    const std::string huge = scratch / "huge.cg";
    // Creates the empty file and closes it at once so that truncate can extend the existing path.
    std::ofstream(huge).close();
    // 16 << 20 is 16777216, the limit the reason text quotes, so the file is 16777217 bytes long.
    ASSERT_EQ(truncate(huge.c_str(), (16 << 20) + 1), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {FixturePath("missing.cg"), "cannot open the program file: No such file or directory"},
        {FixturePath(""), "the program file is not a regular file"},
        {huge, "the program file is larger than 16777216 bytes"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(MessageOf([&] {
                      cgCreateProgramFromFile(context_, CG_SOURCE, row.path.c_str(), CG_PROFILE_FP30, nullptr, nullptr);
                  }),
                  CgErrorMessage(CG_FILE_READ_ERROR));
        testing::ListingLine line = ReadListingLine(Listing());
        ASSERT_TRUE(line.matched) << Listing();
        EXPECT_EQ(line.file, row.path);
        EXPECT_EQ(line.line, 0);
        EXPECT_EQ(line.text, row.reason);
    }
}

// A FIFO with no writer would block an ordinary open for ever: the file is
// refused as not regular without waiting for one. Should the read wait, a
// writer comes after a few seconds to let the test end.
TEST_F(CgRecordTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    Nelo::testing::ScratchDirectory scratch;
    ASSERT_TRUE(scratch.Valid());
    const std::string fifo = scratch / "program.cg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false, waited = false;
    // Waits up to five seconds for done. If the main thread finishes first, the writer returns
    // without touching the FIFO. Otherwise it records that it waited and opens the write end,
    // which releases a reader blocked in open. O_NONBLOCK keeps this open from waiting itself.
    std::thread writer([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // wait_for with a predicate returns true only when done became true before the timeout.
        if (finished.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) return;
        waited = true;
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
    });
    const std::string message = MessageOf(
        [&] { cgCreateProgramFromFile(context_, CG_SOURCE, fifo.c_str(), CG_PROFILE_FP30, nullptr, nullptr); });
    {
        // done is set under the mutex so that the writer's predicate cannot miss it between its
        // check and its wait.
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_one();
    writer.join();
    // A false waited shows that the refusal came without any writer's help.
    EXPECT_FALSE(waited);
    EXPECT_EQ(message, CgErrorMessage(CG_FILE_READ_ERROR));
    testing::ListingLine line = ReadListingLine(Listing());
    EXPECT_EQ(line.file, fifo);
    EXPECT_EQ(line.text, "the program file is not a regular file");
}

// With no callback, a failing call raises nothing: Compile returns nullptr and the error is
// stored. Only the latest error is kept. cgGetError returns it once and then CG_NO_ERROR.
// cgGLBindProgram sets no listing, so the listing still comes from the failed compile.
TEST_F(CgRecordTest, WithoutCallbackTheErrorWaitsForCgGetError) {
    cgSetErrorCallback(nullptr);
    EXPECT_EQ(Compile("float4 main(", CG_PROFILE_FP30), nullptr);
    cgGLBindProgram(nullptr);  // the later error replaces the earlier one
    EXPECT_EQ(cgGetError(), CG_INVALID_PROGRAM_HANDLE_ERROR);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
    EXPECT_EQ(Listing(), "(1) : error C0000: '(' is never closed");
}

// Global because the callback is a plain function and cannot capture. The test sets it before
// installing the callback.
CGcontext dead_listing_context = nullptr;

// As the system's callback does: print the listing of a context, which here
// is dead, then raise.
void CallbackReadingADeadContext() {
    // The error is read first because the failing cgGetLastListing below stores an error of its
    // own.
    CGerror error = cgGetError();
    cgGetLastListing(dead_listing_context);
    Error("Cg error: %s", cgGetErrorString(error));
}

// A single cgGetLastListing in the journal shows that the callback did not run again for the error
// raised inside it. ResetJournal makes that count start from this test's first call.
TEST_F(CgRecordTest, ACallFailingInsideTheCallbackDoesNotCallItAgain) {
    dead_listing_context = cgCreateContext();
    cgDestroyContext(dead_listing_context);
    cgSetErrorCallback(CallbackReadingADeadContext);
    ResetJournal();
    EXPECT_EQ(MessageOf([] { cgGLBindProgram(nullptr); }), CgErrorMessage(CG_INVALID_PROGRAM_HANDLE_ERROR));
    EXPECT_EQ(Calls("cgGetLastListing").size(), 1u);
    // The inner error waits for the next check.
    EXPECT_EQ(cgGetError(), CG_INVALID_CONTEXT_HANDLE_ERROR);
    // And the callback is called again for the next error.
    EXPECT_EQ(MessageOf([] { cgGLBindProgram(nullptr); }), CgErrorMessage(CG_INVALID_PROGRAM_HANDLE_ERROR));
}

// Every call is journaled in order and numbered from 1, lookups that miss (such as the local "tr")
// included. Handles print through HandleText, a parameter prints as program/name, and floats print
// with enough digits to show their stored value, so 1e-3f appears as 0.00100000005. CallCount
// matches the journal's size, which shows that counting starts fresh in each test.
TEST_F(CgRecordTest, JournalHoldsEveryCallInOrderWithItsArguments) {
    const std::string source = ReadFixture("geometry_vertex.cg");
    CGprogram program = Compile(source);
    const std::string p = HandleText(program);
    CGparameter kd = cgGetNamedParameter(program, "Kd");
    CGparameter from = cgGetNamedParameter(program, "___light_2_from");
    CGparameter matrix = cgGetNamedParameter(program, "___light_2_shadow_matrix");
    CGparameter texture = cgGetNamedParameter(program, "___light_2_shadow_texture");
    CGparameter mvp = cgGetNamedParameter(program, "model_view_projection");
    CGparameter input = cgGetNamedParameter(program, "IN.___1");
    cgGetNamedParameter(program, "tr");
    const float from_values[3] = {0.5f, -1, 1e-3f};
    float columns[16];
    // Distinct values 0 to 15 show that the matrix is journaled and stored in the order given.
    for (int i = 0; i < 16; ++i) columns[i] = static_cast<float>(i);
    // Only the block's address matters: it is printed with %p in the journal and compared as the
    // stored pointer.
    const float block[8] = {};
    cgGLLoadProgram(program);
    cgGLSetParameter1f(kd, 0.25f);
    cgGLSetParameter3fv(from, from_values);
    cgGLSetMatrixParameterfc(matrix, columns);
    cgGLSetTextureParameter(texture, 7);
    cgGLEnableTextureParameter(texture);
    cgGLSetParameterPointer(input, 3, FLOAT_TYPE, 0, block);
    cgGLEnableClientState(input);
    cgGLBindProgram(program);
    cgGLSetStateMatrixParameter(mvp, CG_GL_MODELVIEW_PROJECTION_MATRIX, CG_GL_MATRIX_IDENTITY);
    cgGLEnableProfile(CG_PROFILE_VP30);
    cgGLDisableProfile(CG_PROFILE_VP30);
    cgGLDisableClientState(input);
    cgGLDisableTextureParameter(texture);
    cgGLSetParameter4f(kd, 1, 2, 3, 4);

    const std::vector<std::string> expected = {
        "cgCreateProgram(" + HandleText(context_) + ", CG_SOURCE, " + Quote(source, true) +
            ", CG_PROFILE_VP30, null, null)",
        "cgGetNamedParameter(" + p + ", \"Kd\")",
        "cgGetNamedParameter(" + p + ", \"___light_2_from\")",
        "cgGetNamedParameter(" + p + ", \"___light_2_shadow_matrix\")",
        "cgGetNamedParameter(" + p + ", \"___light_2_shadow_texture\")",
        "cgGetNamedParameter(" + p + ", \"model_view_projection\")",
        "cgGetNamedParameter(" + p + ", \"IN.___1\")",
        "cgGetNamedParameter(" + p + ", \"tr\")",
        "cgGLLoadProgram(" + p + ")",
        "cgGLSetParameter1f(" + p + "/Kd, 0.25)",
        "cgGLSetParameter3fv(" + p + "/___light_2_from, {0.5, -1, 0.00100000005})",
        "cgGLSetMatrixParameterfc(" + p +
            "/___light_2_shadow_matrix, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})",
        "cgGLSetTextureParameter(" + p + "/___light_2_shadow_texture, 7)",
        "cgGLEnableTextureParameter(" + p + "/___light_2_shadow_texture)",
        "cgGLSetParameterPointer(" + p + "/IN.___1, 3, 0x1406, 0, " + Format("%p", static_cast<const void*>(block)) +
            ")",
        "cgGLEnableClientState(" + p + "/IN.___1)",
        "cgGLBindProgram(" + p + ")",
        "cgGLSetStateMatrixParameter(" + p +
            "/model_view_projection, CG_GL_MODELVIEW_PROJECTION_MATRIX, CG_GL_MATRIX_IDENTITY)",
        "cgGLEnableProfile(CG_PROFILE_VP30)",
        "cgGLDisableProfile(CG_PROFILE_VP30)",
        "cgGLDisableClientState(" + p + "/IN.___1)",
        "cgGLDisableTextureParameter(" + p + "/___light_2_shadow_texture)",
        "cgGLSetParameter4f(" + p + "/Kd, 1, 2, 3, 4)",
    };
    std::vector<Call> journal = Journal();
    ASSERT_EQ(journal.size(), expected.size());
    for (std::size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(journal[i].Text(), expected[i]);
        EXPECT_EQ(journal[i].number, static_cast<long>(i + 1));
    }
    EXPECT_EQ(CallCount(), static_cast<long>(expected.size()));
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);

    // Each parameter's last values.
    EXPECT_EQ(Record(kd).values, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(Record(from).values, (std::vector<float>{0.5f, -1, 1e-3f}));
    EXPECT_EQ(Record(matrix).values, std::vector<float>(columns, columns + 16));
    ParameterRecord shadow = Record(texture);
    EXPECT_TRUE(shadow.texture_set);
    EXPECT_EQ(shadow.texture, 7u);
    EXPECT_FALSE(shadow.texture_enabled);
    EXPECT_EQ(shadow.type, "sampler2D");
    ParameterRecord state = Record(mvp);
    EXPECT_TRUE(state.state_matrix_set);
    EXPECT_EQ(state.state_matrix, CG_GL_MODELVIEW_PROJECTION_MATRIX);
    EXPECT_EQ(state.state_transform, CG_GL_MATRIX_IDENTITY);
    EXPECT_TRUE(state.values.empty());
    ParameterRecord vertices = Record(input);
    EXPECT_TRUE(vertices.pointer_set);
    EXPECT_EQ(vertices.pointer_size, 3);
    EXPECT_EQ(vertices.pointer_type, FLOAT_TYPE);
    EXPECT_EQ(vertices.pointer_stride, 0);
    EXPECT_EQ(vertices.pointer, block);
    EXPECT_FALSE(vertices.client_state_enabled);
    EXPECT_FALSE(vertices.uniform);
}

// Each setter replaces the values with exactly its own count of floats, and the fv forms read that
// many from the start of v. The journal's last entry names the setter used.
TEST_F(CgRecordTest, SettersKeepTheLastValues) {
    CGprogram program = CompileFixture("image_fragment.cg", CG_PROFILE_FP30);
    CGparameter p = cgGetNamedParameter(program, "___light_3_lightcolor");
    const float v[4] = {4, 3, 2, 1};
    struct Case {
        const char* setter;
        std::function<void()> set;
        std::vector<float> values;
    };
    const Case cases[] = {
        {"1f", [&] { cgGLSetParameter1f(p, 9); }, {9}},
        {"2f", [&] { cgGLSetParameter2f(p, 1, 2); }, {1, 2}},
        {"3f", [&] { cgGLSetParameter3f(p, 1, 2, 3); }, {1, 2, 3}},
        {"4f", [&] { cgGLSetParameter4f(p, 1, 2, 3, 4); }, {1, 2, 3, 4}},
        {"1fv", [&] { cgGLSetParameter1fv(p, v); }, {4}},
        {"2fv", [&] { cgGLSetParameter2fv(p, v); }, {4, 3}},
        {"3fv", [&] { cgGLSetParameter3fv(p, v); }, {4, 3, 2}},
        {"4fv", [&] { cgGLSetParameter4fv(p, v); }, {4, 3, 2, 1}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.setter);
        row.set();
        EXPECT_EQ(Record(p).values, row.values);
        EXPECT_EQ(Journal().back().function, std::string("cgGLSetParameter") + row.setter);
    }
    // Other parameters keep nothing.
    EXPECT_TRUE(Record(cgGetNamedParameter(program, "Kd")).values.empty());
}

// FailNextCompile makes only the next compile fail, with the given listing verbatim. That listing
// must also match the system's pattern, and the compile after it runs for real.
TEST_F(CgRecordTest, AForcedCompileFailureGivesItsListingOnce) {
    const std::string listing = "shader.cg(12) : error C5041: cannot locate suitable resource to bind parameter";
    FailNextCompile(listing);
    EXPECT_EQ(MessageOf([&] { CompileFixture("image_vertex.cg", CG_PROFILE_VP30); }),
              CgErrorMessage(CG_COMPILER_ERROR));
    EXPECT_EQ(Listing(), listing);
    EXPECT_TRUE(ReadListingLine(Listing()).matched);
    // The next compile is a real one, and a clean one leaves no listing.
    EXPECT_TRUE(cgIsProgram(CompileFixture("image_vertex.cg", CG_PROFILE_VP30)));
    EXPECT_EQ(Listing(), "(null)");
}

TEST_F(CgRecordTest, ProgramsAnswerWhatTheSystemAsks) {
    const std::string source = ReadFixture("image_vertex.cg");
    // Compile without a profile uses CG_PROFILE_VP30, as the journal test shows, and
    // CG_COMPILED_PROGRAM returns the source unchanged.
    CGprogram program = Compile(source);
    EXPECT_EQ(cgIsProgram(program), CG_TRUE);
    EXPECT_EQ(cgGetProgramString(program, CG_COMPILED_PROGRAM), source);
    EXPECT_EQ(ParameterNames(program), (std::vector<String>{"IN.___0", "IN.uv", "model_view_projection"}));
    // Both profiles are supported, nothing else; asking is no error.
    EXPECT_EQ(cgGLIsProfileSupported(CG_PROFILE_VP30), CG_TRUE);
    EXPECT_EQ(cgGLIsProfileSupported(CG_PROFILE_FP30), CG_TRUE);
    // Querying an unsupported profile, a null program or a context handle answers CG_FALSE and
    // records no error, which the cgGetError check below confirms.
    EXPECT_EQ(cgGLIsProfileSupported(static_cast<CGprofile>(6150)), CG_FALSE);
    EXPECT_EQ(cgIsProgram(nullptr), CG_FALSE);
    EXPECT_EQ(cgIsProgram(reinterpret_cast<CGprogram>(context_)), CG_FALSE);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
    // A code that names no error, inside the values the enumeration holds
    // (a value beyond them is undefined behaviour).
    EXPECT_STREQ(cgGetErrorString(static_cast<CGerror>(15)), "Unknown error.");
}

// Destroying a context invalidates its programs and their parameters, while programs of context_
// remain valid. A stale parameter handle still prints as "parameter:...", but Record and
// ParameterNames raise with that text.
TEST_F(CgRecordTest, DestroyingAContextDestroysItsPrograms) {
    CGcontext other = cgCreateContext();
    CGprogram program = cgCreateProgram(other, CG_SOURCE, ReadFixture("geometry_fragment.cg").c_str(), CG_PROFILE_FP30,
                                        nullptr, nullptr);
    CGparameter parameter = cgGetNamedParameter(program, "IN.HPOS");
    CGprogram kept = CompileFixture("geometry_fragment.cg", CG_PROFILE_FP30);
    cgDestroyContext(other);
    EXPECT_EQ(cgIsProgram(program), CG_FALSE);
    EXPECT_EQ(cgIsProgram(kept), CG_TRUE);
    EXPECT_EQ(HandleText(parameter).rfind("parameter:", 0), 0u);
    EXPECT_EQ(MessageOf([&] { Record(parameter); }), "Unknown Cg parameter handle: " + HandleText(parameter));
    EXPECT_EQ(MessageOf([&] { ParameterNames(program); }), "Unknown Cg program handle: " + HandleText(program));
}

// The journal keeps only the latest JOURNAL_LIMIT calls, dropping the oldest. After JOURNAL_LIMIT
// + 5 calls, the first entry kept is number 6, while CallCount counts all of them. ResetJournal
// empties the journal and restarts numbering at 1.
TEST_F(CgRecordTest, JournalKeepsTheLatestCallsAndCountsAll) {
    const std::size_t extra = 5;
    for (std::size_t i = 0; i < JOURNAL_LIMIT + extra; ++i) cgGetError();
    std::vector<Call> journal = Journal();
    EXPECT_EQ(journal.size(), JOURNAL_LIMIT);
    EXPECT_EQ(journal.front().number, static_cast<long>(extra + 1));
    EXPECT_EQ(journal.back().number, static_cast<long>(JOURNAL_LIMIT + extra));
    EXPECT_EQ(CallCount(), static_cast<long>(JOURNAL_LIMIT + extra));
    ResetJournal();
    EXPECT_TRUE(Journal().empty());
    cgGetError();
    EXPECT_EQ(Journal().front().number, 1);
    EXPECT_EQ(Journal().front().Text(), "cgGetError()");
}

// In GLSL mode, every call that needs GL raises CG_NOT_AVAILABLE_ERROR, a valid compile and
// cgGetProgramString included, and the failed setters store nothing. Contexts, lookups and compile
// errors still behave as usual. A text that fails to parse therefore reports CG_COMPILER_ERROR
// before availability is checked.
TEST_F(CgRecordTest, GlslModeWithoutACurrentGlContextIsNotAvailable) {
    CGprogram program = CompileFixture("image_fragment.cg", CG_PROFILE_FP30);
    CGparameter kd = cgGetNamedParameter(program, "Kd");
    const float values[16] = {};
    SetMode(Mode::GLSL);
    EXPECT_EQ(CurrentMode(), Mode::GLSL);
    struct Case {
        const char* call;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"cgCreateProgram", [&] { CompileFixture("image_fragment.cg", CG_PROFILE_FP30); }},
        {"cgGLIsProfileSupported", [&] { cgGLIsProfileSupported(CG_PROFILE_VP30); }},
        {"cgGLEnableProfile", [&] { cgGLEnableProfile(CG_PROFILE_VP30); }},
        {"cgGLDisableProfile", [&] { cgGLDisableProfile(CG_PROFILE_FP30); }},
        {"cgGLLoadProgram", [&] { cgGLLoadProgram(program); }},
        {"cgGLBindProgram", [&] { cgGLBindProgram(program); }},
        {"cgGetProgramString", [&] { cgGetProgramString(program, CG_COMPILED_PROGRAM); }},
        {"cgGLSetStateMatrixParameter",
         [&] { cgGLSetStateMatrixParameter(kd, CG_GL_MODELVIEW_MATRIX, CG_GL_MATRIX_INVERSE); }},
        {"cgGLSetParameter1f", [&] { cgGLSetParameter1f(kd, 1); }},
        {"cgGLSetParameter4fv", [&] { cgGLSetParameter4fv(kd, values); }},
        {"cgGLSetMatrixParameterfc", [&] { cgGLSetMatrixParameterfc(kd, values); }},
        {"cgGLSetTextureParameter", [&] { cgGLSetTextureParameter(kd, 3); }},
        {"cgGLEnableTextureParameter", [&] { cgGLEnableTextureParameter(kd); }},
        {"cgGLDisableTextureParameter", [&] { cgGLDisableTextureParameter(kd); }},
        {"cgGLSetParameterPointer", [&] { cgGLSetParameterPointer(kd, 1, FLOAT_TYPE, 0, values); }},
        {"cgGLEnableClientState", [&] { cgGLEnableClientState(kd); }},
        {"cgGLDisableClientState", [&] { cgGLDisableClientState(kd); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.call);
        EXPECT_EQ(MessageOf(row.action), CgErrorMessage(CG_NOT_AVAILABLE_ERROR));
    }
    EXPECT_TRUE(Record(kd).values.empty());
    // What needs no GL works in either mode: contexts, names and compile errors.
    CGcontext context = cgCreateContext();
    EXPECT_NE(cgGetNamedParameter(program, "Kd"), nullptr);
    EXPECT_EQ(MessageOf([&] { Compile("float4 main("); }), CgErrorMessage(CG_COMPILER_ERROR));
    cgDestroyContext(context);
}

}  // namespace
}  // namespace Nelo::CgStandIn
