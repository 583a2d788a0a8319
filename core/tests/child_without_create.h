#pragma once
// A child process that cannot create files in a folder without write
// permission, for tests of saves into such a folder.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace Nelo::testing {

// Runs the action in a child that cannot create files in a folder without
// write permission: as the superuser, the child becomes "nobody" (the
// superuser may create anywhere); otherwise the folder's permission is
// enough. Gives what the action returned.
inline std::string InChildWithoutCreate(const std::function<std::string()>& action) {
    int pipes[2];
    if (pipe(pipes) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipes[0]);
        std::string result;
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            result = "could not become nobody";
        else
            result = action();
        const ssize_t written = write(pipes[1], result.data(), result.size());
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    close(pipes[1]);
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = read(pipes[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
    close(pipes[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}

}  // namespace Nelo::testing
