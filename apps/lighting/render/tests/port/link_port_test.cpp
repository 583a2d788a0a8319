// The renderer link's own port: the stand-in started as the application
// starts its renderer, with options only from the environment.

#include <gtest/gtest.h>

#include "apps/lighting/render/renderer.h"
#include "apps/lighting/render/system.h"
#include "apps/lighting/render/tcp_socket.h"
#include "apps/lighting/render/tests/standin_fixture.h"

namespace Nelo {
namespace {

using testing::AcceptStandIn;
using testing::ScopedEnvironment;
using testing::StandInFolder;

// The listener binds port 7178 on all networks before any renderer runs. Because it is
// non-blocking, Accept returns nullptr while nothing is connecting, so the renderer made next has
// to be what connects to it.
TEST(LinkPortTest, RendererConnectsToTheFirstListener) {
    StandInFolder folder;
    TcpSocket listener(nullptr, 7178, true);
    listener.SetNonBlocking();
    EXPECT_EQ(listener.Description(), "TcpSocket listening on <all networks> (7178)");
    EXPECT_EQ(listener.Port(), 7178);
    EXPECT_EQ(listener.Accept(), nullptr);
    Trick::Renderer renderer("render " + folder.Rib());
    auto accepted = AcceptStandIn(listener);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->Description(), "accepted TcpSocket listening on <all networks> (7178)");
    testing::Send(*accepted, testing::TileRequestMessage(65, 65, 0, {-1, -1, 1, 1}));
    // 16900 bytes is 65 x 65 pixels of four bytes each, the size of the tile that was asked for.
    EXPECT_EQ(testing::ReadExactly(*accepted, 16900).size(), 16900u);
}

TEST(LinkPortTest, ResetIsReportedWithTheListenersDescription) {
    StandInFolder folder;
    ScopedEnvironment reset("STANDIN_RESET_AFTER", "0");
    TcpSocket listener(nullptr, 7178, true);
    Trick::Renderer renderer("render " + folder.Rib());
    auto accepted = AcceptStandIn(listener);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(testing::ReadFailure(*accepted),
              "Could not read from accepted TcpSocket listening on <all networks> (7178): Connection reset by peer");
}

TEST(LinkPortTest, RenderSystemsTakeTheLinkPortsInTurn) {
    {
        // The first System ends with this block, so its listener is closed before the second
        // System is made. The second still takes the next number, 7179, and not the freed 7178.
        Trick::System first;
        EXPECT_EQ(first.Port(), 7178);
        EXPECT_EQ(first.Listener().Description(), "TcpSocket listening on 127.0.0.1 (7178)");
    }
    // Ports are never given back.
    Trick::System second;
    EXPECT_EQ(second.Port(), 7179);
    EXPECT_EQ(second.Listener().Description(), "TcpSocket listening on 127.0.0.1 (7179)");
}

}  // namespace
}  // namespace Nelo
