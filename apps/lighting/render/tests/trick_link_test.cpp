// A scene that names a renderer, imported and run against the stand-in
// renderer end to end: the rewritten RIB it is started on, the variables it
// receives, a parameter edit, and two view panels refined by one renderer.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <gtest/gtest.h>

#include "apps/lighting/drawing/draw_state.h"
#include "apps/lighting/import/rib_processor.h"
#include "apps/lighting/render/tests/golden.h"
#include "apps/lighting/render/tests/link_fixture.h"
#include "apps/lighting/render/trick_object.h"
#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/number_text.h"
#include "apps/lighting/scene/scene.h"
#include "apps/lighting/scene/shader_object.h"
#include "rib/rib_parameter_list.h"
#include "gl/tests/support/gl_fixture.h"

namespace Nelo {
namespace {
namespace trick_link_test {

using testing::Clock;
using testing::Visible;

// Renderer processes and their pipes want a Qt application; made once the
// tests run, never while they are listed.
class CoreApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance() == nullptr) application_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "trick_link_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> application_;
};
[[maybe_unused]] ::testing::Environment* const core_application =
    ::testing::AddGlobalTestEnvironment(new CoreApplication);

const std::string REWRITE = std::string(NELO_TEST_DATA) + "/rewrite";


class TrickLinkTest : public testing::GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        port_ = testing::FreePort();
        Trick::System::SetNextPort(port_);
        top_ = scratch_.Write("top.rib", "Geometry \"ray_server\" \"filename\" \"scene.rib\"\n");
    }

    // The scene of the rewrite fixtures, its shaders found from their folder.
    Kestrel::TrickObject* Import(Kestrel::Scene& scene) {
        testing::CurrentDirectoryChange here(REWRITE);
        Kestrel::ImportRib(scene, top_);
        for (Kestrel::Object* object : scene.objects)
            if (auto* trick = dynamic_cast<Kestrel::TrickObject*>(object)) return trick;
        return nullptr;
    }

    // Idles and draws the background pass of every scene view until done.
    bool RunUntil(Kestrel::TrickObject& trick, std::vector<Kestrel::SceneView*> views,
                  const std::function<bool()>& done) {
        for (auto deadline = Clock::now() + std::chrono::seconds(120); Clock::now() < deadline;) {
            if (done()) return true;
            const bool busy = trick.Idle();
            for (Kestrel::SceneView* view : views) {
                Kestrel::DrawState state;
                state.pass = Kestrel::DrawState::BACKGROUND_PASS;
                state.camera.width = 640;
                state.camera.height = 480;
                state.scene_view = view;
                trick.Draw(state);
            }
            if (!busy) testing::Nap();
        }
        return done();
    }

    // Translates shaders/<surface>.sl and the light's source with the build's
    // translator, then imports a scene whose renderer's scene shows a sphere
    // of the surface under the light; what the import warns goes to warnings.
    Kestrel::TrickObject* ImportTranslated(Kestrel::Scene& scene, const std::string& surface,
                                           const std::string& light, std::string& warnings) {
        const std::string shaders = scratch_.Path() + "/shaders";
        const std::string translate = "cd '" + shaders + "' && '" + VIREO_TRANSLATE + "' -shader_compiler true " +
                                      surface + ".sl '" + light + "' >translate.log 2>&1";
        EXPECT_EQ(std::system(translate.c_str()), 0) << Visible(shaders + "/translate.log");
        const std::string inner = scratch_.Write(
            "inner.rib", "Option \"searchpath\" \"shader\" [\"" + shaders + "/plain:&\"]\n" +
                             "Projection \"perspective\" \"fov\" [40]\n"
                             "WorldBegin\n"
                             "LightSource \"" + std::filesystem::path(light).stem().string() + "\" 1\n" +
                             "Surface \"" + surface + "\"\n" +
                             "Sphere 1 -1 1 360\n"
                             "WorldEnd\n");
        const std::string top = scratch_.Write("outer.rib", "Geometry \"ray_server\" \"filename\" \"" + inner + "\"\n");
        ::testing::internal::CaptureStderr();
        Kestrel::ImportRib(scene, top);
        warnings = ::testing::internal::GetCapturedStderr();
        Kestrel::TrickObject* trick = nullptr;
        for (Kestrel::Object* object : scene.objects)
            if (auto* found = dynamic_cast<Kestrel::TrickObject*>(object)) trick = found;
        return trick;
    }

    std::vector<QJsonObject> Events(const char* name, int connection) const {
        std::vector<QJsonObject> found;
        for (const QJsonObject& line : folder_.Record())
            if (line["event"].toString() == QLatin1String(name) && line["connection"].toInt() == connection)
                found.push_back(line);
        return found;
    }

    testing::ScratchDirectory scratch_;
    testing::ScopedEnvironment temp_{"TMPDIR", scratch_.Path().c_str()};
    testing::ScopedEnvironment home_{"HOME", scratch_.Path().c_str()};
    testing::StandInFolder folder_;
    int port_ = 0;
    std::string top_;
};

TEST_F(TrickLinkTest, ImportedSceneDrivesTheRenderer) {
    testing::ScopedEnvironment standin_port("STANDIN_PORT", std::to_string(port_).c_str());
    auto scene = std::make_unique<Kestrel::Scene>();
    Kestrel::TrickObject* trick = Import(*scene);
    ASSERT_NE(trick, nullptr);
    EXPECT_TRUE(scene->mirror);

    // The file is this port's, private, and what the renderer read.
    const std::string rib = trick->RibFileName();
    EXPECT_EQ(rib, scratch_.Path() + "/kestrel-" + std::to_string(geteuid()) + "/kestrel_trick_" +
                       std::to_string(port_) + ".rib");
    struct stat status {};
    ASSERT_EQ(lstat(rib.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(Visible(rib), Visible(REWRITE + "/scene.trick.rib"));

    auto first_view = std::make_unique<Kestrel::SceneView>();
    auto second_view = std::make_unique<Kestrel::SceneView>();
    Kestrel::SceneView& first = *first_view;
    Kestrel::SceneView& second = *second_view;
    ASSERT_TRUE(RunUntil(*trick, {&first}, [&] { return !Events("tile", 0).empty(); }));
    EXPECT_EQ(Visible(folder_ / "record/render.rib"), Visible(REWRITE + "/scene.trick.rib"));

    // Every slot first, 0 to 9 empty, then the scene's values, then a tile.
    const std::vector<float> values{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0.5f, 0.25f, 0, 0, 0, 1, 0, 0, 1, 1, 1};
    std::vector<QJsonObject> sets;
    for (const QJsonObject& line : folder_.Record()) {
        if (line["connection"].toInt() != 0) continue;
        if (line["event"].toString() == QLatin1String("tile")) break;
        if (line["event"].toString() == QLatin1String("set")) sets.push_back(line);
    }
    ASSERT_EQ(sets.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(sets[i]["index"].toInt(), int(i));
        EXPECT_FLOAT_EQ(float(sets[i]["value"].toDouble()), values[i]) << i;
    }
    const int coarsest = Events("tile", 0).front()["level"].toInt();

    // An edit goes out before the next tile request and refinement starts over.
    // The stand-in records a request when it reads it, so the one request a
    // host may have on its way at the edit can still show up after it.
    ASSERT_TRUE(RunUntil(*trick, {&first}, [&] { return Events("tile", 0).size() >= 3; }));
    Kestrel::Object* key = scene->Find("key");
    key->SetParameter("intensity", "3");
    const std::size_t before = folder_.Record().size();
    const auto set_then_tile = [&](const std::vector<QJsonObject>& record) {
        std::size_t set = record.size();
        for (std::size_t i = before; i < record.size(); ++i) {
            const QString event = record[i]["event"].toString();
            if (event == QLatin1String("set") && record[i]["index"].toInt() == 10 && set == record.size()) set = i;
            if (event == QLatin1String("tile") && set < i) return std::pair{set, i};
        }
        return std::pair{record.size(), record.size()};
    };
    ASSERT_TRUE(RunUntil(*trick, {&first}, [&] {
        const auto record = folder_.Record();
        return set_then_tile(record).second < record.size();
    }));
    const auto record = folder_.Record();
    const auto [set, tile] = set_then_tile(record);
    EXPECT_EQ(record[set]["value"].toDouble(), 3.0);
    EXPECT_EQ(record[tile]["level"].toInt(), coarsest);
    int in_flight = 0;
    for (std::size_t i = before; i < set; ++i)
        if (record[i]["event"].toString() == QLatin1String("tile")) ++in_flight;
    EXPECT_LE(in_flight, 1);

    // A second view panel gets a view of its own over the same renderer.
    ASSERT_TRUE(RunUntil(*trick, {&first, &second}, [&] {
        return second.views.size() == 1 && second.views[0]->Buffer() &&
               second.views[0]->Buffer()->InsertionCounter() > 0 && first.views[0]->Buffer()->InsertionCounter() > 0;
    }));
    EXPECT_EQ(first.views.size(), 1u);
    EXPECT_NE(first.views[0], second.views[0]);
    EXPECT_EQ(trick->system.Views().size(), 2u);
    EXPECT_EQ(trick->system.Hosts().size(), 1u);

    // The next run on this port replaces the file, a link planted there included.
    first_view.reset();
    second_view.reset();
    scene.reset();
    const std::string victim = scratch_.Write("victim", "keep");
    ASSERT_EQ(unlink(rib.c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), rib.c_str()), 0);
    Trick::System::SetNextPort(port_);
    Kestrel::Scene again;
    ASSERT_NE(Import(again), nullptr);
    ASSERT_EQ(lstat(rib.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(Visible(rib), Visible(REWRITE + "/scene.trick.rib"));
    EXPECT_EQ(Visible(victim), "keep");
}

// Shaders whose defaults are constructor calls, translated by the build's
// translator and used without values by a renderer's scene: the renderer
// receives the defaults' values, the ones the relit preview starts at.
TEST_F(TrickLinkTest, TheRendererReceivesTheShadersConstructorDefaults) {
    testing::ScopedEnvironment standin_port("STANDIN_PORT", std::to_string(port_).c_str());
    std::filesystem::create_directories(scratch_.Path() + "/shaders");
    const std::string tinted = scratch_.Write(
        "shaders/tinted.sl", "surface tinted(color tint = color(1, 0.5, 0.25); color grey = color(0.5);)\n"
                             "{\n    Ci = tint * grey * Cs;\n}\n");
    const std::string spotlight = std::string(NELO_EXAMPLES) + "/lighting/shaders/spotlight.sl";
    Kestrel::Scene scene;
    std::string warnings;
    Kestrel::TrickObject* trick = ImportTranslated(scene, "tinted", spotlight, warnings);
    EXPECT_EQ(warnings, "");
    ASSERT_NE(trick, nullptr);

    // What the relit preview starts at: the scene import's objects of the sources.
    const Kestrel::ShaderObject surface(tinted);
    const Kestrel::LightObject light(spotlight, "1", RibParameterList());
    const struct {
        const Kestrel::Object* preview;
        const char* name;
        std::vector<float> values;
    } expected[] = {
        {&surface, "tint", {1, 0.5f, 0.25f}},
        {&surface, "grey", {0.5f, 0.5f, 0.5f}},
        {&light, "to", {0, 0, 1}},
        {&light, "from", {0, 0, 0}},
        {&light, "lightcolor", {1, 1, 1}},
    };
    Kestrel::SceneView view;
    ASSERT_TRUE(RunUntil(*trick, {&view}, [&] { return !Events("tile", 0).empty(); }));
    std::map<int, float> received;
    for (const QJsonObject& line : Events("set", 0))
        received[line["index"].toInt()] = float(line["value"].toDouble());
    for (const auto& row : expected) {
        SCOPED_TRACE(row.name);
        const Kestrel::TrickObject::Variable* variable = nullptr;
        for (const Kestrel::TrickObject::Variable* candidate : trick->variables)
            if (candidate->name == row.name) variable = candidate;
        ASSERT_NE(variable, nullptr);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(received.contains(variable->offset + i)) << i;
            EXPECT_EQ(received[variable->offset + i], row.values[std::size_t(i)]) << i;
        }
        // The preview starts at the same numbers.
        float preview[3] = {NAN, NAN, NAN};
        std::sscanf(row.preview->Text(row.name).c_str(), "%f %f %f", &preview[0], &preview[1], &preview[2]);
        EXPECT_EQ(std::vector<float>(preview, preview + 3), row.values);
    }
}

// Defaults written with arithmetic, translated by the build's translator and
// used without values by a renderer's scene: the trick variant's default
// text (numpy's float32 of the double result, as "%.9g" writes it), the
// scene import's value and what the renderer receives agree. A default that
// is no constant leaves the text empty and starts both at 0, each warned
// about; the cone of a spot light (test data of its own) arrives in radians.
TEST_F(TrickLinkTest, DefaultsWithArithmeticReachTheRendererAsThePreviewReadsThem) {
    testing::ScopedEnvironment standin_port("STANDIN_PORT", std::to_string(port_).c_str());
    const struct {
        const char* type;
        const char* name;
        const char* value;
        const char* text;  // empty: no constant
    } rows[] = {
        {"float", "a", "0/1", "0"},
        {"float", "b", "- 0.0", "-0"},
        {"float", "c", "- 1", "-1"},
        {"float", "d", "-(1)", "-1"},
        {"float", "e", "-(-2)", "2"},
        {"float", "f", "2*3-1", "5"},
        {"float", "g", "(1+2)/4", "0.75"},
        {"float", "h", "radians(30)", "0.52359879"},
        {"float", "i", "degrees(1)", "57.2957802"},
        {"color", "j", "color(radians(90))", "1.57079637 1.57079637 1.57079637"},
        {"float", "k", "1/0", ""},
        {"float", "l", "sqrt(2)", ""},
    };
    std::filesystem::create_directories(scratch_.Path() + "/shaders");
    std::string formals;
    for (const auto& row : rows)
        formals += std::string(formals.empty() ? "" : "; ") + row.type + " " + row.name + " = " + row.value;
    const std::string table = scratch_.Write("shaders/table.sl", "surface table(" + formals + ")\n{\n    Ci = Cs;\n}\n");
    const std::string cone = std::string(NELO_TEST_DATA) + "/defaults/conelight.sl";
    Kestrel::Scene scene;
    std::string warnings;
    Kestrel::TrickObject* trick = ImportTranslated(scene, "table", cone, warnings);
    const std::string variant = scratch_.Path() + "/shaders/trick/table.sl";
    const auto renderer_warning = [&](const char* name) {
        return "Warning: " + std::string(name) + " of " + variant +
               " has no default the lighting application can read; the renderer gets 0 until it is set\n";
    };
    EXPECT_EQ(warnings, renderer_warning("k") + renderer_warning("l"));
    ASSERT_NE(trick, nullptr);

    // What the relit preview starts at: the scene import's objects of the sources.
    ::testing::internal::CaptureStderr();
    const Kestrel::ShaderObject surface(table);
    const Kestrel::LightObject light(cone, "1", RibParameterList());
    const auto preview_warning = [&](const char* name) {
        return "Warning: " + table + ": the default of " + name + " is not a constant; it starts at 0\n";
    };
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), preview_warning("k") + preview_warning("l"));

    Kestrel::SceneView view;
    ASSERT_TRUE(RunUntil(*trick, {&view}, [&] { return !Events("tile", 0).empty(); }));
    std::map<int, float> received;
    for (const QJsonObject& line : Events("set", 0))
        received[line["index"].toInt()] = float(line["value"].toDouble());
    const auto received_values = [&](const char* name, int count) {
        std::vector<float> values;
        for (const Kestrel::TrickObject::Variable* variable : trick->variables)
            if (variable->name == name)
                for (int i = 0; i < count; ++i)
                    if (received.contains(variable->offset + i)) values.push_back(received[variable->offset + i]);
        return values;
    };
    // The numbers of a text, 0 for each when there is none.
    const auto numbers = [](const String& text, int count) {
        std::vector<float> values(std::size_t(count), 0.0f);
        if (!text.empty()) {
            EXPECT_EQ(Kestrel::ReadFloats(text, values.data(), count), count) << text;
        }
        return values;
    };
    std::ifstream in(variant, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        const std::string start = std::string("uniform ") + row.type + " " + row.name + "=";
        const std::size_t line = written.find(start);
        ASSERT_NE(line, std::string::npos) << written;
        const std::size_t text = written.find("// DEFAULT ", line) + std::string("// DEFAULT ").size();
        EXPECT_EQ(written.substr(text, written.find('\n', text) - text), row.text);
        String preview;
        EXPECT_EQ(surface.GetText(row.name, preview), *row.text != 0);
        const int count = std::string(row.type) == "float" ? 1 : 3;
        EXPECT_EQ(numbers(preview, count), numbers(row.text, count));
        EXPECT_EQ(received_values(row.name, count), numbers(row.text, count));
    }
    const struct {
        const char* name;
        float value;
    } cone_rows[] = {
        {"coneangle", static_cast<float>(30 * std::numbers::pi / 180)},
        {"conedeltaangle", static_cast<float>(5 * std::numbers::pi / 180)},
    };
    for (const auto& row : cone_rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(received_values(row.name, 1), std::vector<float>{row.value});
        EXPECT_EQ(numbers(light.Text(row.name, RETURN_NULL), 1), std::vector<float>{row.value});
    }
}

// The ramp's blue of every tile inserted since the insertion counter stood at
// since: the byte at the middle of the tile, one per tile.
std::vector<int> BluesInsertedSince(const ProgressiveBuffer& buffer, int since) {
    std::vector<int> blues;
    for (int l = 0; l < buffer.LevelCount(); ++l) {
        const ProgressiveBuffer::Level& level = buffer.GetLevel(l);
        const Vector2<int> size = level.image.Size();
        for (int y = 0; y < level.tiles.Extents().y; ++y)
            for (int x = 0; x < level.tiles.Extents().x; ++x) {
                const Vector2<int> index(x, y);
                if (level.tiles[index].stamp < since || level.tiles[index].dirty) continue;
                const Box2i box = level.TileBox(index, buffer.TileSize());
                const Vector2<int> middle(std::min((box.min.x + box.max.x) / 2 / level.factor, size.x - 1),
                                          std::min((box.min.y + box.max.y) / 2 / level.factor, size.y - 1));
                blues.push_back(level.image.PixelAddress(middle)[2]);
            }
    }
    return blues;
}

TEST_F(TrickLinkTest, AnEditDropsTheRepliesRequestedBeforeIt) {
    testing::ScopedEnvironment standin_port("STANDIN_PORT", std::to_string(port_).c_str());
    // Long enough that the reply in flight at the edit comes well after it.
    testing::ScopedEnvironment delay("STANDIN_DELAY_MS", "1000");
    auto scene = std::make_unique<Kestrel::Scene>();
    Kestrel::TrickObject* trick = Import(*scene);
    ASSERT_NE(trick, nullptr);
    Kestrel::SceneView scene_view;

    // The coarsest level is in and a finer tile has just been asked for.
    auto view = [&] { return scene_view.views.empty() ? nullptr : scene_view.views[0]; };
    ASSERT_TRUE(RunUntil(*trick, {&scene_view}, [&] {
        return view() && view()->Buffer()->InsertionCounter() > 0 && view()->Buffer()->FirstLevelDone() &&
               trick->system.Hosts().size() == 1 && trick->system.Hosts()[0]->Busy();
    }));
    const int generation = view()->Generation();
    const int edit = view()->Buffer()->InsertionCounter();
    ASSERT_EQ(BluesInsertedSince(*view()->Buffer(), 0).front(), testing::RampByte(2.0));

    // The key's intensity feeds slot 10, the stand-in's blue.
    scene->Find("key")->SetParameter("intensity", "0.25");
    trick->Idle();
    EXPECT_EQ(view()->Generation(), generation + 1);
    ASSERT_TRUE(trick->system.Hosts()[0]->Busy()) << "the reply came before the edit was seen; nothing shown";

    // Whatever reaches the picture from now on was rendered with the new value:
    // the stale reply is read and dropped, the coarsest tile comes first.
    std::vector<int> blues;
    ASSERT_TRUE(RunUntil(*trick, {&scene_view}, [&] {
        blues = BluesInsertedSince(*view()->Buffer(), edit);
        for (int blue : blues) EXPECT_EQ(blue, testing::RampByte(0.25));
        return blues.size() >= 2 || ::testing::Test::HasFailure();
    }));
    EXPECT_EQ(view()->Buffer()->GetLevel(0).tiles.Data()[0].stamp, edit);

    // On the wire: the stale request, then the new value, then level 0 again.
    std::vector<QJsonObject> wire;
    for (const QJsonObject& line : folder_.Record())
        if (line["event"].toString() == QLatin1String("set") || line["event"].toString() == QLatin1String("tile"))
            wire.push_back(line);
    const auto edited = std::find_if(wire.begin(), wire.end(), [](const QJsonObject& line) {
        return line["event"].toString() == QLatin1String("set") && line["index"].toInt() == 10 &&
               line["value"].toDouble() == 0.25;
    });
    ASSERT_NE(edited, wire.end());
    ASSERT_NE(edited, wire.begin());
    ASSERT_NE(edited + 1, wire.end());
    EXPECT_EQ((*(edited - 1))["event"].toString(), QLatin1String("tile"));
    EXPECT_GT((*(edited - 1))["level"].toInt(), 0);
    EXPECT_EQ((*(edited + 1))["event"].toString(), QLatin1String("tile"));
    EXPECT_EQ((*(edited + 1))["level"].toInt(), 0);
}

}  // namespace trick_link_test
}  // namespace
}  // namespace Nelo
