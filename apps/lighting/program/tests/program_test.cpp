// kw_vireo as a user runs it: its command line, start-up failures that end
// it, and an error at paint that it reports and survives.

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QRect>
#include <QtCore/QStringList>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "apps/lighting/program/tests/support/program_run.h"
#include "apps/lighting/program/tests/support/scene_files.h"
#include "base/resources.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo::Kestrel {
namespace program_test {

using testing::ProgramRun;

class ProgramTest : public ::testing::Test {
protected:
    testing::SceneFolder folder_;
};

struct EndCase {
    const char* what;
    std::vector<std::string> arguments;  // "@" stands for the scene's path
    std::string rib;                     // empty: no scene is written
    std::string res;                     // the ".res" text; empty: none
    std::vector<std::string> output;     // texts the output holds
};

// The run step fills its messages to the terminal's width, so a long
// program path moves the line breaks: texts are compared with every run of
// white space as one blank.
std::string Flowed(const std::string& text) {
    std::string flowed;
    for (const char c : text) {
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!blank) flowed += c;
        else if (flowed.empty() || flowed.back() != ' ') flowed += ' ';
    }
    return flowed;
}

TEST_F(ProgramTest, CommandLinesAndScenesThatEndTheProgramWithStatus1) {
    const EndCase cases[] = {
        {"no argument", {}, "", "", {"Parameter missing: rib"}},
        {"-version", {"-version"}, "", "", {"kw_vireo", "0.6.0.3053"}},
        {"an undeclared flag", {"-fullscreen", "@"}, testing::SceneRib(), "", {"fullscreen"}},
        {"a missing light shader", {"@"}, testing::SceneRib("", "spot"), "",
         {"Fatal exception: ", "Could not find shader: spot"}},
        {"a malformed resource file", {"@"}, testing::SceneRib(), "key = {\n", {"Fatal exception: ", "scene.rib.res"}},
        {"a resource file that is not text", {"@"}, testing::SceneRib(),
         std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20),
         {"Fatal exception: Not a resource file: ", "scene.rib.res"}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_ / "scene.rib";
        std::remove(path.c_str());
        std::remove((path + ".res").c_str());
        if (!c.rib.empty()) folder_.Write("scene.rib", c.rib);
        if (!c.res.empty()) folder_.Write("scene.rib.res", c.res);
        QStringList arguments;
        for (const std::string& argument : c.arguments)
            arguments << QString::fromStdString(argument == "@" ? path : argument);
        ProgramRun run(arguments);
        ASSERT_TRUE(run.Finish());
        EXPECT_EQ(run.Status(), 1) << run.Output();
        for (const std::string& text : c.output)
            EXPECT_NE(Flowed(run.Output()).find(Flowed(text)), std::string::npos) << run.Output();
        if (!c.res.empty()) {
            std::ifstream left(path + ".res", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(left), {}), c.res);  // left as it was
        }
    }
}

// Without a display (none set, or one that cannot be opened) the command
// line is answered as with one, same output and status; a start that would
// open the window ends with one line and status 1, never with an abort.
TEST_F(ProgramTest, WithoutADisplayTheCommandLineIsAnsweredAndTheStartEndsWithOneLine) {
    struct NoDisplayCase {
        const char* what;
        std::vector<std::string> arguments;  // "@" stands for the scene's path
        const char* display;                 // null: DISPLAY not set
        std::string output;                  // empty: as with the display
    };
    const char* const unreachable = ":4711";
    const NoDisplayCase cases[] = {
        {"-help", {"-help"}, nullptr, ""},
        {"-version", {"-version"}, nullptr, ""},
        {"-version, a display that cannot be opened", {"-version"}, unreachable, ""},
        {"no argument", {}, nullptr, ""},
        {"a scene", {"@"}, nullptr, "Cannot open the display: DISPLAY is not set\n"},
        {"a scene, a display that cannot be opened", {"@"}, unreachable, "Cannot open the display: :4711\n"},
        {"a scene, Qt's option for a display that cannot be opened", {"-display", unreachable, "@"}, nullptr,
         "Cannot open the display: :4711\n"},
        // Qt's option for its X platform, which it prefers over the environment.
        {"-help, the X platform asked for", {"-platform", "xcb", "-help"}, nullptr, ""},
        {"-version, the X platform asked for", {"-version", "--platform", "xcb"}, unreachable, ""},
        {"a scene, the X platform with options", {"-platform", "xcb:nograb", "@"}, nullptr,
         "Cannot open the display: DISPLAY is not set\n"},
        {"a scene, the X platform then another", {"--platform", "xcb;offscreen", "@"}, unreachable,
         "Cannot open the display: :4711\n"},
        // Given more than once, Qt takes the last option.
        {"a scene, the X platform asked for twice", {"-platform", "xcb", "-platform", "xcb", "@"}, nullptr,
         "Cannot open the display: DISPLAY is not set\n"},
        {"a scene, another platform then the X platform", {"-platform", "offscreen", "-platform", "xcb", "@"},
         nullptr, "Cannot open the display: DISPLAY is not set\n"},
        {"-version, the X platform then another", {"-platform", "xcb", "--platform", "offscreen", "-version"},
         unreachable, ""},
        {"a scene, two displays that cannot be opened", {"-display", ":4712", "-display", unreachable, "@"}, nullptr,
         "Cannot open the display: :4711\n"},
    };
    const std::string path = folder_.WriteScene(testing::SceneRib());
    // Qt warns at start when the user's runtime folder is not set.
    const std::string runtime = folder_ / "runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    for (const NoDisplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList arguments;
        for (const std::string& argument : c.arguments)
            arguments << QString::fromStdString(argument == "@" ? path : argument);
        std::map<std::string, std::string> environment = {{"XDG_RUNTIME_DIR", runtime}};
        std::vector<std::string> removed;
        if (c.display) environment["DISPLAY"] = c.display;
        else removed.push_back("DISPLAY");
        ProgramRun run(arguments, environment, removed);
        ASSERT_TRUE(run.Finish()) << run.Output();
        EXPECT_EQ(run.Status(), 1) << run.Output();
        if (!c.output.empty()) {
            EXPECT_EQ(run.Output(), c.output);
            continue;
        }
        ProgramRun shown(arguments, {{"XDG_RUNTIME_DIR", runtime}});
        ASSERT_TRUE(shown.Finish()) << shown.Output();
        EXPECT_EQ(run.Output(), shown.Output());
        EXPECT_EQ(run.Status(), shown.Status());
    }
}

// Closing the main window ends the program with status 0; a scene file
// that is not there opens an empty scene.
TEST_F(ProgramTest, ClosingTheMainWindowEndsTheProgramWithStatus0) {
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists);
        const std::string path = exists ? folder_.WriteScene(testing::SceneRib()) : folder_ / "absent.rib";
        ProgramRun run({QString::fromStdString(path)});
        const unsigned long window =
            testing::WaitForWindow(exists ? "Vireo: scene.rib" : "Vireo: absent.rib", run.Pid());
        ASSERT_NE(window, 0u) << run.Output();
        ASSERT_TRUE(testing::CloseWindow(window));
        ASSERT_TRUE(run.Finish()) << run.Output();
        EXPECT_EQ(run.Status(), 0) << run.Output();
    }
}

// "-full" shows the main window over the whole screen.
TEST_F(ProgramTest, TheFullFlagShowsTheWindowFullScreen) {
    const std::string path = folder_.WriteScene(testing::SceneRib());
    ProgramRun run({QStringLiteral("-full"), QString::fromStdString(path)});
    const unsigned long window = testing::WaitForWindow("Vireo: scene.rib", run.Pid());
    ASSERT_NE(window, 0u) << run.Output();
    int x = -1, y = -1, width = 0, height = 0;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen->size();
    EXPECT_TRUE(Nelo::testing::WaitUntil([&] {
        return testing::WindowGeometry(window, x, y, width, height) && width == size.width() &&
               height == size.height();
    }));
    EXPECT_EQ(QRect(x, y, width, height), QRect(QPoint(0, 0), size));
    ASSERT_TRUE(testing::CloseWindow(window));
    ASSERT_TRUE(run.Finish()) << run.Output();
    EXPECT_EQ(run.Status(), 0) << run.Output();
}

// A light placed farther away than GL draws cannot be drawn: every paint
// reports the error, and the program goes on.
TEST_F(ProgramTest, AnErrorAtPaintIsReportedAndTheProgramGoesOn) {
    Resources values;
    values.SetText("key->from", "1e30 0 0");
    const std::string path = folder_.WriteScene(testing::SceneRib(), &values);
    ProgramRun run({QString::fromStdString(path)});
    const unsigned long window = testing::WaitForWindow("Vireo: scene.rib", run.Pid());
    ASSERT_NE(window, 0u) << run.Output();
    ASSERT_TRUE(run.WaitForOutput("GL matrix overflow")) << run.Output();
    const std::string& output = run.Output();
    const std::size_t error = output.find("Error: ");
    ASSERT_NE(error, std::string::npos) << output;
    EXPECT_LT(error, output.find("GL matrix overflow")) << output;
    EXPECT_EQ(output.find("Fatal exception"), std::string::npos) << output;
    EXPECT_FALSE(run.Finish(500));  // still running
    ASSERT_TRUE(testing::CloseWindow(window));
    ASSERT_TRUE(run.Finish()) << run.Output();
    EXPECT_EQ(run.Status(), 0) << run.Output();
}

}  // namespace program_test
}  // namespace Nelo::Kestrel
