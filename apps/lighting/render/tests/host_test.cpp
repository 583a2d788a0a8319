// The wire messages and one connection, over a loopback socket pair.

#include "apps/lighting/render/host.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "apps/lighting/render/tests/link_fixture.h"
#include "core/matrix.h"

namespace Nelo {
namespace {
namespace host_test {

using testing::FailureOf;

// Native-byte-order float at a byte offset; memcpy avoids unaligned reads and aliasing through the
// string's chars.
float FloatAt(const std::string& bytes, std::size_t offset) {
    float value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}
std::int32_t IntAt(const std::string& bytes, std::size_t offset) {
    std::int32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// A Bytes array as a string, so wire messages can be sliced and compared with fixture texts.
template <std::size_t N>
std::string Text(const std::array<unsigned char, N>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), N);
}

// Level 0, box (0,0)-(41,31) at scale 16 over a 640x480 view with the default camera; the 80 bytes
// read as a level int, twelve floats that are zeros then the identity rows, four window floats,
// then width, height and a final int.
TEST(TileRequestTest, DefaultCameraCoarsestTile) {
    Camera camera;
    const std::string bytes =
        Text(Trick::TileRequest(0, Vector2<int>(640, 480), Box2i(0, 0, 41, 31), 16.0f, camera).Bytes());
    ASSERT_EQ(bytes.size(), 80u);
    EXPECT_EQ(IntAt(bytes, 0), 0);
    const float identity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(FloatAt(bytes, 4 + 4 * std::size_t(k)), identity[k]) << k;
    // Hand computation: t = 2 tan 15 degrees, a = 0.75.
    const double t = 2 * std::tan(15 * M_PI / 180);
    // Box corners are scaled by 16 into view pixels and taken relative to the centre: the right
    // edge is 41*16/640 - 0.5 = 0.525 of t, and the vertical values carry the aspect 480/640 =
    // 0.75.
    const double window[4] = {-0.5 * t, -0.5 * 0.75 * t, (41 * 16 / 640.0 - 0.5) * t,
                              (31 * 16 / 480.0 - 0.5) * 0.75 * t};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(FloatAt(bytes, 52 + 4 * std::size_t(k)), window[k], 1e-7) << k;
    // The width and height sent are the box's own, 41 and 31, not scaled by 16.
    EXPECT_EQ(IntAt(bytes, 68), 41);
    EXPECT_EQ(IntAt(bytes, 72), 31);
    EXPECT_EQ(IntAt(bytes, 76), 0);
}

TEST(TileRequestTest, CameraFrameInWorldSpace) {
    struct Case {
        Matrix model;
        float position[3];
        float z_axis[3];
    };
    // Moving the model by (1,2,3) must put the camera at (-1,-2,3), and scaling z by 2 must halve
    // the z axis to 0.5.
    const Case cases[] = {
        {TranslationMatrix(1, 2, 3), {-1, -2, 3}, {0, 0, 1}},
        {ScaleMatrix(1, 1, 2), {0, 0, 0}, {0, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        Camera camera;
        camera.model = c.model;
        const Trick::TileRequest request(3, Vector2<int>(640, 480), Box2i(0, 0, 65, 65), 2.0f, camera);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(request.position[k], c.position[k]) << k;
            EXPECT_FLOAT_EQ(request.z_axis[k], c.z_axis[k]) << k;
        }
        EXPECT_EQ(request.level, 3);
    }
    // An empty box asks for nothing.
    const Trick::TileRequest empty(0, Vector2<int>(640, 480), Box2i(), 1.0f, Camera());
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
}

TEST(SetVariableCommandTest, Layout) {
    const std::string bytes = Text(Trick::SetVariableCommand{7, 0.25f}.Bytes());
    // The command's wire form must equal the fixture's own encoding of the same index and value.
    EXPECT_EQ(bytes, testing::SetVariableMessage(7, 0.25f));
}

// A host over the accepted end of a loopback pair; the test plays the renderer.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's end is non-blocking, so a read with nothing waiting returns 0 rather than
        // stalling the test.
        peer_ = std::make_unique<TcpSocket>("127.0.0.1", listener_.Port(), false);
        peer_->SetNonBlocking();
        auto accepted = testing::AcceptStandIn(listener_);
        ASSERT_TRUE(accepted);
        // The raw pointer outlives the move into the connection, so failure texts can be matched
        // against the accepted socket's description.
        accepted_ = accepted.get();
        connection_ = std::make_unique<Trick::Connection>(std::move(accepted));
    }
    // The set-variable commands waiting on the peer, as (index, value).
    std::vector<std::pair<int, float>> Commands(int count) {
        // Each command is 12 bytes, tag 1 then index and value; a short read yields fewer pairs
        // instead of reading past the end.
        const std::string bytes = testing::ReadExactly(*peer_, std::size_t(count) * 12);
        std::vector<std::pair<int, float>> commands;
        for (std::size_t at = 0; at + 12 <= bytes.size(); at += 12) {
            EXPECT_EQ(IntAt(bytes, at), 1);
            commands.emplace_back(IntAt(bytes, at + 4), FloatAt(bytes, at + 8));
        }
        return commands;
    }

    TcpSocket listener_{"127.0.0.1", 0, true};
    std::unique_ptr<TcpSocket> peer_;
    TcpSocket* accepted_ = nullptr;
    std::unique_ptr<Trick::Connection> connection_;
};

TEST_F(HostTest, ValuesAreSentOnceInIndexOrder) {
    // The host takes the connection's socket: build one over a second pair.
    TcpSocket second_peer("127.0.0.1", listener_.Port(), false);
    second_peer.SetNonBlocking();
    auto accepted = testing::AcceptStandIn(listener_);
    ASSERT_TRUE(accepted);
    Trick::Host host(std::move(accepted));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first sync sends every index, zero included, except the NaN at index 2: three 12-byte
    // commands, 36 bytes.
    host.SyncVariables({0.0f, FLT_MIN, nan, 2.0f});
    std::string bytes = testing::ReadExactly(second_peer, 36);
    ASSERT_EQ(bytes.size(), 36u);
    EXPECT_EQ(bytes, testing::SetVariableMessage(0, 0.0f) + testing::SetVariableMessage(1, FLT_MIN) +
                         testing::SetVariableMessage(3, 2.0f));
    // Only what changed; a NaN never; a shorter table forgets the rest.
    host.SyncVariables({0.0f, FLT_MIN, nan, 3.0f, 4.0f});
    // The earlier sync sent the changed index 3 and the new index 4; this one-entry table sends
    // index 0 and forgets index 1, so FLT_MIN there is sent again next: four commands, 48 bytes.
    host.SyncVariables({1.0f});
    host.SyncVariables({1.0f, FLT_MIN});
    bytes = testing::ReadExactly(second_peer, 48);
    EXPECT_EQ(bytes, testing::SetVariableMessage(3, 3.0f) + testing::SetVariableMessage(4, 4.0f) +
                         testing::SetVariableMessage(0, 1.0f) + testing::SetVariableMessage(1, FLT_MIN));
    // Nothing more was sent, and variable traffic leaves the host neither busy nor holding a
    // reply.
    EXPECT_EQ(testing::ReadExactly(second_peer, 1), "");
    EXPECT_FALSE(host.Busy());
    EXPECT_FALSE(host.Poll());
}

TEST_F(HostTest, ReplyArrivesInPieces) {
    // A 65x65 request makes the connection busy, and a second one while busy trips the assertion
    // that no image is in progress.
    connection_->RequestTile(0, Vector2<int>(640, 480), Box2i(0, 0, 65, 65), 1.0f, Camera());
    EXPECT_TRUE(connection_->Busy());
    EXPECT_EQ(FailureOf([&] {
                  connection_->RequestTile(0, Vector2<int>(640, 480), Box2i(0, 0, 65, 65), 1.0f, Camera());
              }),
              "Assert failed: !image.Valid()");
    EXPECT_EQ(testing::ReadExactly(*peer_, 80).size(), 80u);
    // 65 x 65 pixels x 4 bytes is 16900; byte i holds i*7 cut to a byte, so any misplaced byte
    // would show.
    std::string reply(16900, '\0');
    for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = char(i * 7);
    testing::Send(*peer_, reply.substr(0, 10000));
    // After the first 10000 bytes and a pause the partial reply yields no image and the connection
    // stays busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(connection_->Receive(), nullptr);
    EXPECT_TRUE(connection_->Busy());
    testing::Send(*peer_, reply.substr(10000));
    std::unique_ptr<Image> image;
    // Receive is polled with naps until the rest arrives or the fixture's patience runs out.
    for (auto deadline = testing::Clock::now() + testing::STANDIN_PATIENCE;
         !image && testing::Clock::now() < deadline; testing::Nap())
        image = connection_->Receive();
    ASSERT_TRUE(image);
    EXPECT_FALSE(connection_->Busy());
    EXPECT_EQ(image->Size(), Vector2<int>(65, 65));
    // The reply lands in the image byte for byte, and row 1 starts at byte 65*4 = 260, which held
    // 260*7 cut to one byte.
    EXPECT_EQ(std::memcmp(image->Data(), reply.data(), reply.size()), 0);
    // Row 0 of the image is the first row received.
    EXPECT_EQ(image->PixelAddress(Vector2<int>(0, 1))[0], static_cast<unsigned char>(65 * 4 * 7));
}

TEST_F(HostTest, BytesNobodyAskedForFailTheConnection) {
    // An idle connection with nothing waiting passes the check before the stray byte is sent.
    connection_->CheckIdle();
    testing::Send(*peer_, "x");
    std::string failure;
    // The stray byte may take a moment to arrive, so the check is retried until it raises.
    for (auto deadline = testing::Clock::now() + testing::STANDIN_PATIENCE;
         failure.empty() && testing::Clock::now() < deadline; testing::Nap())
        failure = FailureOf([&] { connection_->CheckIdle(); });
    EXPECT_EQ(failure, "Unexpected bytes from " + accepted_->Description() + " while no tile was requested");
    // The peer's orderly close is noticed while idle.
    peer_.reset();
    for (auto deadline = testing::Clock::now() + testing::STANDIN_PATIENCE;
         !connection_->Closed() && testing::Clock::now() < deadline; testing::Nap())
        connection_->CheckIdle();
    EXPECT_TRUE(connection_->Closed());
}

}  // namespace host_test
}  // namespace
}  // namespace Nelo
