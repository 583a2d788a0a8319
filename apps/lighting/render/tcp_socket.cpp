/*
 * Opens, listens on, connects, accepts and moves bytes over IPv4 stream sockets for the renderer
 * link. Open resolves the address into address_, makes the descriptor, then either binds and
 * listens or connects with retries; a failure on that path closes the descriptor before the
 * exception leaves the constructor. Read and Write each make one system call and turn failures
 * into raised errors that carry the description, and a read that finds the peer's close sets
 * closed_ for Closed. Accept wraps each new descriptor in a socket that owns it, with a
 * description built from the listener's.
 */
#include "apps/lighting/render/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/errors.h"

namespace Nelo {
namespace {

// The pause Connect uses between failed attempts when the caller passes an empty Pause.
void PauseOneSecond() { sleep(1); }

// Descriptions name the null host, which Open binds to INADDR_ANY, as every network.
String HostText(const char* host) { return host ? host : "<all networks>"; }

// The link's descriptors are closed on exec: a renderer started later must
// not hold the listener's port or another renderer's connection open.
int NewSocket() {
    // Setting SOCK_CLOEXEC at creation leaves no window in which an exec on another thread could
    // inherit the descriptor.
    int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) SystemError("%s", "No TCP IP socket");
    return descriptor;
}

}  // namespace

TcpSocket::TcpSocket(const char* host, int port, bool listen, const Pause& pause) { Open(host, port, listen, pause); }

TcpSocket::TcpSocket(const char* host, const char* service, bool listen, const Pause& pause) {
    // The service database keeps the port in network byte order, so it is turned to host order
    // here before Open turns it back with htons.
    const servent* entry = getservbyname(service, "tcp");
    if (!entry) SystemError("Service not known (%s)", service);
    Open(host, ntohs(static_cast<std::uint16_t>(entry->s_port)), listen, pause);
}

TcpSocket::TcpSocket(int descriptor) : descriptor_(descriptor) {}

TcpSocket::~TcpSocket() {
    if (descriptor_ >= 0) close(descriptor_);
}

// A constructor that raises leaves no object behind, so the descriptor is
// closed here rather than by the destructor.
void TcpSocket::Open(const char* host, int port, bool listen, const Pause& pause) {
    address_.sin_family = AF_INET;
    if (host) {
        // gethostbyname returns static storage that a later lookup may overwrite, so the first
        // IPv4 address is copied out at once; its dotted text is kept in address_text_ and parsed
        // back into the address.
        const hostent* entry = gethostbyname(host);
        if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0])
            Error("No TCP IP address: %s", hstrerror(h_errno));
        in_addr first;
        std::memcpy(&first, entry->h_addr_list[0], sizeof first);
        std::snprintf(address_text_, sizeof address_text_, "%s", inet_ntoa(first));
        address_.sin_addr.s_addr = inet_addr(address_text_);
    } else {
        address_.sin_addr.s_addr = htonl(INADDR_ANY);
    }
    address_.sin_port = htons(static_cast<std::uint16_t>(port));
    try {
        descriptor_ = NewSocket();
        if (listen)
            Listen(host, port);
        else
            Connect(host, port, pause ? pause : Pause(PauseOneSecond));
    } catch (...) {
        if (descriptor_ >= 0) close(descriptor_);
        descriptor_ = -1;
        throw;
    }
}

void TcpSocket::Listen(const char* host, int port) {
    int reuse = 1;
    // SO_REUSEADDR lets the port be bound again while earlier connections on it linger in
    // TIME_WAIT; its result is not checked.
    setsockopt(descriptor_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (bind(descriptor_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0)
        SystemError("%s", "No TCP IP bind");
    // Up to 1024 connections may wait in the backlog for Accept.
    if (listen(descriptor_, 1024) != 0) SystemError("%s", "No TCP IP listen");
    description_ = "TcpSocket listening on " + HostText(host) + Format(" (%d)", port);
}

void TcpSocket::Connect(const char* host, int port, const Pause& pause) {
    int failures = 0;
    // A socket whose connect failed is not tried again: each retry closes it and makes a fresh
    // one.
    while (connect(descriptor_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0) {
        // errno is saved first because close, NewSocket and the pause may overwrite it, and it is
        // restored before raising so the error reports the connect failure.
        int cause = errno;
        close(descriptor_);
        // The descriptor is marked closed before NewSocket, so that if NewSocket raises, the catch
        // in Open does not close it a second time.
        descriptor_ = -1;
        descriptor_ = NewSocket();
        pause();
        // The hundredth failure raises only after its pause, so a hopeless connect spends 100
        // pauses, about 100 seconds with the default.
        if (++failures >= 100) {
            errno = cause;
            SystemError("%s", "No TCP IP connect after 100 attempts");
        }
    }
    description_ = "TcpSocket connected to " + HostText(host) + Format(" (%d)", port);
}

void TcpSocket::SetFlags(int add, int remove) {
    // Read, modify, write: every other status flag is kept and only the given bits are added or
    // removed.
    int flags = fcntl(descriptor_, F_GETFL);
    if (flags < 0 || fcntl(descriptor_, F_SETFL, (flags | add) & ~remove) != 0)
        SystemError("Could not set the blocking mode of %s", description_.c_str());
}

void TcpSocket::SetNonBlocking() { SetFlags(O_NONBLOCK, 0); }

void TcpSocket::SetBlocking() { SetFlags(0, O_NONBLOCK); }

void TcpSocket::Write(const void* data, int length) {
    Assert(length >= 0, "Assert failed: length>=0");
    // Without MSG_NOSIGNAL a peer that has gone would end the process with
    // SIGPIPE before the failure could be reported.
    ssize_t sent = send(descriptor_, data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
    if (sent == -1) SystemError("Could not write to %s", description_.c_str());
    // The rest of a short send is not sent again; the caller learns of it only through the raised
    // error.
    if (sent != length)
        Error("Did not write required number of bytes to %s (attempted %d, completed %d)", description_.c_str(), length,
              static_cast<int>(sent));
}

int TcpSocket::Read(void* buffer, int size) {
    Assert(size >= 0, "Assert failed: size>=0");
    ssize_t count = recv(descriptor_, buffer, static_cast<std::size_t>(size), 0);
    if (count == -1) {
        // On a non-blocking socket nothing waiting comes as EAGAIN or EWOULDBLOCK and is reported
        // as 0 with closed_ left false, which is how Closed tells it from the peer's close.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        SystemError("Could not read from %s", description_.c_str());
    }
    // recv gives 0 for a would-be read of nothing as well; only a real
    // request for bytes that brings none is the peer's orderly close.
    if (count == 0 && size > 0) closed_ = true;
    return static_cast<int>(count);
}

std::unique_ptr<TcpSocket> TcpSocket::Accept() {
    int error = 0;
    std::unique_ptr<TcpSocket> accepted = Accept(error);
    if (error != 0) {
        // errno is set from the saved value so SystemError reports the accept failure itself.
        errno = error;
        SystemError("%s", "No TCP IP accept");
    }
    return accepted;
}

std::unique_ptr<TcpSocket> TcpSocket::Accept(int& error) {
    error = 0;
    // accept4 sets close-on-exec on the new descriptor in the same call, as NewSocket does for the
    // sockets it makes.
    int descriptor = accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
    if (descriptor < 0) {
        // Nothing pending on a non-blocking listener is no failure: error stays 0 and the result
        // is null.
        if (errno != EAGAIN && errno != EWOULDBLOCK) error = errno;
        return nullptr;
    }
    auto accepted = std::make_unique<TcpSocket>(descriptor);
    // The accepted socket's description extends the listener's, so its errors name the host and
    // port it came in on.
    accepted->description_ = "accepted " + description_;
    return accepted;
}

int TcpSocket::Port() const {
    // getsockname gives the port actually bound, which for a listener asked for port 0 is the one
    // the system chose.
    sockaddr_in bound = {};
    socklen_t length = sizeof bound;
    if (getsockname(descriptor_, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        SystemError("Could not read the port of %s", description_.c_str());
    return ntohs(bound.sin_port);
}

}  // namespace Nelo
