// kw_vireo driven as a user drives it, through the pointer and the keyboard,
// with the stand-in renderer on the link: closing the main window while
// other windows are open, and saving under a locale with a decimal comma.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include "apps/lighting/program/tests/support/program_run.h"
#include "apps/lighting/program/tests/support/scene_files.h"
#include "apps/lighting/render/tests/standin_fixture.h"
#include "apps/lighting/ui/document.h"
#include "base/resources.h"
#include "core/tests/outside_tools.h"
#include "core/text_file.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo::Kestrel {
namespace program_input_test {

using testing::ProgramRun;
using Clock = std::chrono::steady_clock;

constexpr const char* GERMAN = "de_DE.UTF-8";

// Where the layout puts the floating panel.
constexpr int FLOATING_X = 1300;
constexpr int FLOATING_Y = 120;

// Waits for the first record line of the stand-in that passes the check.
QJsonObject AwaitRecord(const Nelo::testing::StandInFolder& standin,
                        const std::function<bool(const QJsonObject&)>& check) {
    for (auto deadline = Clock::now() + std::chrono::seconds(60); Clock::now() < deadline;) {
        for (const QJsonObject& line : standin.Record())
            if (check(line)) return line;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

bool IsEvent(const QJsonObject& line, const char* name) { return line["event"].toString() == QLatin1String(name); }

class ProgramInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Nelo::testing::Xdotool({"version"})) return;
        if (Nelo::testing::MissingToolsFail()) FAIL() << "install xdotool";
        GTEST_SKIP() << "install xdotool";
    }
    // No renderer outlives a failed test.
    void TearDown() override {
        if (renderer_scene_.empty()) return;
        for (const long pid : testing::ProcessesWith(renderer_scene_)) kill(static_cast<pid_t>(pid), SIGKILL);
    }

    // A scene whose renderer object starts the stand-in on a scene of its own.
    std::string RendererScene(const std::string& extra = "") {
        renderer_scene_ = standin_ / "renderer_scene.rib";
        std::filesystem::copy_file(standin_.Rib(), renderer_scene_);
        return testing::SceneRib("Geometry \"ray_server\" \"command\" \"render " + renderer_scene_ + "\"" + extra +
                                 "\n");
    }

    testing::SceneFolder folder_;
    Nelo::testing::StandInFolder standin_;
    std::string renderer_scene_;
};

TEST_F(ProgramInputTest, ClosingTheMainWindowQuitsWithTheHelpAndAFloatingPanelOpen) {
    // The built-in layout with a floating objects panel.
    Resources values;
    auto* ui = new Resources(Document::DEFAULT_LAYOUT, true);
    ui->SetResources("panels->0", new Resources(
        "type = \"splitter\" style = \"horizontal\" sizes = \"500\" children = { 0 = { type = \"panel\" "
        "name = \"objects\" resources = { } } } window = { x = " + std::to_string(FLOATING_X) +
            " y = " + std::to_string(FLOATING_Y) + " width = 500 height = 500 }", true));
    values.SetResources("_ui", ui);
    const std::string path = folder_.WriteScene(RendererScene(), &values);

    // A renderer that never reads does not end when the program's link
    // closes: only the program can end it.
    ProgramRun run({QString::fromStdString(path)}, {{"STANDIN_NO_READ", "1"}});
    const unsigned long window = testing::WaitForWindow("Vireo: scene.rib", run.Pid());
    ASSERT_NE(window, 0u) << run.Output();
    const QJsonObject started =
        AwaitRecord(standin_, [](const QJsonObject& line) { return IsEvent(line, "connected"); });
    ASSERT_FALSE(started.isEmpty()) << run.Output();
    const long renderer = started["pid"].toInteger();

    // The floating panel's menu, then its first item: Help.
    ASSERT_TRUE(Nelo::testing::Xdotool({"mousemove", QString::number(FLOATING_X + 20), QString::number(FLOATING_Y + 8),
                                        "click", "1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Nelo::testing::Xdotool({"key", "Down", "Return"}));
    ASSERT_NE(testing::WaitForWindow("Help", run.Pid(), 20000), 0u) << run.Output();

    // The view's key help, shown while F1 is held.
    const int shown = testing::CountWindows(run.Pid());
    EXPECT_EQ(shown, 3);  // the main window, the floating panel, the help
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(testing::WindowGeometry(window, x, y, width, height));
    ASSERT_TRUE(Nelo::testing::Xdotool({"windowfocus", "--sync", QString::number(window)}));
    ASSERT_TRUE(Nelo::testing::Xdotool({"mousemove", QString::number(x + 300), QString::number(y + 300)}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Nelo::testing::Xdotool({"keydown", "F1"}));
    EXPECT_TRUE(Nelo::testing::WaitUntil([&] { return testing::CountWindows(run.Pid()) == shown + 1; }, 20000));

    ASSERT_TRUE(testing::CloseWindow(window));
    const bool finished = run.Finish();
    Nelo::testing::Xdotool({"keyup", "F1"});
    ASSERT_TRUE(finished) << run.Output();
    EXPECT_EQ(run.Status(), 0) << run.Output();
    EXPECT_TRUE(testing::WaitForProcessEnd(renderer, 5000));
    EXPECT_EQ(testing::ProcessesWith(renderer_scene_), std::vector<long>{});
    Nelo::testing::PointAway();
}

TEST_F(ProgramInputTest, UnderAGermanLocaleNumbersKeepTheirDecimalPoint) {
    if (!testing::LocaleAvailable(GERMAN)) GTEST_SKIP() << "the locale " << GERMAN << " is not installed";
    const std::string variables = folder_.Write("scene.var", "variable(gain, float, 2, 0.5);\n");
    const std::string path = folder_.WriteScene(RendererScene(" \"variables\" \"" + variables + "\""));

    ProgramRun run({QString::fromStdString(path)}, {{"LC_ALL", GERMAN}});
    const unsigned long window = testing::WaitForWindow("Vireo: scene.rib", run.Pid());
    ASSERT_NE(window, 0u) << run.Output();
    // The text "0.5" reaches the renderer as the number.
    const QJsonObject set = AwaitRecord(
        standin_, [](const QJsonObject& line) { return IsEvent(line, "set") && line["index"].toInt() == 2; });
    ASSERT_FALSE(set.isEmpty()) << run.Output();
    EXPECT_EQ(set["value"].toDouble(), 0.5);

    // Saved with Alt+S: the window geometry and the view's camera in the
    // resource file, every number with a decimal point.
    ASSERT_TRUE(Nelo::testing::Xdotool({"windowfocus", "--sync", QString::number(window)}));
    ASSERT_TRUE(Nelo::testing::Xdotool({"key", "alt+s"}));
    const std::string saved = path + ".res";
    for (auto deadline = Clock::now() + std::chrono::seconds(20);
         !std::filesystem::exists(saved) && Clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(saved)) << run.Output();
    const std::string text = LoadString(saved);
    EXPECT_NE(text.find("near"), std::string::npos) << text;
    EXPECT_NE(text.find("0.100000001"), std::string::npos) << text;
    EXPECT_FALSE(std::regex_search(text, std::regex("[0-9],[0-9]"))) << text;

    ASSERT_TRUE(testing::CloseWindow(window));
    ASSERT_TRUE(run.Finish()) << run.Output();
    EXPECT_EQ(run.Status(), 0) << run.Output();
}

}  // namespace program_input_test
}  // namespace Nelo::Kestrel
