// The renderer side of a scene: the variable lines of trick shader sources,
// the rewrite of a RIB scene for the renderer against hand-typed goldens, and
// the renderer object's push of parameter texts into the variable table.

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/lighting/render/tests/golden.h"
#include "apps/lighting/render/tests/link_fixture.h"
#include "apps/lighting/render/trick_object.h"
#include "apps/lighting/render/trick_parser.h"
#include "apps/lighting/render/trick_variables.h"
#include "apps/lighting/scene/camera_object.h"
#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/scene.h"
#include "apps/lighting/scene/shader_object.h"
#include "apps/lighting/scene/tests/fifo_watchdog.h"
#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "gl/tests/support/gl_fixture.h"

namespace Nelo {
namespace {
namespace trick_test {

using testing::CurrentDirectoryChange;
using testing::MessageOf;
using testing::Visible;
using testing::ScratchDirectory;
using Kestrel::TrickObject;
using Kestrel::TrickParser;
using Kestrel::TrickVariableList;


// Root of the rewrite fixtures and their goldens. Rewrite parses from this folder, so relative
// paths in a fixture resolve here.
const std::string REWRITE = std::string(NELO_TEST_DATA) + "/rewrite";

// The variables of a trick shader come from a regular file only: a FIFO
// there is refused at once rather than waited on.
TEST(TrickVariableList, AFifoIsRefusedWithoutWaiting) {
    ScratchDirectory scratch;
    const std::string fifo = scratch.Path() + "/fifo.sl";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Setting done once the constructor has returned, with released still false, shows that the
    // list failed without ever blocking on the FIFO.
    Kestrel::testing::FifoWatchdog watchdog(fifo);
    EXPECT_EQ(MessageOf([&] { TrickVariableList list(fifo); }), fifo + " is not a regular file");
    watchdog.done = true;
    EXPECT_FALSE(watchdog.released);
}

TEST(TrickVariableList, ReadsEveryVariableLine) {
    ScratchDirectory scratch;
    // Each case gives one variable line and the entry expected from it. The size follows the type:
    // 1 for float, 3 for color, point, normal and vector.
    struct Case {
        const char* line;
        const char* type;
        const char* name;
        int offset;
        const char* default_text;
        int size;
    };
    // An offset with blanks around it ("+ 7 ") still reads as 7, a non-numeric offset ("x") reads
    // as 0, and a line without "// DEFAULT" has an empty default.
    const Case cases[] = {
        {"uniform color Cs=color kw_vireo_variable(kw_vireo_offset+3); // DEFAULT 1", "color", "Cs", 3, "1", 3},
        {"  uniform float Kd=float kw_vireo_variable(kw_vireo_offset+0); // DEFAULT 0.8", "float", "Kd", 0, "0.8", 1},
        {"uniform point from=point kw_vireo_variable(kw_vireo_offset+12); // DEFAULT ", "point", "from", 12, "", 3},
        {"uniform normal n = normal kw_vireo_variable(kw_vireo_offset+ 7 );", "normal", "n", 7, "", 3},
        {"uniform vector v=vector kw_vireo_variable(kw_vireo_offset+x); // DEFAULT a b", "vector", "v", 0, "a b", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Around the case line, the file holds the offset's own declaration and a comment that
        // merely names the macro. The one-entry check below shows that neither counts as a
        // variable.
        const std::string path = scratch.Write("one.sl", std::string("surface s(float kw_vireo_offset = 1;)\n") +
                                                              c.line + "\n// kw_vireo_variable alone\n");
        const TrickVariableList list(path);
        ASSERT_EQ(list.entries.Number(), 1u);
        const TrickVariableList::Entry& entry = *list.entries[0];
        EXPECT_EQ(entry.type, c.type);
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.offset, c.offset);
        EXPECT_EQ(entry.default_text, c.default_text);
        EXPECT_EQ(entry.size, c.size);
        // Each case is the file's only variable, so the extent reaches at least its end, e.g. 12 +
        // 3 = 15 for the point.
        EXPECT_GE(list.extent, c.offset + c.size);
    }

    // The declaration of the offset alone gives nothing; the extent is the
    // largest end, not the last one.
    const TrickVariableList none(REWRITE + "/shaders/trick/ambient.sl");
    EXPECT_EQ(none.entries.Number(), 0u);
    EXPECT_EQ(none.extent, 0);
    const std::string two = scratch.Write(
        "two.sl", "uniform color c=color kw_vireo_variable(kw_vireo_offset+4); // DEFAULT 1\n"
                  "uniform float f=float kw_vireo_variable(kw_vireo_offset+0); // DEFAULT 1\n");
    // The color at 4 ends at 7 and the float at 0 ends at 1, so the extent is 7 even though the
    // float comes last.
    EXPECT_EQ(TrickVariableList(two).extent, 7);

    // Two rejected lines: an unsupported string type, and a declaration that lacks "uniform" and
    // is therefore reported with an empty type.
    for (const char* line : {"uniform string s=string kw_vireo_variable(kw_vireo_offset+0);",
                             "float f=float kw_vireo_variable(kw_vireo_offset+0);"}) {
        const std::string bad = scratch.Write("bad.sl", std::string(line) + "\n");
        // rfind at position 0 is a prefix test: only the line starting with "uniform" expects
        // "string" in the message.
        const std::string type = std::string(line).rfind("uniform", 0) == 0 ? "string" : "";
        EXPECT_EQ(MessageOf([&] { TrickVariableList list(bad); }), "Unknown trick parameter type: " + type);
    }
    // The table's last slot is the limit the variables files have as well.
    const std::string last = scratch.Write(
        "last.sl", Format("uniform float f=float kw_vireo_variable(kw_vireo_offset+%d);\n", Kestrel::MAX_VARIABLE_OFFSET));
    // A float placed in the last slot makes the extent exactly MAX_VARIABLE_OFFSET + 1.
    EXPECT_EQ(TrickVariableList(last).extent, Kestrel::MAX_VARIABLE_OFFSET + 1);
    // One past the limit, a six-digit offset and one too long for any integer type all give the
    // same message, which quotes the offset as written.
    for (const std::string& offset : {std::to_string(Kestrel::MAX_VARIABLE_OFFSET + 1), std::string("999999"),
                                     std::string("99999999999999999999")}) {
        const std::string far = scratch.Write("far.sl", "uniform float f=float kw_vireo_variable(kw_vireo_offset+" +
                                                            offset + "); // DEFAULT 1\n");
        EXPECT_EQ(MessageOf([&] { TrickVariableList list(far); }),
                  "Renderer variable offset out of range: " + offset + " (in " + far + ")");
    }
    // Only the start of the message is checked, so the loader may add more after the path.
    EXPECT_EQ(MessageOf([&] { TrickVariableList list(scratch / "missing.sl"); })
                  .rfind("Could not load file (" + scratch / "missing.sl" + ")", 0),
              0u);
}

// The renderer object listens on a port that was free a moment ago.
int FreeNextPort() {
    const int port = testing::FreePort();
    // The next Trick::System created takes this port.
    Trick::System::SetNextPort(port);
    return port;
}

class TrickTest : public testing::GlFixture {
protected:

    // The rewrite of one of the fixtures, read from their folder.
    std::string Rewrite(const std::string& rib) {
        // The parser runs while the working directory is REWRITE, so the fixture's relative search
        // paths resolve against the fixtures.
        CurrentDirectoryChange here(REWRITE);
        TrickParser parser(&scene, &trick, rib);
        return parser.Text();
    }

    void ExpectGolden(const std::string& text, const std::string& golden) {
        const std::string written = scratch.Write("written.rib", text);
        // Both files pass through Visible before comparison, and a failure names the golden it
        // came from.
        EXPECT_EQ(Visible(written), Visible(REWRITE + "/" + golden)) << golden;
    }

    const TrickObject::Variable* VariableAt(int offset) const {
        // The first variable with that offset wins; nullptr means no variable starts there.
        for (const TrickObject::Variable* variable : trick.variables)
            if (variable->offset == offset) return variable;
        return nullptr;
    }

    ScratchDirectory scratch;
    Kestrel::Scene scene;
    // Members are built in declaration order, so the port is set here before trick is constructed.
    int port = FreeNextPort();
    TrickObject trick;
};

TEST_F(TrickTest, RewritesTheSceneForTheRenderer) {
    ExpectGolden(Rewrite("scene.rib"), "scene.trick.rib");

    // Lights, surfaces and the camera, in the order of their requests.
    ASSERT_EQ(scene.objects.Number(), 6u);
    auto* camera = dynamic_cast<Kestrel::CameraObject*>(scene.objects[0]);
    ASSERT_NE(camera, nullptr);
    // The expected angle is 2·atan(4/3) in degrees, about 106.26.
    EXPECT_NEAR(camera->field_of_view, 2 * std::atan(4.0 / 3.0) * 180 / M_PI, 1e-4);
    EXPECT_FLOAT_EQ(camera->matrix[3][2], 5.0f);
    EXPECT_NE(dynamic_cast<Kestrel::LightObject*>(scene.objects[1]), nullptr);
    auto* key = dynamic_cast<Kestrel::LightObject*>(scene.objects[2]);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->name, "key");
    EXPECT_EQ(key->Text("intensity"), "2");
    EXPECT_EQ(key->Text("lightcolor"), "1 0.5 0.25");
    for (std::size_t i = 3; i < 6; ++i) EXPECT_NE(dynamic_cast<Kestrel::ShaderObject*>(scene.objects[i]), nullptr);
    EXPECT_EQ(scene.objects[3]->Text("Cs"), "1 0 0");
    EXPECT_EQ(scene.objects[4]->Text("Cs"), "1 1 1");
    EXPECT_TRUE(scene.objects[5]->ParameterTypes().empty());

    // The extent-0 light's block is empty: the spot light starts where it did.
    struct Expected {
        int offset;
        bool triple;
        Kestrel::Object* owner;
        const char* name;
    };
    // Offsets are packed by size: intensity takes 1 slot (10), then lightcolor takes 11 to 13,
    // from takes 14 to 16, and the two Cs blocks start at 17 and 20.
    const Expected expected[] = {{10, false, key, "intensity"},        {11, true, key, "lightcolor"},
                                 {14, true, key, "from"},              {17, true, scene.objects[3], "Cs"},
                                 {20, true, scene.objects[4], "Cs"}};
    ASSERT_EQ(trick.variables.Number(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const TrickObject::Variable& variable = *trick.variables[i];
        EXPECT_EQ(variable.offset, expected[i].offset);
        EXPECT_EQ(variable.triple, expected[i].triple);
        EXPECT_EQ(variable.owner, expected[i].owner);
        EXPECT_EQ(variable.name, expected[i].name);
    }
}

TEST_F(TrickTest, GivesEachShaderInstanceItsOwnBlock) {
    // No WorldBegin: no preamble and no camera; the other search path
    // parameters go.
    ExpectGolden(Rewrite("offsets.rib"), "offsets.trick.rib");
    ASSERT_EQ(scene.objects.Number(), 2u);
    for (Kestrel::Object* object : scene.objects) EXPECT_EQ(dynamic_cast<Kestrel::CameraObject*>(object), nullptr);
    // The second instance starts at 13, so its slots do not overlap those of the instance at 10.
    ASSERT_NE(VariableAt(10), nullptr);
    ASSERT_NE(VariableAt(13), nullptr);
    EXPECT_EQ(VariableAt(13)->owner->Text("Cs"), "0 1 0");
}

// Requests the rewrite does not change come out token for token, each
// token followed by one blank and each request by a line feed, whatever
// separated them in the file: long number arrays across the scanner's
// buffer refills, comments, tabs, line ends and strings with blanks.
TEST_F(TrickTest, CopiesOtherRequestsTokenForToken) {
    // Numbers in forms a scanner may read differently: signs, a trailing or leading point,
    // exponents and an eleven-digit integer.
    const char* const numbers[] = {"7", "-12.5", "+3.", ".25", "6e2", "-1.5E-3", "0", "99999999999", "1."};
    // Separators include a comment, CRLF and runs of blanks, all of which must collapse to one
    // blank in the rewrite.
    const char* const separators[] = {" ", "\t", "\n", "  # a comment\n", " \r\n", "   "};
    std::vector<std::vector<std::string>> requests = {
        {"Format", "640", "480", "1"},
        {"Attribute", "\"identifier\"", "\"string name\"", "[", "\"a b\"", "]"},
    };
    // Three meshes of 160000 tokens each push the file past the 1 MiB checked below.
    for (int mesh = 0; mesh < 3; ++mesh) {
        std::vector<std::string> request = {"PointsPolygons", "["};
        for (int i = 0; i < 20000; ++i) request.push_back("4");
        request.insert(request.end(), {"]", "["});
        for (int i = 0; i < 80000; ++i) request.push_back(std::to_string(i % 9999));
        request.insert(request.end(), {"]", "\"P\"", "["});
        for (int i = 0; i < 60000; ++i) request.push_back(numbers[(i + mesh) % std::size(numbers)]);
        request.push_back("]");
        requests.push_back(request);
    }
    requests.push_back({"Sphere", "1", "-1", "1", "360"});
    std::string file, expected;
    std::size_t separator = 0;
    for (const auto& request : requests) {
        for (const std::string& token : request) {
            // The separator index runs across all tokens, so the same kind of separator does not
            // always fall at the same place in a request.
            file += token + separators[separator++ % std::size(separators)];
            expected += token + " ";
        }
        file += "\n";
        expected += "\n";
    }
    ASSERT_GT(file.size(), std::size_t(1) << 20);
    const std::string rib = scratch.Write("long.rib", file);
    TrickParser parser(&scene, &trick, rib);
    const std::string text = parser.Text();
    // EXPECT_TRUE keeps gtest from printing megabytes of text when the comparison fails.
    EXPECT_TRUE(text == expected) << "the rewrite differs from the requests' tokens";
    EXPECT_EQ(parser.Text(), "");  // handed over
}

TEST_F(TrickTest, FailsWithTheRequestsError) {
    const std::string rib = scratch / "bad.rib";
    // The archive case expects this same message, so a Projection read only through ReadArchive
    // does not satisfy the rule.
    const std::string needs = "The scene needs a perspective Projection before WorldBegin: " + rib;
    struct Case {
        std::string rib, message;
    };
    // The camera follows the same rule as the scene import's.
    const Case cases[] = {
        {"Projection \"perspective\"\nWorldBegin\n", "The perspective Projection has no \"fov\": " + rib},
        {"Projection \"perspective\" \"fov\" [1e30]\nWorldBegin\n",
         "Field of view must lie between 0 and 180 degrees: 1e30 in " + rib},
        {"Projection \"perspective\" \"float fov\" \"abc\"\nWorldBegin\n",
         "Field of view must lie between 0 and 180 degrees: \"abc\" in " + rib},
        {"Projection \"perspective\" \"fov\" -30\nWorldBegin\n",
         "Field of view must lie between 0 and 180 degrees: -30 in " + rib},
        {"WorldBegin\n", needs},
        {"ReadArchive \"camera.rib\"\nWorldBegin\n", needs},
        {"Projection \"orthographic\"\nWorldBegin\n",
         "The \"orthographic\" Projection is not supported; the scene needs a perspective Projection before "
         "WorldBegin: " + rib},
        {"Option \"searchpath\" \"shader\" [\"shaders/plain\"]\nSurface \"odd\"\n",
         "Unknown trick parameter type: string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rib);
        // Files are written again before each case, and odd.sl lies under shaders/trick although
        // the RIB names shaders/plain, which the parser's search path rewrite is expected to map
        // onto it.
        std::filesystem::create_directories(scratch / "shaders/trick");
        scratch.Write("shaders/trick/odd.sl", "uniform string s=string kw_vireo_variable(kw_vireo_offset+0);\n");
        scratch.Write("camera.rib", "Projection \"perspective\" \"fov\" [40]\n");
        scratch.Write("bad.rib", c.rib);
        CurrentDirectoryChange here(scratch.Path());
        EXPECT_EQ(MessageOf([&] { TrickParser parser(&scene, &trick, rib); }), c.message);
        // No camera survives a failed parse.
        for (Kestrel::Object* object : scene.objects)
            EXPECT_EQ(dynamic_cast<Kestrel::CameraObject*>(object), nullptr);
    }
    // Across all the failing cases, no variable was left behind.
    EXPECT_EQ(trick.variables.Number(), 0u);
}

// Inline declarations name the parameter in the rewrite too: the search
// path, the values of the variables and the camera's field of view.
TEST_F(TrickTest, InlineDeclarationsNameTheParameter) {
    // The search path, fov, light parameters and Cs all carry inline types, and "color  Cs" has
    // two blanks, yet each must still resolve to the bare name.
    const std::string rib = scratch.Write(
        "declared.rib", "Option \"searchpath\" \"string shader\" [\"" + REWRITE + "/shaders/plain:&\"]\n"
                        "Projection \"perspective\" \"uniform float fov\" [40]\n"
                        "WorldBegin\n"
                        "LightSource \"spot\" 1 \"float intensity\" 2 \"uniform color lightcolor\" [1 0.5 0.25]\n"
                        "Surface \"paint\" \"color  Cs\" [1 0 0]\n"
                        "WorldEnd\n");
    TrickParser parser(&scene, &trick, rib);
    const std::string text = parser.Text();
    // The rewrite keeps the value but replaces plain with trick and drops the inline type from the
    // name.
    EXPECT_EQ(text.rfind("Option \"searchpath\" \"shader\" [\"" + REWRITE + "/shaders/trick:&\"]\n", 0), 0u) << text;
    ASSERT_EQ(scene.objects.Number(), 3u);
    auto* camera = dynamic_cast<Kestrel::CameraObject*>(scene.objects[0]);
    ASSERT_NE(camera, nullptr);
    // Exact equality is expected with the helper's own conversion of 40.
    EXPECT_EQ(camera->field_of_view, Kestrel::CameraFieldOfView(40));
    EXPECT_EQ(scene.objects[1]->Text("intensity"), "2");
    EXPECT_EQ(scene.objects[1]->Text("lightcolor"), "1 0.5 0.25");
    EXPECT_EQ(scene.objects[2]->Text("Cs"), "1 0 0");
}

// A variant written before the translator wrote the values of constructor
// defaults, or one whose default the application cannot read, leaves the
// parameter at 0 in the renderer: said once per variant file and parameter,
// however many requests use it; a request that gives the value says nothing.
TEST_F(TrickTest, AParameterWithoutADefaultIsWarnedAboutOnce) {
    std::filesystem::create_directories(scratch / "shaders/trick");
    // tint and p have empty defaults, Kd has 0.5, and Ks has no DEFAULT at all, so three
    // parameters lack a readable default.
    const std::string variant = scratch.Write(
        "shaders/trick/old.sl", "surface old(float kw_vireo_offset = 1;)\n{\n"
                                "\tuniform color tint=color kw_vireo_variable(kw_vireo_offset+0); // DEFAULT \n"
                                "\tuniform float Kd=float kw_vireo_variable(kw_vireo_offset+3); // DEFAULT 0.5\n"
                                "\tuniform point p=point kw_vireo_variable(kw_vireo_offset+4); // DEFAULT \n"
                                "\tuniform float Ks=float kw_vireo_variable(kw_vireo_offset+7);\n}\n");
    const std::string rib = scratch.Write(
        "old.rib", "Option \"searchpath\" \"shader\" [\"" + scratch / "shaders/plain" + ":&\"]\n"
                   "Surface \"old\" \"Ks\" 1\nSurface \"old\" \"p\" [1 2 3] \"tint\" [1 0 0]\nSurface \"old\"\n");
    ::testing::internal::CaptureStderr();
    const std::string failure = MessageOf([&] { TrickParser parser(&scene, &trick, rib); });
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    // MessageOf gives this text when nothing is thrown.
    EXPECT_EQ(failure, "(no exception)");
    const auto warning = [&](const std::string& parameter) {
        return "Warning: " + parameter + " of " + variant +
               " has no default the lighting application can read; the renderer gets 0 until it is set\n";
    };
    EXPECT_EQ(warnings, warning("tint") + warning("p") + warning("Ks"));
    ASSERT_EQ(scene.objects.Number(), 3u);
    // With no default and no value, tint has no text on the first object, and RETURN_NULL makes
    // that read as empty.
    EXPECT_EQ(scene.objects[0]->Text("tint", RETURN_NULL), "");
    EXPECT_EQ(scene.objects[0]->Text("Kd"), "0.5");
    EXPECT_EQ(scene.objects[1]->Text("tint"), "1 0 0");
}

TEST_F(TrickTest, IdlePushesTheParameterTexts) {
    Kestrel::Object owner;
    auto add = [&](int offset, bool triple, const char* name, const char* text) {
        owner.SetText(name, text);
        trick.variables.Append(new TrickObject::Variable{offset, triple, &owner, name});
    };
    // Cs "1 2" fills slots 3 to 5 with 1, 2 and 0; Kd keeps only 0.5 of "0.5 1"; "rough" reads as
    // 0; the null entry is skipped. That gives a table of 12 + 1 = 13 floats.
    add(3, true, "Cs", "1 2");
    add(10, false, "Kd", "0.5 1");
    add(12, false, "Ks", "rough");
    trick.variables.Append(nullptr);
    trick.Idle();
    const std::vector<float> expected{0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0.5f, 0, 0};
    EXPECT_EQ(trick.system.Variables(), expected);

    // A text that stays the same marks nothing: the view is not restarted.
    Trick::View view(&trick.system);
    auto arrive = [&] {
        const Box2i box = view.Buffer()->GetLevel(0).TileBox(Vector2<int>(0, 0), 64);
        view.Buffer()->Insert(0, box, Image(box.Size(), PixelFormat(4, BYTE_COMPONENT)));
    };
    // Two rounds of Idle with a tile arriving let the view settle before the generation is read.
    trick.Idle();
    arrive();
    trick.Idle();
    arrive();
    const int generation = view.Generation();
    // Three ticks with unchanged texts must leave the generation as it was.
    for (int tick = 0; tick < 3; ++tick) trick.Idle();
    EXPECT_EQ(view.Generation(), generation);
    // A changed text moves the generation by exactly one and lands in slot 10.
    owner.SetText("Kd", "0.25");
    trick.Idle();
    EXPECT_EQ(view.Generation(), generation + 1);
    EXPECT_EQ(trick.system.Variables()[10], 0.25f);
}

}  // namespace trick_test
}  // namespace
}  // namespace Nelo
