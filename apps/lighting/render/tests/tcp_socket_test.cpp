#include "apps/lighting/render/tcp_socket.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "apps/lighting/render/renderer.h"
#include "apps/lighting/render/tests/standin_fixture.h"

namespace Nelo {
namespace {

using testing::AcceptStandIn;
using testing::MessageOf;
using testing::RampByte;
using testing::ReadExactly;
using testing::ReadUntilClosed;
using testing::Send;
using testing::SetVariableMessage;
using testing::StandInFolder;
using testing::TileRequestMessage;
using Trick::Renderer;

// A listener on a free port with the stand-in connected to it; options go
// on the stand-in's command line.
class SocketWithStandIn : public ::testing::Test {
protected:
    void Connect(const String& options) {
        renderer_ = std::make_unique<Renderer>(
            Format("render --port %d %s %s", listener_.Port(), options.c_str(), folder_.Rib().c_str()));
        accepted_ = AcceptStandIn(listener_);
        ASSERT_TRUE(accepted_) << "the stand-in did not connect";
    }

    StandInFolder folder_;
    TcpSocket listener_{nullptr, 0, true};
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<TcpSocket> accepted_;
};

TEST(TcpSocketTest, DescriptionsNameTheHostAndThePortAsked) {
    struct Case {
        const char* host;
        const char* listening;
    };
    const Case cases[] = {
        {nullptr, "TcpSocket listening on <all networks> (0)"},
        {"127.0.0.1", "TcpSocket listening on 127.0.0.1 (0)"},
        {"localhost", "TcpSocket listening on localhost (0)"},
    };
    for (const Case& c : cases) {
        TcpSocket listener(c.host, 0, true);
        EXPECT_EQ(listener.Description(), c.listening);
        EXPECT_GT(listener.Port(), 0);
        TcpSocket client("127.0.0.1", listener.Port(), false);
        EXPECT_EQ(client.Description(), Format("TcpSocket connected to 127.0.0.1 (%d)", listener.Port()));
        auto accepted = listener.Accept();
        ASSERT_TRUE(accepted);
        EXPECT_EQ(accepted->Description(), String("accepted ") + c.listening);
        EXPECT_EQ(TcpSocket(dup(accepted->Descriptor())).Description(), "");
    }
}

TEST(TcpSocketTest, ConnectedPairCarriesBytesBothWays) {
    TcpSocket listener(nullptr, 0, true);
    TcpSocket client("localhost", listener.Port(), false);
    auto accepted = listener.Accept();
    ASSERT_TRUE(accepted);
    accepted->SetNonBlocking();
    Send(client, "twelve bytes");
    EXPECT_EQ(ReadExactly(*accepted, 12), "twelve bytes");
    Send(*accepted, "back");
    client.SetNonBlocking();
    client.SetBlocking();
    char buffer[8] = {};
    EXPECT_EQ(client.Read(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "back");
}

TEST(TcpSocketTest, TakenPortFailsToBind) {
    TcpSocket first(nullptr, 0, true);
    EXPECT_EQ(MessageOf([&] { TcpSocket second(nullptr, first.Port(), true); }),
              "No TCP IP bind: Address already in use");
}

// The listener's side of an accepted connection that it closes first waits
// in TIME_WAIT on the port; the next listener binds all the same.
TEST(TcpSocketTest, PortOfAClosedListenerIsBoundAgainAtOnce) {
    int port;
    {
        TcpSocket listener(nullptr, 0, true);
        port = listener.Port();
        TcpSocket client("127.0.0.1", port, false);
        auto accepted = listener.Accept();
        ASSERT_TRUE(accepted);
        accepted.reset();
    }
    TcpSocket again(nullptr, port, true);
    EXPECT_EQ(again.Port(), port);
}

TEST(TcpSocketTest, ConnectingIsTriedAHundredTimes) {
    // A bound socket that does not listen refuses connections.
    int refusing = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length);
    int port = ntohs(address.sin_port);

    int pauses = 0;
    EXPECT_EQ(MessageOf([&] { TcpSocket client("127.0.0.1", port, false, [&] { ++pauses; }); }),
              "No TCP IP connect after 100 attempts: Connection refused");
    EXPECT_EQ(pauses, 100);

    // A server that starts listening during the third pause is reached on
    // the fourth attempt.
    pauses = 0;
    TcpSocket client("127.0.0.1", port, false, [&] {
        if (++pauses == 3) listen(refusing, 1);
    });
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(client.Description(), Format("TcpSocket connected to 127.0.0.1 (%d)", port));
    close(refusing);
}

TEST(TcpSocketTest, UnknownServiceIsRefused) {
    String message = MessageOf([] { TcpSocket socket(nullptr, "no_such_vireo_service", true); });
    EXPECT_EQ(message.rfind("Service not known (no_such_vireo_service): ", 0), 0u) << message;
}

TEST_F(SocketWithStandIn, AcceptGivesNullWhenNothingIsPending) {
    listener_.SetNonBlocking();
    EXPECT_EQ(listener_.Accept(), nullptr);
    Connect("");
    EXPECT_EQ(listener_.Accept(), nullptr);
}

TEST_F(SocketWithStandIn, ReadTellsNothingYetFromAnOrderlyClose) {
    Connect("--close-after 16");
    char buffer[64];
    EXPECT_EQ(accepted_->Read(buffer, sizeof buffer), 0);
    EXPECT_FALSE(accepted_->Closed());
    Send(*accepted_, TileRequestMessage(4, 4, 0, {-1, -1, 1, 1}));
    EXPECT_EQ(ReadExactly(*accepted_, 16).size(), 16u);
    ASSERT_TRUE(ReadUntilClosed(*accepted_));
    EXPECT_EQ(accepted_->Read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(accepted_->Closed());
}

TEST_F(SocketWithStandIn, ReadOfAResetConnectionFails) {
    Connect("--reset-after 0");
    EXPECT_EQ(testing::ReadFailure(*accepted_),
              "Could not read from accepted TcpSocket listening on <all networks> (0): Connection reset by peer");
    EXPECT_FALSE(accepted_->Closed());
}

// A renderer that reads nothing: its buffers fill, and a write then either
// sends part of a message or nothing at all; neither is retried.
TEST_F(SocketWithStandIn, WriteToAPeerThatNeverReadsFails) {
    Connect("--no-read");
    const std::string request = TileRequestMessage(64, 64, 0, {-1, -1, 1, 1});
    String message;
    for (int i = 0; i < 1 << 22 && message.empty(); ++i)
        message = testing::FailureOf([&] { Send(*accepted_, request); });
    const String description = "accepted TcpSocket listening on <all networks> (0)";
    const String short_write =
        "Did not write required number of bytes to " + description + " (attempted 80, completed ";
    if (message.rfind(short_write, 0) == 0) {
        int completed = std::atoi(message.c_str() + short_write.size());
        EXPECT_GT(completed, 0);
        EXPECT_LT(completed, 80);
    } else {
        EXPECT_EQ(message, "Could not write to " + description + ": Resource temporarily unavailable");
    }
}

// Writing to a renderer that has gone must raise, not end the program with
// SIGPIPE; the child checks it with the signal's default action, since Qt
// ignores it once it has started a process.
TEST_F(SocketWithStandIn, WriteToAVanishedRendererRaises) {
    Connect("--close-after 0");
    ASSERT_TRUE(ReadUntilClosed(*accepted_));
    renderer_.reset();
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_DFL);
            String message;
            for (int i = 0; i < 1000 && message.empty(); ++i)
                message = testing::FailureOf([&] { Send(*accepted_, SetVariableMessage(1, 1.0f)); });
            const char* expected = "Could not write to accepted TcpSocket listening on <all networks> (0): ";
            _exit(message.rfind(expected, 0) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Messages packed by hand at the layout's offsets: a 65 x 65 tile comes back
// as exactly 65 x 65 x 4 bytes, the ramp's pixels where the stand-in puts
// them, and the next reply starts right after it.
TEST_F(SocketWithStandIn, HandPackedTileRequestIsAnsweredWholeAndAlone) {
    Connect("");
    const testing::Window window{-0.75f, -0.5f, 0.25f, 1.5f};
    Send(*accepted_, SetVariableMessage(10, 0.25f) + TileRequestMessage(65, 65, 2, window));
    const std::string reply = ReadExactly(*accepted_, 16900);
    ASSERT_EQ(reply.size(), 16900u);
    for (int j : {0, 1, 64}) {
        for (int i : {0, 1, 64}) {
            const unsigned char* pixel = reinterpret_cast<const unsigned char*>(reply.data()) + 4 * (65 * j + i);
            double u = double(window.x0) + (double(window.x1) - double(window.x0)) * i / 65.0;
            double v = double(window.y0) + (double(window.y1) - double(window.y0)) * j / 65.0;
            EXPECT_EQ(pixel[0], RampByte(0.5 + 0.25 * u)) << i << ", " << j;
            EXPECT_EQ(pixel[1], RampByte(0.5 + 0.25 * v)) << i << ", " << j;
            EXPECT_EQ(pixel[2], 64);
            EXPECT_EQ(pixel[3], 255);
        }
    }
    Send(*accepted_, TileRequestMessage(1, 1, 0, {0, 0, 1, 1}));
    EXPECT_EQ(ReadExactly(*accepted_, 4), std::string("\x80\x80\x40\xff"));
    const QJsonObject tile = folder_.Event("tile");
    EXPECT_EQ(tile["width"].toInt(), 65);
    EXPECT_EQ(tile["height"].toInt(), 65);
    EXPECT_EQ(tile["level"].toInt(), 2);
}

}  // namespace
}  // namespace Nelo
