#pragma once
// A child process of another user (nobody's uid 65534) that connects to the
// renderer link, for the tests and benchmarks of what the link does with
// other users' connections. Only the superuser can start one.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include <time.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Nelo::testing {

class OtherUserChild {
public:
    // What the child does as the other user; it calls ready once it has
    // done what the parent waits for, and runs until it returns or is
    // killed. It runs in a forked copy of a process that may have threads:
    // plain system calls only, nothing that allocates.
    using Action = std::function<void(const std::function<void()>& ready)>;

    explicit OtherUserChild(const Action& action) {
        int pipes[2];
        if (pipe(pipes) != 0) {
            failure_ = std::string("no pipe: ") + std::strerror(errno);
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            close(pipes[0]);
            // Room for a thousand connections, before the right to raise it goes.
            rlimit files = {};
            getrlimit(RLIMIT_NOFILE, &files);
            if (files.rlim_max != RLIM_INFINITY && files.rlim_max < 8192) files.rlim_max = 8192;
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
            if (setgid(65534) != 0 || setuid(65534) != 0) {
                const int cause = errno;
                Say(pipes[1], "the child could not take uid 65534: ");
                Say(pipes[1], std::strerror(cause));
                _exit(2);
            }
            action([&] { Say(pipes[1], "\n"); });
            _exit(0);
        }
        close(pipes[1]);
        if (child_ < 0) {
            failure_ = std::string("no child: ") + std::strerror(errno);
            close(pipes[0]);
            return;
        }
        word_ = pipes[0];
    }

    ~OtherUserChild() {
        if (word_ >= 0) close(word_);
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }
    OtherUserChild(const OtherUserChild&) = delete;
    OtherUserChild& operator=(const OtherUserChild&) = delete;

    // Waits until the child is ready: empty then, otherwise why it is not.
    std::string Wait() {
        if (word_ < 0) return failure_;
        std::string text;
        char byte = 0;
        while (read(word_, &byte, 1) == 1 && byte != '\n') text += byte;
        close(word_);
        word_ = -1;
        if (byte != '\n' && text.empty()) text = "the child ended before it was ready";
        failure_ = text;
        return text;
    }

private:
    static void Say(int descriptor, const char* text) {
        if (write(descriptor, text, std::strlen(text)) < 0) _exit(3);
    }

    pid_t child_ = -1;
    int word_ = -1;
    std::string failure_;
};

// A connection to 127.0.0.1 at the port, from the child; -1 when it fails.
inline int ConnectToLoopback(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// What the other user does to the link in the tests and benchmarks: hold
// this many connections open, or connect and close again as fast as it can.
inline OtherUserChild::Action HoldConnections(int port, int count) {
    return [port, count](const std::function<void()>& ready) {
        for (int i = 0; i < count; ++i)
            if (ConnectToLoopback(port) < 0) _exit(4);
        ready();
        for (;;) pause();
    };
}

// A pause after each close, if any, lets the listener's backlog drain; a
// count, if any, ends the loop, which leaves no more closed connections in
// the kernel's tables than needed.
inline OtherUserChild::Action ConnectAndClose(int port, std::chrono::microseconds pause = {}, long count = 0) {
    return [port, pause, count](const std::function<void()>& ready) {
        ready();
        const timespec rest = {0, long(pause.count()) * 1000};
        for (long i = 0; count == 0 || i < count; ++i) {
            const int s = ConnectToLoopback(port);
            if (s >= 0) close(s);
            if (pause.count() > 0) nanosleep(&rest, nullptr);
        }
        for (;;) ::pause();
    };
}

// Connects and closes count times, then is ready.
inline OtherUserChild::Action ConnectAndCloseFirst(int port, int count) {
    return [port, count](const std::function<void()>& ready) {
        for (int i = 0; i < count; ++i) {
            const int s = ConnectToLoopback(port);
            if (s < 0) _exit(4);
            close(s);
        }
        ready();
        for (;;) ::pause();
    };
}

}  // namespace Nelo::testing
