// Camera files in the home directory and camera keys from resource trees.

#include <sys/stat.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/file_system.h"
#include "core/tests/scratch_directory.h"
#include "facet/camera/camera_file.h"

namespace Nelo {
namespace {
namespace camera_file_test {

using Facet::CameraFilePath;
using Facet::LoadCameraFile;
using Facet::SaveCameraFile;
using Facet::SetCameraKeepingSize;

// The model matrix is written with seven significant digits.
void ExpectModelNear(const Matrix& actual, const Matrix& expected) {
    // Compares all 16 elements, row i/4 and column i%4, at 1e-6, which matches seven significant
    // digits for values near one.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i / 4][i % 4], expected[i / 4][i % 4], 1e-6f) << "element " << i;
}

// Reads the whole file into a string, giving an empty string when the file cannot be opened.
std::string Contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Members are initialised in declaration order. That places `home_` before `environment_`, so the
// scratch path exists when HOME is pointed at it, and HOME is restored when the fixture ends.
class CameraFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home_.Valid()); }

    // Every saved field is set away from its default, so each one that fails to round-trip shows.
    // The locale test searches the saved text for 6.125.
    Camera Navigated() const {
        Camera camera;
        camera.model = RotationYMatrix(25) * TranslationMatrix(0.25f, -1.5f, -6.125f);
        camera.field_of_view = 42.5f;
        camera.SetSize({640, 480});
        camera.near = 0.5f;
        return camera;
    }

    testing::ScratchDirectory home_;
    testing::ScopedEnvironment environment_{"HOME", home_.Path().c_str()};
};

TEST_F(CameraFileTest, PathIsHiddenInTheHomeDirectory) {
    // The path is HOME, "/.", the given name unchanged (colons included), "_view_" and the number.
    EXPECT_EQ(CameraFilePath("Nelo::Facet::GlCameraWindow", 2), home_.Path() + "/.Nelo::Facet::GlCameraWindow_view_2");
    EXPECT_EQ(CameraFilePath("Nelo::Kestrel::ViewWindow", 1), home_.Path() + "/.Nelo::Kestrel::ViewWindow_view_1");
    EXPECT_EQ(CameraFilePath("View", 10), home_.Path() + "/.View_view_10");
}

// The loaded camera keeps its own 300×200 size, not the saved 640×480, while the model, field of
// view and near plane come from the file.
TEST_F(CameraFileTest, SavedCameraLoadsBackKeepingTheWindowSize) {
    const String path = CameraFilePath("View", 1);
    SaveCameraFile(Navigated(), path);
    ASSERT_TRUE(Exists(path));

    Camera loaded;
    loaded.SetSize({300, 200});
    ASSERT_TRUE(LoadCameraFile(path, loaded));
    ExpectModelNear(loaded.model, Navigated().model);
    EXPECT_EQ(loaded.field_of_view, 42.5f);
    EXPECT_EQ(loaded.near, 0.5f);
    EXPECT_EQ(loaded.width, 300);
    EXPECT_EQ(loaded.height, 200);
}

TEST_F(CameraFileTest, MissingFileChangesNothing) {
    Camera camera = Navigated();
    // A missing file returns false and changes nothing.
    EXPECT_FALSE(LoadCameraFile(CameraFilePath("View", 3), camera));
    EXPECT_EQ(camera.model, Navigated().model);
    EXPECT_EQ(camera.field_of_view, 42.5f);
}

TEST_F(CameraFileTest, LoadedSizeNeverReachesTheCamera) {
    // The file uses key=value lines. The width and height in it are ignored, and field_of_view is
    // applied.
    const std::string path = home_.Write(".View_view_4", "width=10\nheight=20\nfield_of_view=12\n");
    Camera camera;
    camera.SetSize({400, 300});
    ASSERT_TRUE(LoadCameraFile(path, camera));
    EXPECT_EQ(camera.width, 400);
    EXPECT_EQ(camera.height, 300);
    EXPECT_EQ(camera.field_of_view, 12);
}

TEST_F(CameraFileTest, XmlFilesAreReadToo) {
    // The same keys are also read as XML-style elements.
    const std::string path = home_.Write(".View_view_1", "<field_of_view>55</field_of_view>\n<near>2</near>\n");
    Camera camera;
    ASSERT_TRUE(LoadCameraFile(path, camera));
    EXPECT_EQ(camera.field_of_view, 55);
}

TEST_F(CameraFileTest, BadFileRaisesAndLeavesTheCameraAsItWas) {
    // The model has three numbers instead of sixteen. MessageOf yields "(no exception)" only when
    // nothing throws. The valid field_of_view=12 on the first line is not applied either, so a
    // failing load leaves the camera whole.
    const std::string path = home_.Write(".View_view_1", "field_of_view=12\nmodel=\"1 0 0\"\n");
    Camera camera = Navigated();
    EXPECT_NE(testing::MessageOf([&] { LoadCameraFile(path, camera); }), "(no exception)");
    EXPECT_EQ(camera.model, Navigated().model);
    EXPECT_EQ(camera.field_of_view, 42.5f);
}

// A camera file is replaced, never written through a link; and only a
// regular file is read (a FIFO or a device would hang the window).
TEST_F(CameraFileTest, ALinkIsReplacedAndOnlyRegularFilesAreRead) {
    // Saving over a symbolic link replaces the link with a regular file. The link's target keeps
    // its contents, and the new file loads back.
    const String path = CameraFilePath("View", 3);
    const std::string victim = home_.Write("victim", "precious");
    std::filesystem::create_symlink(victim, std::string(path));
    SaveCameraFile(Navigated(), path);
    EXPECT_FALSE(std::filesystem::is_symlink(std::string(path)));
    EXPECT_EQ(Contents(victim), "precious");
    Camera loaded;
    ASSERT_TRUE(LoadCameraFile(path, loaded));
    ExpectModelNear(loaded.model, Navigated().model);

    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
    };
    const Case cases[] = {
        {"fifo", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const std::string& at) { std::filesystem::create_symlink("/dev/zero", at); }},
        {"directory", [](const std::string& at) { std::filesystem::create_directory(at); }},
    };
    // Every case plants something at the same path and expects the exact message "<path> is not a
    // regular file" with the camera untouched. It removes the path afterwards so the next case can
    // plant there. An ASSERT inside a plant lambda returns only from that lambda.
    for (const Case& c : cases) {
        const String planted = CameraFilePath("View", 4);
        c.plant(planted);
        Camera camera = Navigated();
        EXPECT_EQ(testing::MessageOf([&] { LoadCameraFile(planted, camera); }), planted + " is not a regular file")
            << c.what;
        EXPECT_EQ(camera.model, Navigated().model) << c.what;
        std::filesystem::remove(std::string(planted));
    }
}

TEST_F(CameraFileTest, NumbersCarryNoDecimalComma) {
    // The locale is restored when `locale` goes out of scope. The test is skipped where the locale
    // is missing, since it would then show nothing.
    testing::ScopedLocale locale(LC_ALL, "de_DE.UTF-8");
    if (!locale.Active()) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    const String path = CameraFilePath("View", 2);
    SaveCameraFile(Navigated(), path);
    const std::string text = Contents(path);
    // The saved text must show 6.125 with a point and contain no comma at all, even under a locale
    // with a decimal comma.
    EXPECT_NE(text.find("6.125"), std::string::npos) << text;
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    Camera loaded;
    ASSERT_TRUE(LoadCameraFile(path, loaded));
    ExpectModelNear(loaded.model, Navigated().model);
    EXPECT_EQ(loaded.field_of_view, 42.5f);
}

TEST(CameraKeysTest, TreeSetsPresentKeysAndKeepsTheSize) {
    Camera camera;
    camera.SetSize({400, 300});
    camera.field_of_view = 20;
    // The sixteen model numbers put 1 2 3 in elements 12 to 14, which is TranslationMatrix(1, 2,
    // 3).
    const Resources keys("model=\"1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1\",width=10,height=10", true);
    // The tree's width and height never reach the camera, and keys absent from the tree keep the
    // camera's values.
    SetCameraKeepingSize(camera, keys);
    EXPECT_EQ(camera.model, TranslationMatrix(1, 2, 3));
    EXPECT_EQ(camera.field_of_view, 20) << "an absent key keeps its value";
    EXPECT_EQ(camera.width, 400);
    EXPECT_EQ(camera.height, 300);
}

}  // namespace camera_file_test
}  // namespace
}  // namespace Nelo
