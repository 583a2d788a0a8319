// The peer socket of an accepted loopback connection, as the kernel's socket
// diagnostics give it and as its tables /proc/net/tcp and /proc/net/tcp6
// list it: two independent views of one socket, which must agree.

#include "apps/lighting/render/peer_socket.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "apps/lighting/render/tcp_socket.h"
#include "apps/lighting/render/tests/standin_fixture.h"

namespace Nelo {
namespace {
namespace peer_socket_test {

using Trick::PeerLookup;
using Trick::PeerSocket;

// A client socket of the family connected to the listener's port on the
// IPv4 loopback address (v4-mapped for IPv6); -1 when the family is missing.
int Connect(int family, int port) {
    const int s = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    int result = -1;
    if (family == AF_INET) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        result = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in6 address = {};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(std::uint16_t(port));
        inet_pton(AF_INET6, "::ffff:127.0.0.1", &address.sin6_addr);
        result = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (result != 0) {
        close(s);
        return -1;
    }
    return s;
}

TEST(PeerSocketTest, BothSourcesFindTheLivePeerItsUserAndWhatItLeftUnread) {
    struct Case {
        const char* name;
        int family;
        std::size_t sent;   // bytes we send that the client does not read
        bool closes;        // the client closes its end
        bool established;
    };
    const Case cases[] = {
        {"IPv4, nothing sent", AF_INET, 0, false, true},
        {"IPv4, 80 bytes unread", AF_INET, 80, false, true},
        {"dual-stack, 92 bytes unread", AF_INET6, 92, false, true},
        {"IPv4, closed", AF_INET, 0, true, false},
        {"dual-stack, closed", AF_INET6, 0, true, false},
    };
    TcpSocket listener("127.0.0.1", 0, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int client = Connect(c.family, listener.Port());
        if (client < 0 && c.family == AF_INET6) {
            std::cout << "no dual-stack case here: " << std::strerror(errno) << "\n";
            continue;
        }
        ASSERT_GE(client, 0) << std::strerror(errno);
        std::unique_ptr<TcpSocket> accepted = listener.Accept();
        ASSERT_TRUE(accepted);
        if (c.sent) testing::Send(*accepted, std::string(c.sent, 'x'));
        if (c.closes) close(client);
        for (const auto source : {PeerLookup::Source::DIAGNOSTICS, PeerLookup::Source::TABLES}) {
            SCOPED_TRACE(source == PeerLookup::Source::TABLES ? "tables" : "diagnostics");
            PeerLookup lookup(source);
            lookup.NewPass();
            // The bytes reach the peer's queue at once over the loopback;
            // give the kernel a moment all the same.
            std::optional<PeerSocket> peer;
            for (auto deadline = testing::Clock::now() + std::chrono::seconds(5); testing::Clock::now() < deadline;
                 testing::Nap(), lookup.NewPass()) {
                peer = lookup.Find(accepted->Descriptor());
                if (peer && peer->unread == c.sent && peer->established == c.established) break;
            }
            ASSERT_TRUE(peer.has_value());
            EXPECT_EQ(peer->established, c.established);
            if (c.established) {
                EXPECT_EQ(peer->uid, long(getuid()));
            }
            EXPECT_EQ(peer->unread, c.sent);
            EXPECT_EQ(lookup.Fallback().empty(), source == PeerLookup::Source::DIAGNOSTICS) << lookup.Fallback();
        }
        if (!c.closes) close(client);
    }
}

// Lookups made while it lives find the kernel's socket diagnostics answering
// "not found" to every question, as a kernel built without TCP diagnostics,
// or with their module missing, does.
class DiagnosticsMissing {
public:
    DiagnosticsMissing() { PeerLookup::SetDiagnosticsMissing(true); }
    ~DiagnosticsMissing() { PeerLookup::SetDiagnosticsMissing(false); }
    DiagnosticsMissing(const DiagnosticsMissing&) = delete;
    DiagnosticsMissing& operator=(const DiagnosticsMissing&) = delete;
};

TEST(PeerSocketTest, KernelWithoutTcpDiagnosticsIsToldFromAGonePeerAndTheTablesServe) {
    TcpSocket listener("127.0.0.1", 0, true);
    const int client = Connect(AF_INET, listener.Port());
    ASSERT_GE(client, 0) << std::strerror(errno);
    std::unique_ptr<TcpSocket> accepted = listener.Accept();
    ASSERT_TRUE(accepted);
    std::optional<PeerSocket> peer;
    std::string fallback;
    {
        const DiagnosticsMissing missing;
        PeerLookup lookup;
        lookup.NewPass();
        peer = lookup.Find(accepted->Descriptor());
        fallback = lookup.Fallback();
        // The tables from then on, without asking the kernel again.
        lookup.NewPass();
        EXPECT_TRUE(lookup.Find(accepted->Descriptor()).has_value());
    }
    ASSERT_TRUE(peer.has_value()) << fallback;
    EXPECT_TRUE(peer->established);
    EXPECT_EQ(peer->uid, long(getuid()));
    EXPECT_NE(fallback.find("not even this program's end"), std::string::npos) << fallback;
    // A kernel that answers keeps to its answers.
    PeerLookup lookup;
    EXPECT_TRUE(lookup.Find(accepted->Descriptor()).has_value());
    EXPECT_EQ(lookup.Fallback(), "");
    close(client);
}

TEST(PeerSocketTest, ConnectionAcceptedAfterTheTablesWereReadIsFound) {
    // The pass reads the tables for its first connection; a second one that
    // connects afterwards is accepted in the same pass.
    TcpSocket listener("127.0.0.1", 0, true);
    PeerLookup lookup(PeerLookup::Source::TABLES);
    lookup.NewPass();
    const int first = Connect(AF_INET, listener.Port());
    ASSERT_GE(first, 0) << std::strerror(errno);
    std::unique_ptr<TcpSocket> first_accepted = listener.Accept();
    ASSERT_TRUE(first_accepted);
    EXPECT_TRUE(lookup.Find(first_accepted->Descriptor(), testing::Clock::now()).has_value());
    const int second = Connect(AF_INET, listener.Port());
    ASSERT_GE(second, 0) << std::strerror(errno);
    std::unique_ptr<TcpSocket> second_accepted = listener.Accept();
    ASSERT_TRUE(second_accepted);
    const std::optional<PeerSocket> peer = lookup.Find(second_accepted->Descriptor(), testing::Clock::now());
    ASSERT_TRUE(peer.has_value());
    EXPECT_TRUE(peer->established);
    EXPECT_EQ(peer->uid, long(getuid()));
    close(first);
    close(second);
}

TEST(PeerSocketTest, NoTcpConnectionHasNoPeer) {
    int pipes[2];
    ASSERT_EQ(pipe(pipes), 0);
    TcpSocket listener("127.0.0.1", 0, true);
    for (const auto source : {PeerLookup::Source::DIAGNOSTICS, PeerLookup::Source::TABLES}) {
        PeerLookup lookup(source);
        EXPECT_FALSE(lookup.Find(pipes[0]).has_value());
        EXPECT_FALSE(lookup.Find(listener.Descriptor()).has_value());
    }
    close(pipes[0]);
    close(pipes[1]);
}

}  // namespace peer_socket_test
}  // namespace
}  // namespace Nelo
