#pragma once
// Child processes of another user, for tests of saves by a user who cannot
// create files in a closed folder, or who shares a folder with others.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/tests/outside_tools.h"

namespace Nelo::testing {

// The user a child becomes: "nobody" by default, with supplementary groups.
struct ChildUser {
    uid_t user = 65534;
    gid_t group = 65534;
    std::vector<gid_t> groups;
};

// What a child reports when it could not become the user.
inline const std::string COULD_NOT_BECOME_USER = "could not become the user";

// Runs the action in a child, which as the superuser becomes the user first
// when one is given; otherwise it runs as this process's user. Gives what
// the action returned, or COULD_NOT_BECOME_USER.
inline std::string InChild(const std::function<std::string()>& action, const ChildUser* user = nullptr) {
    int pipes[2];
    if (pipe(pipes) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipes[0]);
        std::string result;
        if (user && geteuid() == 0 &&
            (setgroups(user->groups.size(), user->groups.data()) != 0 || setgid(user->group) != 0 ||
             setuid(user->user) != 0))
            result = COULD_NOT_BECOME_USER;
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

// Runs the action in a child that cannot create files in a folder without
// write permission: as the superuser, the child becomes "nobody" (the
// superuser may create anywhere); otherwise the folder's permission is
// enough. Gives what the action returned.
inline std::string InChildWithoutCreate(const std::function<std::string()>& action) {
    const ChildUser nobody;
    return InChild(action, &nobody);
}

inline std::string InChildAs(const ChildUser& user, const std::function<std::string()>& action) {
    return InChild(action, &user);
}

}  // namespace Nelo::testing

// Saves by other users need the superuser to become them: a test skips
// without, and fails so on a CI machine, which runs the tests as root.
#define NELO_REQUIRE_SUPERUSER()                                                   \
    if (geteuid() == 0) {                                                          \
    } else if (::Nelo::testing::MissingToolsFail())                                \
        FAIL() << "saves by other users need the tests to run as the superuser";   \
    else                                                                           \
        GTEST_SKIP() << "saves by other users need the tests to run as the superuser"
