#pragma once
// The other end of an accepted loopback TCP connection as the kernel knows
// it: whether it is still connected, which user owns it and how much of what
// we sent it has not read. Sockets of another process carry no peer
// credentials over TCP, so the peer's socket is looked up by the
// connection's four addresses (its local address is our remote one and its
// remote address our local one), by an exact question to the kernel's
// socket diagnostics. It may be an IPv4 socket or a dual-stack IPv6 socket
// connected to ::ffff:127.0.0.1. Where the kernel cannot be asked, the
// tables /proc/net/tcp and /proc/net/tcp6 are read instead, once per pass.
// A kernel without TCP diagnostics answers "not found" to every question,
// as it does for a peer that has gone: a peer not found is told from that
// by asking after our own end of the same connection, which surely exists.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/string.h"

namespace Nelo::Trick {

struct PeerSocket {
    // A live connection: neither end has closed it.
    bool established = false;
    long uid = -1;
    // Bytes that have reached the peer and that it has not read.
    std::uint32_t unread = 0;
};

class PeerLookup {
public:
    enum class Source { DIAGNOSTICS, TABLES };

    explicit PeerLookup(Source source = Source::DIAGNOSTICS);
    ~PeerLookup();
    PeerLookup(const PeerLookup&) = delete;
    PeerLookup& operator=(const PeerLookup&) = delete;

    // The tables, when they are read, are read again by the next lookup.
    void NewPass() { tables_read_ = false; }
    // The peer socket of the connection on the descriptor; none when the
    // kernel knows none (it has gone, or the descriptor is no IPv4 TCP
    // connection). A connection accepted after the pass read the tables is
    // looked for once more in a fresh reading.
    std::optional<PeerSocket> Find(int descriptor,
                                   std::chrono::steady_clock::time_point accepted = {});
    // Why the socket diagnostics could not be used, once they could not;
    // the tables are read from then on. Empty while they work.
    const String& Fallback() const { return fallback_; }
    // For tests: every question to the socket diagnostics of the lookups
    // made from now on is answered "not found", as a kernel without them
    // answers.
    static void SetDiagnosticsMissing(bool missing);

    // One socket as the tables list it, addresses as IPv6 (an IPv4 one
    // v4-mapped), in the byte order the socket holds them.
    struct Entry {
        std::uint32_t local[4] = {};
        std::uint32_t remote[4] = {};
        unsigned local_port = 0;
        unsigned remote_port = 0;
        PeerSocket peer;
    };

private:
    // 0 when found, ENOENT when the kernel knows no such socket, the error
    // otherwise.
    int Ask(int family, const Entry& wanted, PeerSocket& peer);
    // The kernel's answer about the peer, or the table fallback; false when
    // the diagnostics could not be used and the tables are to be read.
    bool AskDiagnostics(int descriptor, const Entry& wanted, const Entry& own, std::optional<PeerSocket>& peer);
    void ReadTables();
    void FallBack(const String& cause);
    std::optional<PeerSocket> FindInTables(const Entry& wanted);

    int netlink_ = -1;
    bool ipv6_ = false;
    bool diagnostics_missing_ = false;
    // The kernel has named a socket once: it can answer for TCP.
    bool diagnostics_answer_ = false;
    std::uint32_t sequence_ = 0;
    String fallback_;
    bool tables_read_ = false;
    std::chrono::steady_clock::time_point tables_time_{};
    std::vector<Entry> tables_;
};

}  // namespace Nelo::Trick
