// kw_vireo on a scene whose renderer names a FIFO for one of its files: the
// program ends at once with the message, instead of waiting for a writer
// with no window shown. The renderer link listens on its fixed port.

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "apps/lighting/program/tests/support/program_run.h"
#include "apps/lighting/program/tests/support/scene_files.h"

namespace Nelo::Kestrel {
namespace fifo_scene_test {

// Far less than a hang, far more than a start that fails.
constexpr int PROMPTLY_MS = 20000;

TEST(FifoSceneTest, ARendererFileThatIsAFifoEndsTheProgramWithItsMessage) {
    testing::SceneFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string geometry;
    } cases[] = {
        {"variables", "Geometry \"ray_server\" \"command\" \"true\" \"variables\" \"" + fifo + "\"\n"},
        {"renderer list", "Geometry \"ray_server\" \"command\" \"true\" \"multiple\" \"" + fifo + "\"\n"},
        {"renderer scene", "Geometry \"ray_server\" \"filename\" \"" + fifo + "\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.WriteScene(testing::SceneRib(c.geometry), nullptr);
        testing::ProgramRun run({QString::fromStdString(path)});
        ASSERT_TRUE(run.Finish(PROMPTLY_MS)) << "kw_vireo waited on the FIFO: " << run.Output();
        EXPECT_EQ(run.Status(), 1) << run.Output();
        EXPECT_NE(run.Output().find("Fatal exception: "), std::string::npos) << run.Output();
        EXPECT_NE(run.Output().find(fifo + " is not a regular file"), std::string::npos) << run.Output();
    }
}

}  // namespace fifo_scene_test
}  // namespace Nelo::Kestrel
