// The render system and its views against the stand-in renderer; what the
// stand-in received is checked from its record by a Python checker.

#include "apps/lighting/render/system.h"

#include <cfloat>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <gtest/gtest.h>

#include "apps/lighting/render/tests/link_fixture.h"
#include "apps/lighting/render/tests/other_user_child.h"
#include "core/matrix.h"
#include "core/tests/outside_tools.h"
#include "gl/tests/support/gl_fixture.h"

namespace Nelo {
namespace {
namespace system_test {

using testing::Clock;
using testing::Unfinished;

class SystemTest : public testing::GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        port_ = testing::FreePort();
        Trick::System::SetNextPort(port_);
    }

    // A stand-in connecting to the system's port, with further options.
    std::unique_ptr<Trick::Renderer> StandIn(const std::vector<String>& options) {
        std::vector<String> words{"render", "--port", std::to_string(port_)};
        words.insert(words.end(), options.begin(), options.end());
        words.push_back(folder_.Rib());
        return std::make_unique<Trick::Renderer>(words);
    }

    // Updates until the condition holds; false when it does not in time.
    static bool UpdateUntil(Trick::System& system, const std::function<bool()>& done,
                            std::chrono::seconds patience = std::chrono::seconds(120)) {
        for (auto deadline = Clock::now() + patience; Clock::now() < deadline;) {
            if (done()) return true;
            if (!system.Update()) testing::Nap();
        }
        return done();
    }

    // The whole picture refined, nothing in flight.
    static bool Finished(const Trick::System& system, const Trick::View& view) {
        if (!view.Buffer() || view.Buffer()->InsertionCounter() == 0 || view.RestartPending()) return false;
        for (const auto& host : system.Hosts())
            if (host->Busy()) return false;
        return Unfinished(*view.Buffer()) == 0;
    }

    // The checker's verdict on the record: its output, which ends in "ok".
    std::string Check(const std::vector<std::string>& arguments) {
        std::vector<std::string> words{folder_ / "record/record.jsonl"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        testing::PythonRun run = testing::RunScript("link_record_check.py", words);
        EXPECT_EQ(run.status, 0) << run.output;
        return run.output;
    }

    // A client of our own on the system's port.
    std::unique_ptr<TcpSocket> Stranger() const {
        auto socket = std::make_unique<TcpSocket>("127.0.0.1", port_, false);
        socket->SetNonBlocking();
        return socket;
    }

    // A client of our own, the system's first host, that has answered the
    // first tile it was asked for and has been sent the next request; null
    // when that does not come about.
    std::unique_ptr<TcpSocket> AnsweredOnce(Trick::System& system) const {
        auto client = Stranger();
        system.Update();
        const std::string request = testing::ReadExactly(*client, Trick::TileRequest::SIZE);
        if (request.size() != std::size_t(Trick::TileRequest::SIZE)) return nullptr;
        testing::Send(*client, std::string(ReplySize(request), '\x40'));
        const bool asked_again = UpdateUntil(system, [&] {
            return !system.Hosts().empty() && system.Hosts()[0]->Answered() && system.Hosts()[0]->Busy();
        });
        return asked_again ? std::move(client) : nullptr;
    }

    // The bytes of the reply to a tile request.
    static std::size_t ReplySize(const std::string& request) {
        std::int32_t width = 0, height = 0;
        std::memcpy(&width, request.data() + 68, 4);
        std::memcpy(&height, request.data() + 72, 4);
        return std::size_t(width) * std::size_t(height) * 4;
    }

    // How many times the stand-ins were asked for each tile: its level and
    // window; the most of any tile.
    int MostRequestsOfATile() const {
        std::map<std::string, int> requests;
        int most = 0;
        for (const QJsonObject& line : folder_.Record())
            if (line["event"].toString() == QLatin1String("tile")) {
                const std::string key = QJsonDocument(QJsonArray{line["level"], line["window"]}).toJson().toStdString();
                most = std::max(most, ++requests[key]);
            }
        return most;
    }

    // The record's tile events of a level, in the order they came, as the
    // process ids of the stand-ins asked; only tiles of the width, if given.
    std::vector<int> AskedForLevel(int level, int width = 0) const {
        std::vector<int> processes;
        for (const QJsonObject& line : folder_.Record())
            if (line["event"].toString() == QLatin1String("tile") && line["level"].toInt() == level &&
                (width == 0 || line["width"].toInt() == width))
                processes.push_back(line["pid"].toInt());
        return processes;
    }

    // Every host answers at least once, each at its own pace: a view of one
    // pixel for each host, seen from a place of its own, so that the first
    // hand-out gives every host one coarsest tile; the views are refined and
    // removed again. The hosts are all there and idle before.
    static bool EveryHostAnswers(Trick::System& system) {
        std::vector<std::unique_ptr<Trick::View>> views;
        for (std::size_t i = 0; i < system.Hosts().size(); ++i) {
            views.push_back(std::make_unique<Trick::View>(&system));
            views.back()->SetSize(Vector2<int>(1, 1));
            Camera camera;
            camera.model = TranslationMatrix(float(i + 1), 0, 0);
            views.back()->SetCamera(camera);
        }
        return UpdateUntil(system, [&] {
            return std::all_of(views.begin(), views.end(), [&](const auto& view) { return Finished(system, *view); }) &&
                   std::all_of(system.Hosts().begin(), system.Hosts().end(),
                               [](const auto& host) { return host->Answered(); });
        });
    }

    // The most hosts that hold requests for one tile at once.
    static std::size_t MostHolders(const Trick::System& system) {
        std::size_t most = 0;
        for (const auto& host : system.Hosts())
            if (host->HoldsTile())
                most = std::max(most, std::size_t(std::count_if(
                                          system.Hosts().begin(), system.Hosts().end(), [&](const auto& other) {
                                              return other->HoldsTile() && other->SameTile(*host);
                                          })));
        return most;
    }

    // The process id of the stand-in started with the option.
    int StandInWith(const char* option) const {
        for (const QJsonObject& line : folder_.Record())
            if (line["event"].toString() == QLatin1String("start") &&
                line["argv"].toArray().contains(QJsonValue(QLatin1String(option))))
                return line["pid"].toInt();
        return 0;
    }

    static int Count(const std::string& text, const std::string& part) {
        int count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }

    int port_ = 0;
    testing::StandInFolder folder_;
};

// The standard error stream while it lives; released whatever happens.
class CapturedStderr {
public:
    CapturedStderr() { ::testing::internal::CaptureStderr(); }
    ~CapturedStderr() { Text(); }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;
    // Everything written so far; the capture ends.
    const std::string& Text() {
        if (!taken_) text_ = ::testing::internal::GetCapturedStderr();
        taken_ = true;
        return text_;
    }

private:
    bool taken_ = false;
    std::string text_;
};

// Systems made while it lives give up a silent first reply after a second,
// or the time given.
class ShortFirstReplyLimit {
public:
    explicit ShortFirstReplyLimit(std::chrono::milliseconds limit = std::chrono::seconds(1)) {
        Trick::System::SetFirstReplyLimit(limit);
    }
    ~ShortFirstReplyLimit() { Trick::System::SetFirstReplyLimit(Trick::System::FIRST_REPLY_LIMIT); }
    ShortFirstReplyLimit(const ShortFirstReplyLimit&) = delete;
    ShortFirstReplyLimit& operator=(const ShortFirstReplyLimit&) = delete;
};

// Lookups made while it lives find the kernel's socket diagnostics answering
// "not found" to every question, as a kernel without TCP diagnostics does.
class DiagnosticsMissing {
public:
    DiagnosticsMissing() { Trick::PeerLookup::SetDiagnosticsMissing(true); }
    ~DiagnosticsMissing() { Trick::PeerLookup::SetDiagnosticsMissing(false); }
    DiagnosticsMissing(const DiagnosticsMissing&) = delete;
    DiagnosticsMissing& operator=(const DiagnosticsMissing&) = delete;
};

// The warning of a connection whose tile went to another as well.
std::string CopyWarning(std::chrono::milliseconds limit) {
    return "has not answered for " + std::to_string(limit.count()) + " ms; its tile was also sent to another";
}

// Tests of another user's connections need a child that takes uid 65534:
// without one they skip, saying why, except on CI machines, where they fail.
#define NELO_REQUIRE_OTHER_USER(child)                                 \
    if (const std::string why = (child).Wait(); why.empty()) {         \
    } else if (::Nelo::testing::MissingToolsFail())                    \
        FAIL() << why;                                                 \
    else                                                               \
        GTEST_SKIP() << why

TEST_F(SystemTest, VariablesGrowAndCompareNaNAsEqual) {
    Trick::System system;
    EXPECT_TRUE(system.SetVariable(12, 1.0f));
    ASSERT_EQ(system.Variables().size(), 13u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(system.Variables()[std::size_t(i)], 0.0f);
    EXPECT_FALSE(system.SetVariable(12, 1.0f));
    EXPECT_FALSE(system.SetVariable(3, 0.0f));
    EXPECT_FALSE(system.SetVariable(3, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(system.SetVariable(3, FLT_MIN));
}

TEST_F(SystemTest, PortsCountOnAndListenOnLoopbackOnly) {
    {
        Trick::System first;
        EXPECT_EQ(first.Port(), port_);
        EXPECT_EQ(first.Listener().Description(), "TcpSocket listening on 127.0.0.1 (" + std::to_string(port_) + ")");
    }
    Trick::System second;
    EXPECT_EQ(second.Port(), port_ + 1);
}

TEST_F(SystemTest, RebuildFitsTheBufferToTheSize) {
    Trick::System system;
    Trick::View view(&system);
    struct Case {
        int width, height;
    };
    for (const Case& c : {Case{640, 480}, Case{0, 0}, Case{17, 9}, Case{1, 1}, Case{-5, 10}, Case{16, 16},
                          Case{2048, 1536}, Case{100, 3000}, Case{64, 64}, Case{0, 480}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        view.SetSize(Vector2<int>(c.width, c.height));
        const int generation = view.Generation();
        view.Rebuild();
        ASSERT_TRUE(view.Buffer());
        int width = std::max(c.width, 0), height = std::max(c.height, 0);
        if (width == 0 && height == 0) width = height = 1;
        EXPECT_EQ(view.Buffer()->Size(), Vector2<int>(width + 1, height + 1));
        const int levels =
            testing::Reference({"levels", std::to_string(width), std::to_string(height), "1"}).object()["v"].toInt();
        EXPECT_EQ(view.Buffer()->LevelCount(), levels + 3);
        // A new buffer drops the replies asked for the old one.
        EXPECT_EQ(view.Generation(), generation + 1);
        EXPECT_EQ(view.AcceptedGeneration(), view.Generation());
        EXPECT_TRUE(view.RestartPending());
    }
    // The same size keeps the buffer.
    ProgressiveBuffer* buffer = view.Buffer();
    view.Rebuild();
    EXPECT_EQ(view.Buffer(), buffer);
}

TEST_F(SystemTest, NothingConnectedSendsNothing) {
    Trick::System system;
    Trick::View view(&system);
    EXPECT_FALSE(system.Update());
    EXPECT_FALSE(system.Update());
    ASSERT_TRUE(view.Buffer());
    EXPECT_EQ(view.Buffer()->Work().size(), 1u);
    EXPECT_FALSE(view.RestartPending());
    view.Draw();
}

TEST_F(SystemTest, ChangesWaitForTheCoarsestLevels) {
    // A parameter change, then a camera move, each while the second view's
    // coarsest tile is outstanding: both views restart once it has come.
    for (const bool camera_moves : {false, true}) {
        SCOPED_TRACE(camera_moves);
        Trick::System::SetNextPort(testing::FreePort());
        Trick::System system;
        Trick::View refined(&system), waiting(&system);
        system.Update();
        auto arrive = [](Trick::View& view) {
            const Box2i box = view.Buffer()->GetLevel(0).TileBox(Vector2<int>(0, 0), 64);
            view.Buffer()->Insert(0, box, Image(box.Size(), PixelFormat(4, BYTE_COMPONENT)));
        };
        arrive(refined);
        const int generation = waiting.Generation();
        if (camera_moves) {
            Camera camera;
            camera.model = TranslationMatrix(0, 0, 1);
            waiting.SetCamera(camera);
            waiting.Draw();
        } else {
            system.SetVariable(0, 1.0f);
            system.MarkChanged();
        }
        for (int i = 0; i < 3; ++i) system.Update();
        EXPECT_EQ(waiting.Generation(), generation);
        arrive(waiting);
        system.Update();
        EXPECT_EQ(waiting.Generation(), generation + 1);
        EXPECT_EQ(refined.Generation(), generation + (camera_moves ? 0 : 1));
        EXPECT_FALSE(system.Changed());
    }
}

TEST_F(SystemTest, DefaultCameraAsksForTheCoarsestLevelFirst) {
    Trick::System system;
    Trick::View view(&system);
    auto renderer = StandIn({});
    ASSERT_TRUE(UpdateUntil(system, [&] { return view.Buffer() && view.Buffer()->InsertionCounter() >= 3; }));
    EXPECT_EQ(Check({"first"}), "ok\n");
}

TEST_F(SystemTest, TranslatedCameraSendsItsPosition) {
    Trick::System system;
    Trick::View view(&system);
    Camera camera;
    camera.model = TranslationMatrix(1, 2, 3);
    view.SetCamera(camera);
    auto renderer = StandIn({});
    ASSERT_TRUE(UpdateUntil(system, [&] { return view.Buffer() && view.Buffer()->InsertionCounter() >= 2; }));
    EXPECT_EQ(Check({"position", "-1", "-2", "3"}), "ok\n");
}

TEST_F(SystemTest, EveryValueGoesBeforeAHostsFirstRequest) {
    Trick::System system;
    for (int i = 0; i < 12; ++i) system.SetVariable(i, i == 5 ? FLT_MIN : i == 7 ? -2.5f : 0.0f);
    system.MarkChanged();
    Trick::View view(&system);
    auto renderer = StandIn({"--hosts", "2"});
    ASSERT_TRUE(UpdateUntil(system, [&] { return view.Buffer() && view.Buffer()->InsertionCounter() >= 3; }));
    EXPECT_EQ(Check({"sets", "12"}), "ok\n");
    EXPECT_EQ(folder_.Event("set")["index"].toInt(), 0);
}

TEST_F(SystemTest, FullStaticRefinement) {
    Trick::System system;
    Trick::View view(&system);
    system.AddRenderer(StandIn({"--pattern", "seq", "--hosts", "2"}));
    ASSERT_TRUE(UpdateUntil(system, [&] { return Finished(system, view); }));
    // Nothing more happens: no request, no reply.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(system.Update());
    const std::string verdict = Check({"full", "641", "481", "5", "64", "3"});
    EXPECT_NE(verdict.find("requests 6549, per level [1, 2, 6, 20, 80, 320, 1240, 4880], reply bytes 128884236"),
              std::string::npos)
        << verdict;
    EXPECT_EQ(verdict.substr(verdict.size() - 3), "ok\n");
}

TEST_F(SystemTest, RepliesRequestedBeforeARestartAreDropped) {
    Trick::System system;
    Trick::View view(&system);
    auto renderer = StandIn({"--pattern", "seq", "--delay-ms", "300"});
    // The coarsest tile has come; a finer one is in flight.
    ASSERT_TRUE(UpdateUntil(system, [&] {
        return view.Buffer() && view.Buffer()->InsertionCounter() == 1 && system.Hosts().size() == 1 &&
               system.Hosts()[0]->Busy();
    }));
    system.MarkChanged();
    system.Update();
    EXPECT_FALSE(view.Buffer()->FirstLevelDone());
    // The finer reply is read and dropped, then the new coarsest one arrives.
    ASSERT_TRUE(UpdateUntil(system, [&] { return view.Buffer()->InsertionCounter() == 2; }));
    const Image& finer = view.Buffer()->GetLevel(1).image;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(finer.PixelAddress(Vector2<int>(0, 0))[k], 0) << k;
    // The third reply (seq: red is the request's number) is the new coarsest tile.
    EXPECT_EQ(view.Buffer()->GetLevel(0).image.PixelAddress(Vector2<int>(0, 0))[0], 2);
}

TEST_F(SystemTest, ReplyForARemovedViewIsDropped) {
    Trick::System system;
    auto view = std::make_unique<Trick::View>(&system);
    auto renderer = StandIn({"--delay-ms", "300"});
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 1 && system.Hosts()[0]->Busy(); }));
    view.reset();
    ASSERT_TRUE(UpdateUntil(system, [&] { return !system.Hosts()[0]->Busy(); }));
    EXPECT_EQ(system.Hosts().size(), 1u);
    EXPECT_FALSE(system.Update());
}

TEST_F(SystemTest, FirstAcceptedIdleHostGetsTheOnlyTile) {
    Trick::System system;
    auto renderer = StandIn({"--hosts", "2"});
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 2; }));
    Trick::View view(&system);
    EXPECT_TRUE(system.Update());
    EXPECT_TRUE(system.Hosts()[0]->Busy());
    EXPECT_FALSE(system.Hosts()[1]->Busy());
    // The request is on its way: wait for the stand-in to record it without
    // updating again, since a reply taken in the meantime would send the
    // next level's tiles too.
    for (auto deadline = Clock::now() + std::chrono::seconds(120);
         folder_.Event("tile").isEmpty() && Clock::now() < deadline;)
        testing::Nap();
    ASSERT_FALSE(folder_.Event("tile").isEmpty());
    EXPECT_EQ(folder_.Event("tile")["connection"].toInt(), 0);
    EXPECT_EQ(Check({"tiles", "1"}), "ok\n");
}

TEST_F(SystemTest, FailingHostIsGivenUpAndAnotherTakesItsTile) {
    struct Case {
        std::vector<String> fault;
        const char* warning;  // null: given up quietly
    };
    const Case cases[] = {
        {{"--reset-after", "100"}, "Connection reset by peer"},
        {{"--close-after", "100"}, nullptr},
        {{"--extra-bytes", "3"}, "Unexpected bytes from accepted TcpSocket listening on 127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault[0]);
        Trick::System::SetNextPort(port_);
        ::testing::internal::CaptureStderr();
        Trick::System system;
        system.AddRenderer(StandIn(c.fault));
        ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 1; }));
        system.AddRenderer(StandIn({}));
        ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 2; }));
        Trick::View view(&system);
        view.SetSize(Vector2<int>(200, 150));
        ASSERT_TRUE(UpdateUntil(system, [&] { return Finished(system, view); }));
        EXPECT_EQ(system.Hosts().size(), 1u);
        const std::string text = ::testing::internal::GetCapturedStderr();
        const std::string given_up = "Warning: Renderer connection given up";
        if (c.warning) {
            EXPECT_EQ(text.find(given_up), text.rfind(given_up)) << text;
            EXPECT_NE(text.find(c.warning), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find(given_up), std::string::npos) << text;
        }
        port_ = testing::FreePort();
    }
}

TEST_F(SystemTest, SilentStrangerConnectedFirstLosesItsTile) {
    const ShortFirstReplyLimit limit;
    CapturedStderr captured;
    Trick::System system;
    Trick::View view(&system);
    view.SetSize(Vector2<int>(200, 150));
    // Any local program may connect before the renderer does; this one takes
    // the coarsest tile and never answers.
    auto stranger = Stranger();
    system.Update();
    ASSERT_EQ(system.Hosts().size(), 1u) << captured.Text();
    ASSERT_TRUE(system.Hosts()[0]->Busy());
    system.AddRenderer(StandIn({}));
    const bool finished = UpdateUntil(system, [&] { return Finished(system, view); }, std::chrono::seconds(30));
    const std::string text = captured.Text();
    ASSERT_TRUE(finished) << text;
    EXPECT_EQ(system.Hosts().size(), 1u);
    EXPECT_EQ(Count(text, "Warning: Renderer connection given up"), 1) << text;
    EXPECT_NE(text.find("no first reply within 1000 ms"), std::string::npos) << text;
}

TEST_F(SystemTest, RendererThatHasAnsweredIsNeverGivenUpForBeingSlow) {
    const ShortFirstReplyLimit limit;
    CapturedStderr captured;
    Trick::System system;
    Trick::View view(&system);
    view.SetSize(Vector2<int>(200, 150));
    // A renderer of our own answers its first tile at once and then takes
    // its time over the second.
    auto slow = AnsweredOnce(system);
    ASSERT_TRUE(slow);
    system.AddRenderer(StandIn({}));
    // Everything else is done by the stand-in, which then waits idle (or
    // renders the slow one's tile as well).
    ASSERT_TRUE(UpdateUntil(system, [&] {
        return Unfinished(*view.Buffer()) <= 1 && system.Hosts().size() == 2 && !system.Hosts()[1]->Busy();
    }));
    for (auto end = Clock::now() + std::chrono::milliseconds(1500); Clock::now() < end; testing::Nap()) system.Update();
    const std::string text = captured.Text();
    ASSERT_EQ(system.Hosts().size(), 2u);
    EXPECT_TRUE(system.Hosts()[0]->Busy());
    EXPECT_EQ(text.find("given up"), std::string::npos) << text;
}

TEST_F(SystemTest, BytesSentBeforeARequestGiveTheConnectionUp) {
    // Bytes already waiting when the first request would go out: a flood that
    // would pass for the coarsest tile, and a greeting that would stall it.
    for (const std::size_t count : {std::size_t(5), std::size_t(1) << 20}) {
        SCOPED_TRACE(count);
        Trick::System::SetNextPort(port_ = testing::FreePort());
        CapturedStderr captured;
        Trick::System system;
        Trick::View view(&system);
        auto stranger = std::make_unique<TcpSocket>("127.0.0.1", port_, false);
        const std::string bytes = count == 5 ? std::string("HELLO") : std::string(count, '\xff');
        // Whatever the kernel takes before anyone reads.
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = send(stranger->Descriptor(), bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT);
            if (n <= 0) break;
            sent += std::size_t(n);
        }
        system.Update();
        const std::string text = captured.Text();
        EXPECT_TRUE(system.Hosts().empty());
        EXPECT_EQ(Count(text, "Warning: Renderer connection given up"), 1) << text;
        EXPECT_NE(text.find("Unexpected bytes"), std::string::npos) << text;
        // No request reached it, and nothing of it reached the picture.
        stranger->SetNonBlocking();
        char byte;
        int got = 0;
        testing::FailureOf([&] { got = stranger->Read(&byte, 1); });  // a reset as well
        EXPECT_EQ(got, 0);
        EXPECT_EQ(view.Buffer()->InsertionCounter(), 0);
        system.AddRenderer(StandIn({}));
        EXPECT_TRUE(UpdateUntil(system, [&] { return view.Buffer()->InsertionCounter() >= 3; }));
    }
}

// The lowest descriptor number that is free: a limit there lets nothing
// more be opened.
int LowestFreeDescriptor() {
    int descriptor = 0;
    while (fcntl(descriptor, F_GETFD) != -1) ++descriptor;
    return descriptor;
}

TEST_F(SystemTest, AcceptFailureIsWarnedOnceAndTheLinkGoesOn) {
    const ShortFirstReplyLimit limit;
    Trick::System system;
    Trick::View view(&system);
    view.SetSize(Vector2<int>(200, 150));
    system.AddRenderer(StandIn({}));
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 1 && view.Buffer()->InsertionCounter() > 0; }));
    CapturedStderr captured;
    // Connections waiting beyond what the descriptor limit lets us accept.
    std::vector<std::unique_ptr<TcpSocket>> waiting;
    for (int i = 0; i < 40; ++i) waiting.push_back(Stranger());
    rlimit previous = {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &previous), 0);
    rlimit low = previous;
    low.rlim_cur = rlim_t(LowestFreeDescriptor());
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::string failure;
    bool finished = false;
    try {
        finished = UpdateUntil(system, [&] { return Finished(system, view); }, std::chrono::seconds(60));
    } catch (const Exception& e) {
        failure = e.Message();
    }
    setrlimit(RLIMIT_NOFILE, &previous);
    const std::string text = captured.Text();
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(finished);
    EXPECT_EQ(Count(text, "No TCP IP accept: Too many open files"), 1) << text;
}

TEST_F(SystemTest, ConnectionsPastTheBoundAreRefused) {
    CapturedStderr captured;
    Trick::System system;
    std::vector<std::unique_ptr<TcpSocket>> clients;
    for (std::size_t i = 0; i < Trick::System::MAX_HOSTS + 6; ++i) clients.push_back(Stranger());
    // The refused ones are closed. A busy machine may leave some of the
    // connections to later updates' accepts.
    auto closed = [&] {
        int count = 0;
        char byte;
        for (auto& client : clients) {
            client->Read(&byte, 1);
            count += client->Closed();
        }
        return count;
    };
    UpdateUntil(system, [&] { return closed() >= 6; }, std::chrono::seconds(60));
    for (int i = 0; i < 3; ++i) system.Update();
    const std::string text = captured.Text();
    EXPECT_EQ(system.Hosts().size(), Trick::System::MAX_HOSTS);
    EXPECT_EQ(Count(text, "Warning: Renderer connections past"), 1) << text;
    EXPECT_EQ(closed(), 6);
}

TEST_F(SystemTest, ConnectionOfAnotherUserIsRefused) {
    CapturedStderr captured;
    Trick::System system;
    // Nobody's uid; a connection that stays open until the child is killed.
    testing::OtherUserChild other(testing::HoldConnections(port_, 1));
    NELO_REQUIRE_OTHER_USER(other);
    system.Update();
    const std::string text = captured.Text();
    EXPECT_TRUE(system.Hosts().empty());
    EXPECT_EQ(Count(text, "Warning: Renderer connection refused"), 1) << text;
    EXPECT_NE(text.find("user 65534 is neither"), std::string::npos) << text;
}

// The client ends of connections to the port that the kernel's table lists
// in the state, as /proc/net/tcp gives it.
int ClientEndsInState(int port, unsigned wanted) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    int count = 0;
    while (std::getline(table, line)) {
        unsigned remote_port = 0, state = 0;
        if (std::sscanf(line.c_str(), " %*u: %*8X:%*4X %*8X:%4X %2X", &remote_port, &state) == 2 &&
            int(remote_port) == port && state == wanted)
            ++count;
    }
    return count;
}

TEST_F(SystemTest, ClosedConnectionsOfAnotherUserNeverBecomeHosts) {
    // Another user connects and closes again before anything is accepted:
    // a closed connection is no renderer, whoever the kernel then names as
    // its owner (root, once only the kernel holds what is left of it), and
    // takes no place from ours.
    constexpr int CLOSED = 40;
    CapturedStderr captured;
    Trick::System system;
    testing::OtherUserChild other(testing::ConnectAndCloseFirst(port_, CLOSED));
    NELO_REQUIRE_OTHER_USER(other);
    // Every one of them closed and acknowledged: the kernel names root.
    constexpr unsigned FIN_WAIT2 = 5;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (ClientEndsInState(port_, FIN_WAIT2) < CLOSED && Clock::now() < deadline) testing::Nap();
    ASSERT_EQ(ClientEndsInState(port_, FIN_WAIT2), CLOSED);
    // Without a view nothing is asked of a host, so that a closed one would
    // stay until the next update notices its close.
    std::size_t most_hosts = 0;
    for (int i = 0; i < 5; ++i) {
        system.Update();
        most_hosts = std::max(most_hosts, system.Hosts().size());
    }
    EXPECT_EQ(most_hosts, 0u) << captured.Text();
    Trick::View view(&system);
    view.SetSize(Vector2<int>(200, 150));
    system.AddRenderer(StandIn({}));
    const bool finished = UpdateUntil(
        system,
        [&] {
            most_hosts = std::max(most_hosts, system.Hosts().size());
            return Finished(system, view) || most_hosts > 1;
        },
        std::chrono::seconds(60));
    const std::string text = captured.Text();
    EXPECT_EQ(most_hosts, 1u) << text;
    EXPECT_TRUE(finished && Finished(system, view)) << text;
    EXPECT_EQ(Count(text, "): it has closed"), 1) << text;
    EXPECT_EQ(Count(text, "Warning: Renderer connections past"), 0) << text;
    EXPECT_EQ(Count(text, "Warning: Renderer connection given up"), 0) << text;
}

TEST_F(SystemTest, AnotherUsersConnectionAtTheBoundTakesNoPlaceOfOurs) {
    // The user is asked before the bound is: 64 idle connections of ours,
    // none of which has answered, then one of another user.
    CapturedStderr captured;
    Trick::System system;
    std::vector<std::unique_ptr<TcpSocket>> ours;
    for (std::size_t i = 0; i < Trick::System::MAX_HOSTS; ++i) ours.push_back(Stranger());
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == Trick::System::MAX_HOSTS; }));
    testing::OtherUserChild other(testing::HoldConnections(port_, 1));
    NELO_REQUIRE_OTHER_USER(other);
    for (int i = 0; i < 5; ++i) system.Update();
    const std::string text = captured.Text();
    EXPECT_EQ(system.Hosts().size(), Trick::System::MAX_HOSTS) << text;
    char byte;
    int closed = 0;
    for (auto& client : ours) {
        testing::FailureOf([&] { client->Read(&byte, 1); });
        closed += client->Closed();
    }
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(Count(text, "Warning: Renderer connection refused"), 1) << text;
    EXPECT_NE(text.find("user 65534 is neither"), std::string::npos) << text;
    EXPECT_EQ(Count(text, "Warning: Renderer connections past"), 0) << text;
}

TEST_F(SystemTest, DualStackRendererOfOursIsServed) {
    // A client that opens an IPv6 socket and connects to the IPv4 loopback
    // address v4-mapped, as Java and getaddrinfo with AI_V4MAPPED do.
    const int descriptor = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) GTEST_SKIP() << "no IPv6 socket here: " << std::strerror(errno);
    auto renderer = std::make_unique<TcpSocket>(descriptor);
    CapturedStderr captured;
    Trick::System system;
    Trick::View view(&system);
    sockaddr_in6 address = {};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(std::uint16_t(port_));
    ASSERT_EQ(inet_pton(AF_INET6, "::ffff:127.0.0.1", &address.sin6_addr), 1);
    ASSERT_EQ(connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    renderer->SetNonBlocking();
    system.Update();
    ASSERT_EQ(system.Hosts().size(), 1u) << captured.Text();
    const std::string request = testing::ReadExactly(*renderer, Trick::TileRequest::SIZE);
    ASSERT_EQ(request.size(), std::size_t(Trick::TileRequest::SIZE));
    testing::Send(*renderer, std::string(ReplySize(request), '\x40'));
    ASSERT_TRUE(UpdateUntil(system, [&] { return view.Buffer()->InsertionCounter() == 1; }, std::chrono::seconds(30)))
        << captured.Text();
    EXPECT_EQ(view.Buffer()->GetLevel(0).image.PixelAddress(Vector2<int>(0, 0))[0], 0x40);
}

TEST_F(SystemTest, RendererSlowOnItsFirstTileKeepsItsConnections) {
    // Every reply takes longer than the limit, as a renderer reading a heavy
    // scene does: it has read its requests, so it renders.
    const ShortFirstReplyLimit limit;
    CapturedStderr captured;
    Trick::System system;
    Trick::View view(&system);
    view.SetSize(Vector2<int>(200, 150));
    system.AddRenderer(StandIn({"--hosts", "3", "--delay-ms", "2500"}));
    const bool arrived =
        UpdateUntil(system, [&] { return view.Buffer() && view.Buffer()->InsertionCounter() >= 1; },
                    std::chrono::seconds(30));
    const std::string text = captured.Text();
    ASSERT_TRUE(arrived) << text;
    EXPECT_EQ(system.Hosts().size(), 3u) << text;
    EXPECT_EQ(text.find("given up"), std::string::npos) << text;
    // The coarsest tile was asked first of the connection accepted first,
    // then perhaps of one that waited idle, never more.
    std::vector<int> connections;
    for (const QJsonObject& line : folder_.Record())
        if (line["event"].toString() == QLatin1String("tile") && line["level"].toInt() == 0)
            connections.push_back(line["connection"].toInt());
    ASSERT_FALSE(connections.empty());
    EXPECT_EQ(connections[0], 0);
    EXPECT_LE(connections.size(), 2u);
}

TEST_F(SystemTest, RendererSendingItsTilesRowByRowKeepsItsConnections) {
    // A row of the coarsest tile (17 samples) at a time, each tile taking
    // longer than the limit: every connection reads its requests and
    // answers, however slowly.
    const std::chrono::milliseconds reply_limit(250);
    const ShortFirstReplyLimit limit(reply_limit);
    CapturedStderr captured;
    Trick::System system;
    Trick::View view(&system);
    view.SetSize(Vector2<int>(16, 12));
    system.AddRenderer(StandIn({"--hosts", "3", "--chunk", "68", "--chunk-delay-ms", "30"}));
    const bool finished = UpdateUntil(system, [&] { return Finished(system, view); });
    const std::string text = captured.Text();
    ASSERT_TRUE(finished) << text;
    EXPECT_EQ(system.Hosts().size(), 3u) << text;
    EXPECT_EQ(text.find("given up"), std::string::npos) << text;
    EXPECT_LE(MostRequestsOfATile(), 2) << text;
    EXPECT_LE(Count(text, CopyWarning(reply_limit)), 3) << text;
}

TEST_F(SystemTest, ReplyThatStopsHalfWayLeavesItsTileToAnother) {
    // A renderer of ours answers its first tile, then takes the next and
    // sends half of it; the rest comes only after another renderer has
    // drawn that tile.
    const ShortFirstReplyLimit limit;
    CapturedStderr captured;
    Trick::System system;
    Trick::View view(&system);
    view.SetSize(Vector2<int>(200, 150));
    auto halting = AnsweredOnce(system);
    ASSERT_TRUE(halting);
    const std::string second = testing::ReadExactly(*halting, Trick::TileRequest::SIZE);
    ASSERT_EQ(second.size(), std::size_t(Trick::TileRequest::SIZE));
    std::int32_t level = 0;
    std::memcpy(&level, second.data() + 76, 4);
    const std::size_t size = ReplySize(second);
    testing::Send(*halting, std::string(size / 2, '\x40'));
    system.AddRenderer(StandIn({}));
    ASSERT_TRUE(UpdateUntil(system, [&] {
        return Unfinished(*view.Buffer()) == 0 && system.Hosts().size() == 2 && !system.Hosts()[1]->Busy();
    })) << captured.Text();
    ASSERT_TRUE(system.Hosts()[0]->Busy());
    const int insertions = view.Buffer()->InsertionCounter();
    const Image before = view.Buffer()->GetLevel(level).image.Copy();
    const std::size_t requests = folder_.Record().size();
    // The rest of the reply: read whole and dropped.
    testing::Send(*halting, std::string(size - size / 2, '\x40'));
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 2 && !system.Hosts()[0]->Busy(); }));
    for (int i = 0; i < 20; ++i) system.Update();
    const std::string text = captured.Text();
    EXPECT_EQ(system.Hosts().size(), 2u) << text;
    EXPECT_EQ(view.Buffer()->InsertionCounter(), insertions);
    const Image& after = view.Buffer()->GetLevel(level).image;
    ASSERT_EQ(before.Size(), after.Size());
    ASSERT_EQ(before.LineStride(), after.LineStride());
    EXPECT_EQ(std::memcmp(before.Data(), after.Data(), std::size_t(before.LineStride()) * std::size_t(before.Size().y)),
              0);
    // No finer tile is asked for again.
    EXPECT_EQ(folder_.Record().size(), requests);
    EXPECT_EQ(MostRequestsOfATile(), 1);
    EXPECT_EQ(text.find("given up"), std::string::npos) << text;
    EXPECT_EQ(Count(text, CopyWarning(std::chrono::seconds(1))), 1) << text;
}

TEST_F(SystemTest, RendererThatStopsReadingAfterAnEditLeavesItsTileToAnother) {
    // Renderer A answers at once until a variable changes, then reads
    // nothing more, as one deadlocked on a parameter change; B answers at
    // once. A, accepted first, takes the coarsest tile of the edit.
    const ShortFirstReplyLimit limit;
    CapturedStderr captured;
    Trick::System system;
    system.SetVariable(0, 0.0f);
    Trick::View view(&system);
    view.SetSize(Vector2<int>(16, 12));
    system.AddRenderer(StandIn({"--hang-after-change", "--blue-index", "0"}));
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 1; }));
    system.AddRenderer(StandIn({"--blue-index", "0"}));
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 2 && Finished(system, view); }))
        << captured.Text();
    // Each edit's picture: the ramp's blue is variable 0.
    for (const float value : {1.0f, 0.5f, 0.25f}) {
        SCOPED_TRACE(value);
        system.SetVariable(0, value);
        system.MarkChanged();
        const int blue = testing::RampByte(value);
        ASSERT_TRUE(UpdateUntil(system, [&] {
            return !system.Changed() && !view.RestartPending() && Unfinished(*view.Buffer()) == 0 &&
                   view.Buffer()->GetLevel(0).image.PixelAddress(Vector2<int>(0, 0))[2] == blue &&
                   system.Hosts().size() == 2 && !system.Hosts()[1]->Busy();
        })) << captured.Text();
    }
    const std::string text = captured.Text();
    EXPECT_EQ(system.Hosts().size(), 2u) << text;
    EXPECT_EQ(text.find("given up"), std::string::npos) << text;
    EXPECT_EQ(Count(text, CopyWarning(std::chrono::seconds(1))), 1) << text;
    EXPECT_FALSE(folder_.Event("hang").isEmpty());
    // A drew the first picture, and stopped at the first edit before it read
    // that edit's request; B drew every edit's.
    const int a = StandInWith("--hang-after-change");
    const std::vector<int> coarsest = AskedForLevel(0);
    ASSERT_EQ(coarsest.size(), 4u);
    EXPECT_EQ(coarsest[0], a);
    for (std::size_t i = 1; i < coarsest.size(); ++i) EXPECT_NE(coarsest[i], a) << i;
}

// Renderer A of several connections, each of which stops reading at its
// first request after an edit, as one deadlocked on a parameter change;
// renderer B answers after a pause, so that A's connections, faster until
// they stop, are asked for copies first. The parameter: A's connections.
class StoppedConnectionsTest : public SystemTest, public ::testing::WithParamInterface<int> {};

TEST_P(StoppedConnectionsTest, EveryEditIsDrawnAndEveryConnectionKept) {
    // Each edit's coarsest tile goes to the first of A's connections still
    // reading; a copy left unread goes on to the next idle connection, so
    // that B has the tile after at most one limit for each of A's.
    const int stopping = GetParam();
    const std::chrono::seconds reply_limit(1);
    const ShortFirstReplyLimit limit(reply_limit);
    CapturedStderr captured;
    Trick::System system;
    system.SetVariable(0, 0.0f);
    system.AddRenderer(StandIn({"--hosts", std::to_string(stopping), "--hang-after-change", "--blue-index", "0"}));
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == std::size_t(stopping); }));
    system.AddRenderer(StandIn({"--blue-index", "0", "--delay-ms", "200"}));
    const std::size_t hosts = std::size_t(stopping) + 1;
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == hosts; }));
    // Every connection has answered, so that each stops at its first
    // request of an edit.
    ASSERT_TRUE(EveryHostAnswers(system)) << captured.Text();
    Trick::View view(&system);
    view.SetSize(Vector2<int>(16, 12));
    ASSERT_TRUE(UpdateUntil(system, [&] { return Finished(system, view); })) << captured.Text();
    // A limit for each connection and a margin for a busy machine: far less
    // than the minute after which a stopped stand-in connection closes.
    const std::chrono::seconds patience = reply_limit * (stopping + 1) + std::chrono::seconds(20);
    for (const float value : {1.0f, 0.5f, 0.25f, 0.75f}) {
        SCOPED_TRACE(value);
        system.SetVariable(0, value);
        system.MarkChanged();
        const int blue = testing::RampByte(value);
        ASSERT_TRUE(UpdateUntil(
            system,
            [&] {
                return !system.Changed() && !view.RestartPending() && Unfinished(*view.Buffer()) == 0 &&
                       view.Buffer()->GetLevel(0).image.PixelAddress(Vector2<int>(0, 0))[2] == blue;
            },
            patience))
            << captured.Text();
    }
    const std::string text = captured.Text();
    EXPECT_EQ(system.Hosts().size(), hosts) << text;
    EXPECT_EQ(text.find("given up"), std::string::npos) << text;
    EXPECT_LE(Count(text, CopyWarning(reply_limit)), int(hosts)) << text;
    // Every one of A's connections stopped, and none was asked for one tile
    // twice.
    int stops = 0;
    for (const QJsonObject& line : folder_.Record()) stops += line["event"].toString() == QLatin1String("hang");
    EXPECT_EQ(stops, stopping);
    EXPECT_EQ(Check({"once"}), "ok\n");
}

INSTANTIATE_TEST_SUITE_P(OneOrThree, StoppedConnectionsTest, ::testing::Values(3, 1));

TEST_F(SystemTest, CopyThatItsHostReadsCountsHoweverLongItTakes) {
    // Two connections that send a row of the coarsest tile (17 samples) at a
    // time, every tile taking more than twice the limit, and a fast renderer
    // accepted after them: the coarsest tile is copied to the second
    // connection, which reads it, and is asked of nobody else.
    const std::chrono::milliseconds reply_limit(300);
    const ShortFirstReplyLimit limit(reply_limit);
    CapturedStderr captured;
    Trick::System system;
    system.AddRenderer(StandIn({"--hosts", "2", "--chunk", "68", "--chunk-delay-ms", "100"}));
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 2; }));
    system.AddRenderer(StandIn({}));
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 3; }));
    Trick::View view(&system);
    view.SetSize(Vector2<int>(16, 12));
    std::size_t most = 0;
    const bool arrived = UpdateUntil(system, [&] {
        most = std::max(most, MostHolders(system));
        return view.Buffer() && view.Buffer()->InsertionCounter() > 0 && !view.RestartPending() &&
               Unfinished(*view.Buffer()) == 0;
    });
    const std::string text = captured.Text();
    ASSERT_TRUE(arrived) << text;
    EXPECT_LE(most, 2u) << text;
    EXPECT_LE(MostRequestsOfATile(), 2) << text;
    EXPECT_EQ(system.Hosts().size(), 3u) << text;
    EXPECT_EQ(text.find("given up"), std::string::npos) << text;
}

TEST_F(SystemTest, CopyGoesToTheRendererThatAnswersFastest) {
    // Three connections that think for half a second over each tile and
    // then send it two rows at a time, and a fast renderer accepted after
    // them. Each has answered tiles of one-pixel views well within the
    // limit when the coarsest tile of a larger view, 16 pieces, waits past
    // it on the first connection: the fast renderer takes the copy.
    const std::chrono::seconds reply_limit(3);
    const ShortFirstReplyLimit limit(reply_limit);
    CapturedStderr captured;
    Trick::System system;
    system.AddRenderer(StandIn({"--hosts", "3", "--delay-ms", "500", "--chunk", "328", "--chunk-delay-ms", "400"}));
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 3; }));
    system.AddRenderer(StandIn({}));
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 4; }));
    ASSERT_TRUE(EveryHostAnswers(system)) << captured.Text();
    Trick::View view(&system);
    view.SetSize(Vector2<int>(640, 480));
    constexpr int COARSEST_WIDTH = 41;
    ASSERT_TRUE(UpdateUntil(system, [&] { return AskedForLevel(0, COARSEST_WIDTH).size() >= 2; }))
        << captured.Text();
    const std::vector<int> coarsest = AskedForLevel(0, COARSEST_WIDTH);
    const int rows = StandInWith("--chunk");
    EXPECT_EQ(coarsest[0], rows);
    EXPECT_NE(coarsest[1], rows) << captured.Text();
}

TEST_F(SystemTest, SilentRendererOfOursConnectedFirstLeavesItsTileToAnother) {
    // A connection of ours reads its requests and never answers: it may be
    // a renderer at work, so it keeps its tile, and the renderer that comes
    // after it renders that tile too.
    const ShortFirstReplyLimit limit;
    CapturedStderr captured;
    Trick::System system;
    Trick::View view(&system);
    view.SetSize(Vector2<int>(200, 150));
    system.AddRenderer(StandIn({"--delay-ms", "3600000"}));
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 1 && system.Hosts()[0]->Busy(); }));
    system.AddRenderer(StandIn({}));
    const bool drawn = UpdateUntil(system, [&] { return view.Buffer()->InsertionCounter() >= 1; });
    for (int i = 0; i < 20; ++i) system.Update();
    const std::string text = captured.Text();
    ASSERT_TRUE(drawn) << text;
    EXPECT_EQ(system.Hosts().size(), 2u) << text;
    EXPECT_EQ(text.find("given up"), std::string::npos) << text;
    EXPECT_EQ(Count(text, "Warning: Renderer connection (accepted TcpSocket listening on 127.0.0.1 (" +
                              std::to_string(port_) + ")) " + CopyWarning(std::chrono::seconds(1))),
              1)
        << text;
    const std::vector<int> coarsest = AskedForLevel(0);
    ASSERT_EQ(coarsest.size(), 2u);
    EXPECT_EQ(coarsest[0], StandInWith("3600000"));
    EXPECT_NE(coarsest[1], coarsest[0]);
}

TEST_F(SystemTest, ConnectionClosedWhileItsTileIsCopiedLeavesTheTileToTheCopy) {
    // A client of ours reads the coarsest tile's request and never answers;
    // once the tile has gone to a renderer as well, the client closes. The
    // tile stays with that renderer: the other renderer connection, idle,
    // is not asked for it a second time. The renderer answers well within
    // the limit, so that its own request never becomes overdue.
    const ShortFirstReplyLimit limit(std::chrono::seconds(6));
    CapturedStderr captured;
    Trick::System system;
    Trick::View view(&system);
    view.SetSize(Vector2<int>(200, 150));
    auto silent = Stranger();
    system.Update();
    ASSERT_EQ(system.Hosts().size(), 1u) << captured.Text();
    ASSERT_EQ(testing::ReadExactly(*silent, Trick::TileRequest::SIZE).size(), std::size_t(Trick::TileRequest::SIZE));
    system.AddRenderer(StandIn({"--hosts", "2", "--delay-ms", "2500"}));
    ASSERT_TRUE(UpdateUntil(system, [&] { return !AskedForLevel(0).empty(); })) << captured.Text();
    silent.reset();
    ASSERT_TRUE(UpdateUntil(system, [&] { return view.Buffer()->InsertionCounter() >= 1; })) << captured.Text();
    const std::string text = captured.Text();
    EXPECT_EQ(AskedForLevel(0).size(), 1u) << text;
    EXPECT_EQ(system.Hosts().size(), 2u) << text;
    EXPECT_EQ(text.find("given up"), std::string::npos) << text;
}

TEST_F(SystemTest, KernelWithoutTcpDiagnosticsServesRenderersFromTheTables) {
    const DiagnosticsMissing missing;
    CapturedStderr captured;
    Trick::System system;
    Trick::View view(&system);
    view.SetSize(Vector2<int>(200, 150));
    system.AddRenderer(StandIn({"--hosts", "2"}));
    const bool arrived =
        UpdateUntil(system, [&] { return view.Buffer() && view.Buffer()->InsertionCounter() >= 3; });
    const std::string text = captured.Text();
    ASSERT_TRUE(arrived) << text;
    EXPECT_EQ(system.Hosts().size(), 2u) << text;
    EXPECT_EQ(Count(text, "Warning: Renderer connections looked up in /proc/net/tcp and /proc/net/tcp6"), 1)
        << text;
    EXPECT_EQ(text.find("refused"), std::string::npos) << text;
}

// The port of a connection's other end, or of its own end; -1 when the
// system does not say.
int PortOf(int descriptor, bool peer) {
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    auto* name = reinterpret_cast<sockaddr*>(&address);
    if ((peer ? getpeername(descriptor, name, &length) : getsockname(descriptor, name, &length)) != 0) return -1;
    return ntohs(address.sin_port);
}

TEST_F(SystemTest, RendererThatStopsReadingGivesItsPlaceAtTheBoundWithAWarning) {
    // 64 connections of ours that have all answered; the first stops reading
    // at an edit's coarsest tile, and a 65th comes once that request has
    // waited past the limit.
    const std::chrono::seconds reply_limit(1);
    const ShortFirstReplyLimit limit(reply_limit);
    CapturedStderr captured;
    Trick::System system;
    system.SetVariable(0, 0.0f);
    system.AddRenderer(StandIn({"--hang-after-change"}));
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == 1; }));
    system.AddRenderer(StandIn({"--hosts", std::to_string(Trick::System::MAX_HOSTS - 1)}));
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == Trick::System::MAX_HOSTS; }));
    ASSERT_TRUE(EveryHostAnswers(system)) << captured.Text();
    system.SetVariable(0, 1.0f);
    Trick::View view(&system);
    view.SetSize(Vector2<int>(16, 12));
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts()[0]->Busy(); }));
    const int stopped = PortOf(system.Hosts()[0]->Descriptor(), true);
    // No update meanwhile: it would copy the overdue tile to another, whose
    // reply would leave the stopped connection nothing to hold.
    const Trick::Host& first = *system.Hosts()[0];
    for (auto deadline = Clock::now() + std::chrono::seconds(60);
         (folder_.Event("hang").isEmpty() || Clock::now() - first.RequestTime() <= reply_limit) &&
         Clock::now() < deadline;)
        testing::Nap();
    ASSERT_FALSE(folder_.Event("hang").isEmpty());
    auto newcomer = Stranger();
    pollfd pending = {system.Listener().Descriptor(), POLLIN, 0};
    ASSERT_EQ(poll(&pending, 1, 60000), 1);
    const int arriving = PortOf(newcomer->Descriptor(), false);
    auto served = [&] {
        return std::any_of(system.Hosts().begin(), system.Hosts().end(),
                           [&](const auto& host) { return PortOf(host->Descriptor(), true) == arriving; });
    };
    ASSERT_TRUE(UpdateUntil(system, served)) << captured.Text();
    // The stopped connection's tile goes to another.
    ASSERT_TRUE(UpdateUntil(system, [&] { return Finished(system, view); })) << captured.Text();
    const std::string text = captured.Text();
    EXPECT_EQ(system.Hosts().size(), Trick::System::MAX_HOSTS) << text;
    EXPECT_TRUE(std::none_of(system.Hosts().begin(), system.Hosts().end(),
                             [&](const auto& host) { return PortOf(host->Descriptor(), true) == stopped; }));
    EXPECT_EQ(Count(text, "Warning: Renderer connection (accepted TcpSocket listening on 127.0.0.1 (" +
                              std::to_string(port_) +
                              ")) given up at the bound of 64: its request is overdue and unread"),
              1)
        << text;
    EXPECT_EQ(text.find("never answered"), std::string::npos) << text;
    EXPECT_EQ(Count(text, "Warning: Renderer connections past"), 0) << text;
}

TEST_F(SystemTest, RendererGetsInPastSilentConnectionsOfOurs) {
    // Connections of our own user that never read fill every place before
    // the renderer comes; once there is a picture to make each takes a tile
    // in turn, given up after a short first-reply limit.
    const ShortFirstReplyLimit limit(std::chrono::milliseconds(150));
    CapturedStderr captured;
    Trick::System system;
    std::vector<std::unique_ptr<TcpSocket>> silent;
    for (std::size_t i = 0; i < Trick::System::MAX_HOSTS; ++i) silent.push_back(Stranger());
    ASSERT_TRUE(UpdateUntil(system, [&] { return system.Hosts().size() == Trick::System::MAX_HOSTS; }));
    system.AddRenderer(StandIn({}));
    // The oldest silent connection gives its place to the renderer.
    char byte;
    ASSERT_TRUE(UpdateUntil(system, [&] { return silent[0]->Read(&byte, 1) == 0 && silent[0]->Closed(); },
                            std::chrono::seconds(30)))
        << captured.Text();
    Trick::View view(&system);
    view.SetSize(Vector2<int>(200, 150));
    const bool finished = UpdateUntil(system, [&] { return Finished(system, view); }, std::chrono::seconds(60));
    const std::string text = captured.Text();
    ASSERT_TRUE(finished) << text;
    EXPECT_EQ(Count(text, "Warning: Renderer connections past"), 1) << text;
    EXPECT_EQ(Count(text, "Warning: Renderer connection refused"), 0) << text;
}

}  // namespace system_test
}  // namespace
}  // namespace Nelo
