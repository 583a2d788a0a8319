#include "apps/lighting/render/renderer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include "apps/lighting/render/tcp_socket.h"
#include "apps/lighting/render/tests/standin_fixture.h"

namespace Nelo::Trick {
namespace {

using testing::AcceptStandIn;
using testing::CapturedErrorLog;
using testing::MessageOf;
using testing::Nap;
using testing::ReadUntilClosed;
using testing::ScopedEnvironment;
using testing::StandInFolder;

std::vector<std::string> Texts(const QJsonArray& array) {
    std::vector<std::string> texts;
    for (const QJsonValue& value : array) texts.push_back(value.toString().toStdString());
    return texts;
}

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Polls until the log holds something; the stand-in's pace, not a measure.
std::string PollUntilLogged(Renderer& renderer, const CapturedErrorLog& log) {
    for (auto deadline = testing::Clock::now() + testing::STANDIN_PATIENCE;
         log.Text().empty() && testing::Clock::now() < deadline; Nap())
        renderer.Poll();
    return log.Text();
}

class RendererTest : public ::testing::Test {
protected:
    String Port() const { return Format("%d", listener_.Port()); }

    StandInFolder folder_;
    TcpSocket listener_{nullptr, 0, true};
};

// The program is found on PATH: the stand-in's wrapper is only there.
TEST_F(RendererTest, CommandLineIsSplitAtBlanks) {
    const String rib = folder_.Rib();
    const std::vector<std::string> expected = {"--port", Port(), rib};
    const String commands[] = {
        "render --port " + Port() + " " + rib,
        "render  --port   " + Port() + "  " + rib + " ",
    };
    for (const String& command : commands) {
        SCOPED_TRACE(command);
        Renderer renderer(command);
        ASSERT_TRUE(AcceptStandIn(listener_));
    }
    // Each start line, in order.
    std::vector<std::vector<std::string>> starts;
    for (const QJsonObject& line : folder_.Record())
        if (line["event"].toString() == QLatin1String("start")) starts.push_back(Texts(line["argv"].toArray()));
    EXPECT_EQ(starts, std::vector<std::vector<std::string>>(2, expected));
}

TEST_F(RendererTest, ReadyMadeWordsKeepTheirBlanks) {
    const std::string rib = folder_ / "scene with blanks.rib";
    std::ofstream(rib) << "Display \"a b\"\n";
    Renderer renderer(std::vector<String>{"render", "--port", Port(), rib});
    ASSERT_TRUE(AcceptStandIn(listener_));
    EXPECT_EQ(Texts(folder_.Event("start")["argv"].toArray()), (std::vector<std::string>{"--port", Port(), rib}));
    EXPECT_EQ(FileText(folder_ / "record/render.rib"), "Display \"a b\"\n");
}

// The stand-in writes its standard error line first; both are in the pipes
// before it connects.
TEST_F(RendererTest, StandardOutputLinesAreLoggedBeforeStandardErrorLines) {
    ScopedEnvironment out("STANDIN_STDOUT", "an output line");
    ScopedEnvironment error("STANDIN_STDERR", "an error line");
    CapturedErrorLog log;
    Renderer renderer("render --port " + Port() + " " + folder_.Rib());
    ASSERT_TRUE(AcceptStandIn(listener_));
    renderer.Poll();
    EXPECT_EQ(log.Text(), "an output line\nan error line\n");
}

TEST_F(RendererTest, PartialLineWaitsForItsNewline) {
    ScopedEnvironment partial("STANDIN_PARTIAL", "half a line");
    CapturedErrorLog log;
    Renderer renderer("render --port " + Port() + " " + folder_.Rib());
    auto accepted = AcceptStandIn(listener_);
    ASSERT_TRUE(accepted);
    for (int i = 0; i < 10; ++i, Nap()) renderer.Poll();
    EXPECT_EQ(log.Text(), "");
    // The stand-in ends the line when its first message arrives.
    testing::Send(*accepted, testing::SetVariableMessage(10, 1.0f));
    EXPECT_EQ(PollUntilLogged(renderer, log), "half a line\n");
}

TEST_F(RendererTest, OutputOfARendererThatHasEndedIsStillLogged) {
    CapturedErrorLog log;
    Renderer renderer("render --bogus " + folder_.Rib());
    EXPECT_EQ(PollUntilLogged(renderer, log), "standin: unrecognized arguments: --bogus\n");
}

// A child of ours given as a Python program.
std::vector<String> PythonChild(const char* program) { return {"/usr/bin/python3", "-c", program}; }

// The resident memory of this process, in bytes.
std::size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

// Runs of one character as count x character, for readable failures.
std::string Runs(const std::string& text) {
    std::string runs;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i;
        while (j < text.size() && text[j] == text[i]) ++j;
        runs += j - i > 1 ? std::to_string(j - i) + "x" + text[i] + " " : std::string(1, text[i]);
        i = j;
    }
    return runs;
}

// The log breaks its own long lines: compare texts without line ends.
std::string Joined(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

TEST(RendererOutputTest, OverlongLineIsCutWithAMark) {
    CapturedErrorLog log;
    Renderer renderer(PythonChild("import sys, time\n"
                                  "sys.stdout.write('A' * 100000 + '\\nshort\\n' + 'B' * 70000)\n"
                                  "sys.stdout.flush()\n"
                                  "time.sleep(60)\n"));
    const std::string expected = std::string(Renderer::MAX_LINE, 'A') + Renderer::CUT_MARK + "\nshort\n" +
                                 std::string(Renderer::MAX_LINE, 'B') + Renderer::CUT_MARK + "\n";
    for (auto deadline = testing::Clock::now() + testing::STANDIN_PATIENCE;
         Joined(log.Text()).size() < Joined(expected).size() && testing::Clock::now() < deadline; Nap())
        renderer.Poll();
    EXPECT_TRUE(Joined(log.Text()) == Joined(expected)) << Runs(log.Text());
}

// A child that writes without newlines as fast as it can, polled as the
// application does: what it writes is read and dropped, memory stays flat.
TEST(RendererOutputTest, OutputWithoutNewlinesKeepsMemoryFlat) {
    CapturedErrorLog log;
    Renderer renderer(PythonChild("import sys\n"
                                  "block = b'x' * 65536\n"
                                  "while True:\n"
                                  "    sys.stdout.buffer.write(block)\n"
                                  "    sys.stdout.buffer.flush()\n"));
    for (int i = 0; i < 20; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10))) renderer.Poll();
    const std::size_t before = ResidentBytes();
    for (int i = 0; i < 200; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10))) renderer.Poll();
    const std::size_t after = ResidentBytes();
    EXPECT_LT(after, before + (std::size_t(32) << 20)) << before << " -> " << after;
    // One cut line: the first 64 KiB and the mark.
    EXPECT_TRUE(Joined(log.Text()) == std::string(Renderer::MAX_LINE, 'x') + Renderer::CUT_MARK) << Runs(log.Text());
}

// The stand-in would wait a minute for messages: the destructor ends it, and
// it has been reaped when the destructor returns.
TEST_F(RendererTest, DestructorKillsTheRenderer) {
    for (const char* options : {"", "--exit-after-ms 1000"}) {
        SCOPED_TRACE(options);
        auto renderer = std::make_unique<Renderer>(
            Format("render --port %s %s %s", Port().c_str(), options, folder_.Rib().c_str()));
        auto accepted = AcceptStandIn(listener_);
        ASSERT_TRUE(accepted);
        pid_t pid = 0;
        for (const QJsonObject& line : folder_.Record())
            if (line["event"].toString() == QLatin1String("start")) pid = line["pid"].toInt();
        ASSERT_GT(pid, 0);
        if (*options) {
            ASSERT_TRUE(ReadUntilClosed(*accepted)) << "the stand-in did not end by itself";
        }
        renderer.reset();
        EXPECT_EQ(kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        EXPECT_TRUE(ReadUntilClosed(*accepted));
    }
}

// A renderer holds no socket of the link but its own connection: the port of
// a closed listener is free again, and a connection the link closes ends at
// its renderer, whatever renderers were started after it.
TEST(RendererSocketTest, RenderersInheritNoSocketOfTheLink) {
    StandInFolder folder;
    auto listener = std::make_unique<TcpSocket>(nullptr, 0, true);
    const int port = listener->Port();
    const String command = Format("render --port %d %s", port, folder.Rib().c_str());
    Renderer first(command);
    auto accepted = AcceptStandIn(*listener);
    ASSERT_TRUE(accepted);
    Renderer second(command);
    auto second_accepted = AcceptStandIn(*listener);
    ASSERT_TRUE(second_accepted);
    listener.reset();
    EXPECT_EQ(MessageOf([&] { TcpSocket again(nullptr, port, true); }), "(no exception)");

    const int first_pid = folder.Event("start")["pid"].toInt();
    accepted.reset();
    bool ended = false;
    for (auto deadline = testing::Clock::now() + testing::STANDIN_PATIENCE;
         !ended && testing::Clock::now() < deadline; Nap())
        for (const QJsonObject& line : folder.Record())
            ended = ended || (line["event"].toString() == QLatin1String("end") && line["pid"].toInt() == first_pid);
    EXPECT_TRUE(ended) << "the first renderer did not see its connection end";
}

TEST(RendererStartTest, ProgramThatDoesNotStartRaises) {
    StandInFolder folder;
    const String commands[] = {"no_such_vireo_renderer " + folder.Rib(), "", "   ", "/nonexistent/render"};
    for (const String& command : commands)
        EXPECT_EQ(MessageOf([&] { Renderer renderer(command); }), "Assert failed: process.start()") << command;
    EXPECT_EQ(MessageOf([] { Renderer renderer(std::vector<String>{}); }), "Assert failed: process.start()");
    // A word is never split: a program name with a blank is not found.
    EXPECT_EQ(MessageOf([&] { Renderer renderer(std::vector<String>{"render " + folder.Rib()}); }),
              "Assert failed: process.start()");
}

}  // namespace
}  // namespace Nelo::Trick
