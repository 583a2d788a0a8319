#pragma once
// Running a read in a child process whose memory is limited, so that a file
// that would cost gigabytes fails the test instead of the machine.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <new>
#include <string>

#include "core/errors.h"

namespace Nelo::testing {

// The data segment of this process in bytes (private writable mappings
// included), from /proc/self/status; 0 when unknown.
inline unsigned long long DataSegmentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmData:") {
            unsigned long long kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

// Runs action in a child process that may take at most limit more bytes of
// memory than it holds at the start: the message the action raised, "(no
// exception)", or "(child ended: <status>)" when it crashed or ran out.
inline std::string MessageWithinMemory(unsigned long long limit, const std::function<void()>& action) {
    int ends[2];
    if (pipe(ends) != 0) return "(no pipe)";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        rlimit data{};
        getrlimit(RLIMIT_DATA, &data);
        data.rlim_cur = DataSegmentBytes() + limit;
        std::string message = "(no exception)";
        if (setrlimit(RLIMIT_DATA, &data) != 0) message = "(no limit)";
        else
            try {
                action();
            } catch (const Exception& e) {
                message = e.Message();
            } catch (const std::bad_alloc&) {
                message = "(out of memory)";
            } catch (...) {
                message = "(other exception)";
            }
        const ssize_t written = write(ends[1], message.data(), message.size());
        _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    close(ends[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(child ended: " + std::to_string(status) + ")";
    return message;
}

}  // namespace Nelo::testing
