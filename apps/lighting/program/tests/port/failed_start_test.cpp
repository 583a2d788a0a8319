// A start that fails after a renderer has started: the program ends with the
// failure, and the renderer with it. The renderer link listens on its fixed
// port.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/lighting/program/tests/support/program_run.h"
#include "apps/lighting/program/tests/support/scene_files.h"
#include "apps/lighting/render/tests/standin_fixture.h"

namespace Nelo::Kestrel {
namespace failed_start_test {

TEST(FailedStartTest, ASecondRendererThatFailsEndsTheFirstRendererToo) {
    testing::SceneFolder folder;
    Nelo::testing::StandInFolder standin;
    // The first renderer object starts the stand-in on a scene of its own
    // name; the second has no command.
    const std::string renderer_scene = standin / "renderer_scene.rib";
    std::filesystem::copy_file(standin.Rib(), renderer_scene);
    const std::string path = folder.WriteScene(
        testing::SceneRib("Geometry \"ray_server\" \"command\" \"render " + renderer_scene +
                          "\"\nGeometry \"ray_server\" \"variables\" \"" + folder / "scene.var" + "\"\n"));
    testing::ProgramRun run({QString::fromStdString(path)});
    ASSERT_TRUE(run.Finish()) << run.Output();
    EXPECT_EQ(run.Status(), 1) << run.Output();
    EXPECT_NE(run.Output().find("Fatal exception: "), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("No such key: command"), std::string::npos) << run.Output();
    // The first renderer had started (the second object is read after it);
    // no process on its scene is left.
    const std::vector<long> left = testing::ProcessesWith(renderer_scene);
    EXPECT_EQ(left, std::vector<long>{});
    for (const long pid : left) kill(static_cast<pid_t>(pid), SIGKILL);
    const QJsonObject start = standin.Event("start");
    if (!start.isEmpty()) {
        EXPECT_TRUE(testing::ProcessEnded(start["pid"].toInteger()));
    }
}

}  // namespace failed_start_test
}  // namespace Nelo::Kestrel
