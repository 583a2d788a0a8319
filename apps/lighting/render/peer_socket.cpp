/*
 * Finds the kernel's record of the far end of an accepted IPv4 TCP connection: whether it is
 * established, its uid and its unread bytes. A lookup first asks the netlink socket diagnostics
 * with an exact four-address question. Once FallBack closes the netlink socket, every later lookup
 * parses /proc/net/tcp and /proc/net/tcp6 instead. Find builds two keys: the peer's socket, and
 * this program's own end, which is used only to tell a kernel without TCP diagnostics from a peer
 * that has gone. Table readings are cached per pass: NewPass forces a new reading, and a
 * connection accepted after the last reading triggers one more.
 */
#include "apps/lighting/render/peer_socket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace Nelo::Trick {
namespace {

// Each PeerLookup copies this when it is constructed, so a change affects only lookups made later.
bool diagnostics_missing = false;

// An IPv4 address as the IPv6 socket of a dual-stack peer holds it.
void MapV4(std::uint32_t address, std::uint32_t (&mapped)[4]) {
    // Builds ::ffff:a.b.c.d, where word 2 holds the bytes 00 00 ff ff and word 3 holds the IPv4
    // address in the network order the socket holds.
    mapped[0] = mapped[1] = 0;
    mapped[2] = htonl(0xffff);
    mapped[3] = address;
}

// All 16 bytes are compared.
bool Same(const std::uint32_t (&a)[4], const std::uint32_t (&b)[4]) { return std::memcmp(a, b, sizeof a) == 0; }

// The entries of one table ("sl local rem st tx:rx tr:when retransmits uid
// ..."), addresses as the words the socket holds and ports as numbers, in
// hex; those of /proc/net/tcp v4-mapped.
void ReadTable(const char* path, bool ipv6, std::vector<PeerLookup::Entry>& entries) {
    // A file that cannot be opened yields no lines and adds nothing.
    std::ifstream table(path);
    std::string line;
    std::getline(table, line);  // the column titles
    while (std::getline(table, line)) {
        PeerLookup::Entry entry;
        unsigned state = 0, unread = 0;
        unsigned long uid = 0;
        const char* text = line.c_str();
        bool read = false;
        if (ipv6) {
            unsigned* l = reinterpret_cast<unsigned*>(entry.local);
            unsigned* r = reinterpret_cast<unsigned*>(entry.remote);
            // The address words and the port are read in hex; the tx queue is skipped and the rx
            // queue becomes unread; the timer fields and retransmits are skipped; the uid is
            // decimal. All 13 conversions must succeed.
            read = std::sscanf(text, " %*u: %8X%8X%8X%8X:%4X %8X%8X%8X%8X:%4X %2X %*x:%8X %*x:%*x %*x %lu",
                               &l[0], &l[1], &l[2], &l[3], &entry.local_port, &r[0], &r[1], &r[2], &r[3],
                               &entry.remote_port, &state, &unread, &uid) == 13;
        } else {
            unsigned local = 0, remote = 0;
            read = std::sscanf(text, " %*u: %8X:%4X %8X:%4X %2X %*x:%8X %*x:%*x %*x %lu", &local, &entry.local_port,
                               &remote, &entry.remote_port, &state, &unread, &uid) == 7;
            MapV4(local, entry.local);
            MapV4(remote, entry.remote);
        }
        // Lines that are short or malformed are dropped.
        if (!read) continue;
        entry.peer = {state == TCP_ESTABLISHED, long(uid), unread};
        entries.push_back(entry);
    }
}

}  // namespace

void PeerLookup::SetDiagnosticsMissing(bool missing) { diagnostics_missing = missing; }

// The test flag is copied now. With TABLES, netlink_ stays -1, so Find goes straight to the
// tables, and fallback_ says why.
PeerLookup::PeerLookup(Source source) : diagnostics_missing_(diagnostics_missing) {
    if (source == Source::TABLES) {
        fallback_ = "tables asked for";
        return;
    }
    // Without IPv6 in the kernel there is no dual-stack peer to look for.
    const int probe = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ipv6_ = probe >= 0;
    if (probe >= 0) close(probe);
    netlink_ = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (netlink_ < 0) {
        FallBack(String("no netlink socket: ") + std::strerror(errno));
        return;
    }
    // The kernel answers within the request; a second is only a safeguard.
    timeval patience = {1, 0};
    // A question that gets no answer makes recv fail after a second, and Ask passes that error
    // back, which leads to the fallback.
    setsockopt(netlink_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
}

PeerLookup::~PeerLookup() {
    if (netlink_ >= 0) close(netlink_);
}

// With netlink_ at -1, every later Find reads the tables, so the fallback lasts for the life of
// this lookup.
void PeerLookup::FallBack(const String& cause) {
    fallback_ = cause;
    if (netlink_ >= 0) close(netlink_);
    netlink_ = -1;
}

std::optional<PeerSocket> PeerLookup::Find(int descriptor, std::chrono::steady_clock::time_point accepted) {
    // Only a connection that is IPv4 on both ends is looked up; anything else returns none.
    sockaddr_in ours = {}, theirs = {};
    socklen_t ours_length = sizeof ours, theirs_length = sizeof theirs;
    if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&ours), &ours_length) != 0 ||
        getpeername(descriptor, reinterpret_cast<sockaddr*>(&theirs), &theirs_length) != 0 ||
        ours.sin_family != AF_INET || theirs.sin_family != AF_INET)
        return std::nullopt;
    Entry wanted, own;
    MapV4(theirs.sin_addr.s_addr, wanted.local);
    MapV4(ours.sin_addr.s_addr, wanted.remote);
    wanted.local_port = ntohs(theirs.sin_port);
    wanted.remote_port = ntohs(ours.sin_port);
    MapV4(ours.sin_addr.s_addr, own.local);
    MapV4(theirs.sin_addr.s_addr, own.remote);
    own.local_port = wanted.remote_port;
    own.remote_port = wanted.local_port;
    std::optional<PeerSocket> peer;
    // Any answer from the diagnostics ends the search, including "gone" (an empty peer); only
    // false goes on to the tables.
    if (netlink_ >= 0 && AskDiagnostics(descriptor, wanted, own, peer)) return peer;
    if (!tables_read_) ReadTables();
    peer = FindInTables(wanted);
    // Read before the connection was accepted, the tables may lack it.
    if (!peer && tables_time_ < accepted) {
        ReadTables();
        peer = FindInTables(wanted);
    }
    return peer;
}

bool PeerLookup::AskDiagnostics(int descriptor, const Entry& wanted, const Entry& own,
                                std::optional<PeerSocket>& peer) {
    PeerSocket found;
    // The peer may be a dual-stack IPv6 socket, so ENOENT for IPv4 is asked again as IPv6 when the
    // kernel has IPv6.
    int error = Ask(AF_INET, wanted, found);
    if (error == ENOENT && ipv6_) error = Ask(AF_INET6, wanted, found);
    if (error == 0) {
        diagnostics_answer_ = true;
        peer = found;
        return true;
    }
    // This check is made only until the kernel has named some socket once. After that, ENOENT
    // always means the peer has gone.
    if (error == ENOENT && !diagnostics_answer_) {
        // Our own end of the connection is there for as long as the
        // descriptor is open: not found, the kernel cannot answer for TCP.
        PeerSocket ours;
        // Find admitted only an IPv4 descriptor, so our end is asked for only as AF_INET.
        error = Ask(AF_INET, own, ours);
        if (error == 0) diagnostics_answer_ = true;
        // Unless a reset has just closed our end as well.
        sockaddr_in theirs = {};
        socklen_t length = sizeof theirs;
        // If getpeername fails on our own descriptor, our end has lost its peer too, so "gone" is
        // kept without falling back.
        if (error == ENOENT && getpeername(descriptor, reinterpret_cast<sockaddr*>(&theirs), &length) != 0)
            return true;
        if (error == ENOENT) {
            FallBack("the socket diagnostics find no TCP socket, not even this program's end of a connection");
            return false;
        }
    }
    // Error 0 here means our own end was found while the peer's was not, so the peer stays empty.
    if (error == 0 || error == ENOENT) return true;  // the peer has gone
    FallBack(String("socket diagnostics: ") + std::strerror(error));
    return false;
}

// Builds one SOCK_DIAG_BY_FAMILY request for the exact four-tuple, matching every state and no
// cookie. The sequence number ties the answer to this question.
int PeerLookup::Ask(int family, const Entry& wanted, PeerSocket& peer) {
    struct {
        nlmsghdr header;
        inet_diag_req_v2 body;
    } request = {};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = ++sequence_;
    request.body.sdiag_family = std::uint8_t(family);
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = ~0u;
    inet_diag_sockid& id = request.body.id;
    id.idiag_sport = htons(std::uint16_t(wanted.local_port));
    id.idiag_dport = htons(std::uint16_t(wanted.remote_port));
    // AF_INET uses only word 3 of the v4-mapped address, which is the IPv4 address itself;
    // AF_INET6 uses all 16 bytes.
    if (family == AF_INET) {
        id.idiag_src[0] = wanted.local[3];
        id.idiag_dst[0] = wanted.remote[3];
    } else {
        std::memcpy(id.idiag_src, wanted.local, sizeof id.idiag_src);
        std::memcpy(id.idiag_dst, wanted.remote, sizeof id.idiag_dst);
    }
    id.idiag_cookie[0] = id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    // Under the test flag the request is built but never sent.
    if (diagnostics_missing_) return ENOENT;
    // A short send counts as a failure. A zero errno becomes EIO, so the failure cannot read as 0,
    // which means found.
    if (send(netlink_, &request, sizeof request, 0) != ssize_t(sizeof request)) return errno ? errno : EIO;
    alignas(nlmsghdr) char answer[8192];
    for (;;) {
        const ssize_t length = recv(netlink_, answer, sizeof answer, 0);
        if (length < 0 && errno == EINTR) continue;
        if (length < 0) return errno;
        // Walks the messages of one datagram. A length shorter than the header, or one running
        // past the received bytes, gives EPROTO.
        for (std::size_t offset = 0; offset + sizeof(nlmsghdr) <= std::size_t(length);) {
            const auto* message = reinterpret_cast<const nlmsghdr*>(answer + offset);
            if (message->nlmsg_len < sizeof(nlmsghdr) || offset + message->nlmsg_len > std::size_t(length))
                return EPROTO;
            offset += NLMSG_ALIGN(message->nlmsg_len);
            // Answers left over from an earlier question are skipped. If a datagram holds only
            // those, recv waits for the next one.
            if (message->nlmsg_seq != sequence_) continue;  // the end of an earlier question
            if (message->nlmsg_type == NLMSG_ERROR) {
                const auto* failure = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
                // An error message with code 0 carries no socket, so it counts as not found. The
                // kernel's negative code is negated, so -ENOENT becomes ENOENT.
                return failure->error == 0 ? ENOENT : -failure->error;
            }
            if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return EPROTO;
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
            // The first socket message of this question is the answer, and its receive queue
            // becomes unread.
            peer = {found->idiag_state == TCP_ESTABLISHED, long(found->idiag_uid), found->idiag_rqueue};
            return 0;
        }
    }
}

// The clock is read before reading the files, so a connection accepted during the reading still
// counts as later and triggers a re-read.
void PeerLookup::ReadTables() {
    tables_.clear();
    tables_time_ = std::chrono::steady_clock::now();
    ReadTable("/proc/net/tcp", false, tables_);
    ReadTable("/proc/net/tcp6", true, tables_);
    tables_read_ = true;
}

std::optional<PeerSocket> PeerLookup::FindInTables(const Entry& wanted) {
    // Returns the first entry whose four addresses and ports all match.
    for (const Entry& entry : tables_)
        if (entry.local_port == wanted.local_port && entry.remote_port == wanted.remote_port &&
            Same(entry.local, wanted.local) && Same(entry.remote, wanted.remote))
            return entry.peer;
    return std::nullopt;
}

}  // namespace Nelo::Trick
