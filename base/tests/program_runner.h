#pragma once
// Runs a program in a child process with an explicit argument vector (argv[0]
// included) and environment, and collects its exit status, standard output
// and standard error. Standard error can be a pseudo-terminal instead of a pipe.
// Also builds the environment of a child run under other LeakSanitizer options.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace Nelo::testing {

struct ProgramResult {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string error;
};

// This process's environment without LSAN_OPTIONS, then
// "LSAN_OPTIONS=" + options at the end unless options is empty.
inline std::vector<std::string> EnvironmentWithLeakOptions(const std::string& options) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "LSAN_OPTIONS=", 13) != 0) environment.push_back(*variable);
    if (!options.empty()) environment.push_back("LSAN_OPTIONS=" + options);
    return environment;
}

inline ProgramResult RunProgram(const std::string& executable, const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment, bool error_on_terminal = false) {
    ProgramResult result;
    int out_pipe[2];
    int error_pipe[2] = {-1, -1};
    if (pipe(out_pipe) != 0) return result;
    if (error_on_terminal) {
        struct winsize size = {24, 80, 0, 0};
        if (openpty(&error_pipe[0], &error_pipe[1], nullptr, nullptr, &size) != 0) return result;
    } else if (pipe(error_pipe) != 0) {
        return result;
    }

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        int null_input = open("/dev/null", O_RDONLY);
        dup2(null_input, 0);
        dup2(out_pipe[1], 1);
        dup2(error_pipe[1], 2);
        close(out_pipe[0]);
        close(error_pipe[0]);
        execve(executable.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(error_pipe[1]);
    if (child < 0) {
        close(out_pipe[0]);
        close(error_pipe[0]);
        return result;
    }

    // Both streams are read as they come, so that neither can fill and block the child.
    struct pollfd descriptors[2] = {{out_pipe[0], POLLIN, 0}, {error_pipe[0], POLLIN, 0}};
    std::string* targets[2] = {&result.out, &result.error};
    int open_count = 2;
    while (open_count > 0) {
        // A child may stay silent for long (GL start-up under the sanitizers on a
        // loaded machine): only a very long silence counts as hung.
        if (poll(descriptors, 2, 300000) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            if (descriptors[i].fd < 0 || descriptors[i].revents == 0) continue;
            char buffer[4096];
            ssize_t n = read(descriptors[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                targets[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {  // a closed terminal reads as EIO
                close(descriptors[i].fd);
                descriptors[i].fd = -1;
                --open_count;
            }
        }
    }
    for (const pollfd& descriptor : descriptors)
        if (descriptor.fd >= 0) close(descriptor.fd);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

}  // namespace Nelo::testing
