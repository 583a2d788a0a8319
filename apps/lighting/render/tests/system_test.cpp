// The render system and its views against the stand-in renderer; what the
// stand-in received is checked from its record by a Python checker.

#include "apps/lighting/render/system.h"

#include <cfloat>
#include <functional>
#include <string>

#include <QtCore/QJsonObject>
#include <gtest/gtest.h>

#include "apps/lighting/render/tests/link_fixture.h"
#include "core/matrix.h"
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
    static bool UpdateUntil(Trick::System& system, const std::function<bool()>& done) {
        for (auto deadline = Clock::now() + std::chrono::seconds(120); Clock::now() < deadline;) {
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

    int port_ = 0;
    testing::StandInFolder folder_;
};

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

}  // namespace system_test
}  // namespace
}  // namespace Nelo
