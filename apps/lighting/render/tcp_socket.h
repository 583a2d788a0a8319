#pragma once
// The IPv4 stream socket of the renderer link: a listener that accepts the
// renderer's connections, the accepted byte streams, and a connecting form.
// Every failure raises with the socket's description in its text.

#include <functional>
#include <memory>

#include <netinet/in.h>

#include "core/string.h"

namespace Nelo {

class TcpSocket {
public:
    // What the connecting form does between two attempts; by default it
    // sleeps one second.
    using Pause = std::function<void()>;

    // A null host means every local address. Listening binds and listens;
    // otherwise the socket connects, up to 100 attempts one pause apart.
    TcpSocket(const char* host, int port, bool listen, const Pause& pause = {});
    // The port of a service of the system's service database, protocol "tcp".
    TcpSocket(const char* host, const char* service, bool listen, const Pause& pause = {});
    // Wraps a descriptor, which the socket then owns; the description is empty.
    explicit TcpSocket(int descriptor);
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    void SetNonBlocking();
    void SetBlocking();
    // One send of the whole length: a would-block or a short count raises,
    // nothing is retried. A vanished peer raises and never signals the process.
    void Write(const void* data, int length);
    // One receive of at most size bytes: the count, 0 when nothing waits or
    // when the peer has closed the connection (Closed tells them apart).
    int Read(void* buffer, int size);
    // One pending connection, owned by the caller; null when none is pending
    // on a non-blocking listener.
    std::unique_ptr<TcpSocket> Accept();
    // The same without raising: a failure leaves its errno in error (0 when
    // nothing was pending).
    std::unique_ptr<TcpSocket> Accept(int& error);

    // True once a read has found the peer's orderly close; the stream then
    // brings nothing more.
    bool Closed() const { return closed_; }
    // The port the socket is bound to, as the system reports it (a listener
    // asked for port 0 gets a free one).
    int Port() const;
    int Descriptor() const { return descriptor_; }
    const String& Description() const { return description_; }

private:
    void Open(const char* host, int port, bool listen, const Pause& pause);
    void Listen(const char* host, int port);
    void Connect(const char* host, int port, const Pause& pause);
    void SetFlags(int add, int remove);

    int descriptor_ = -1;
    char address_text_[32] = {};
    sockaddr_in address_ = {};
    String description_;
    bool closed_ = false;
};

}  // namespace Nelo
