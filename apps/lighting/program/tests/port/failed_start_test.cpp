// Starts that fail after a renderer has started: the program ends with the
// failure, and the renderer with it. The renderer link listens on its fixed
// port.

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/lighting/program/tests/support/program_run.h"
#include "apps/lighting/program/tests/support/scene_files.h"
#include "apps/lighting/render/tests/standin_fixture.h"
#include "apps/lighting/ui/document.h"

namespace Nelo::Kestrel {
namespace failed_start_test {

struct FailedStart {
    const char* what;
    std::string world;  // after the renderer object
    std::string layout;  // the "_ui" entry's "panels"; empty: none
    const char* message;
};

TEST(FailedStartTest, AStartThatFailsAfterARendererStartedEndsTheRendererToo) {
    const FailedStart cases[] = {
        // The second renderer object has no command.
        {"a second renderer object", "Geometry \"ray_server\" \"variables\" \"unused.var\"\n", "",
         "No such key: command"},
        // A layout whose view panel is built before its second half fails.
        {"a layout", "",
         "main = { type = \"splitter\" style = \"horizontal\" sizes = \"500 500\" children = { "
         "0 = { type = \"panel\" name = \"view\" resources = { } } "
         "1 = { type = \"splitter\" style = \"vertical\" sizes = \"400\" } } }",
         "Key not found (children)"},
    };
    for (const FailedStart& c : cases) {
        SCOPED_TRACE(c.what);
        testing::SceneFolder folder;
        Nelo::testing::StandInFolder standin;
        const std::string renderer_scene = standin / "renderer_scene.rib";
        std::filesystem::copy_file(standin.Rib(), renderer_scene);
        std::unique_ptr<Resources> values;
        if (!c.layout.empty()) {
            values = std::make_unique<Resources>();
            auto* ui = new Resources(Document::DEFAULT_LAYOUT, true);
            ui->SetResources("panels", new Resources(c.layout, true));
            values->SetResources("_ui", ui);
        }
        const std::string path = folder.WriteScene(
            testing::SceneRib("Geometry \"ray_server\" \"command\" \"render " + renderer_scene + "\"\n" + c.world),
            values.get());
        testing::ProgramRun run({QString::fromStdString(path)});
        ASSERT_TRUE(run.Finish()) << run.Output();
        EXPECT_EQ(run.Status(), 1) << run.Output();
        EXPECT_NE(run.Output().find("Fatal exception: "), std::string::npos) << run.Output();
        EXPECT_NE(run.Output().find(c.message), std::string::npos) << run.Output();
        EXPECT_EQ(run.Output().find("AddressSanitizer"), std::string::npos) << run.Output();
        // The renderer had started before the failure: no process on its
        // scene is left.
        const std::vector<long> left = testing::ProcessesWith(renderer_scene);
        EXPECT_EQ(left, std::vector<long>{});
        for (const long pid : left) kill(static_cast<pid_t>(pid), SIGKILL);
        const QJsonObject start = standin.Event("start");
        if (!start.isEmpty()) {
            EXPECT_TRUE(testing::ProcessEnded(start["pid"].toInteger()));
        }
    }
}

}  // namespace failed_start_test
}  // namespace Nelo::Kestrel
