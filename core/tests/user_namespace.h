#pragma once
// Children in a user namespace of their own, as in a rootless container:
// files of the users and groups that the namespace does not map show them
// as unmapped, and the kernel refuses such an identifier written back.

#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "core/tests/child_without_create.h"
#include "core/tests/outside_tools.h"

namespace Nelo::testing {

// Who a child is in its user namespace.
enum class NamespaceUser {
    // Its superuser, standing for this process's user and group: the only
    // ones mapped.
    ROOT,
    // A user mapped to its own identifier, as container tools that keep the
    // user's do: nobody (65534) when this process is the superuser, else
    // this process's user.
    OWN_ID,
};

// What a child reports where the system makes no user namespace.
inline const std::string NO_USER_NAMESPACE = "no user namespace";

// Runs the action in a child in a user namespace of its own, as who. Gives
// what the action returned, or NO_USER_NAMESPACE.
inline std::string InUserNamespace(const std::function<std::string()>& action,
                                   NamespaceUser who = NamespaceUser::ROOT) {
    const ChildUser nobody;
    return InChild(
        [&] {
            // A changed user makes the process undumpable, which gives its
            // files in /proc to the superuser: the maps below need them.
            if (who == NamespaceUser::OWN_ID && prctl(PR_SET_DUMPABLE, 1) != 0) return NO_USER_NAMESPACE;
            const std::string user = std::to_string(geteuid()), group = std::to_string(getegid());
            const std::string inside_user = who == NamespaceUser::ROOT ? "0" : user;
            const std::string inside_group = who == NamespaceUser::ROOT ? "0" : group;
            const auto put = [](const char* file, const std::string& text) {
                std::ofstream out(file);
                out << text;
                out.close();
                return static_cast<bool>(out);
            };
            if (unshare(CLONE_NEWUSER) != 0 || !put("/proc/self/setgroups", "deny") ||
                !put("/proc/self/uid_map", inside_user + " " + user + " 1\n") ||
                !put("/proc/self/gid_map", inside_group + " " + group + " 1\n"))
                return NO_USER_NAMESPACE;
            return action();
        },
        who == NamespaceUser::OWN_ID && geteuid() == 0 ? &nobody : nullptr);
}

// Whether a row that needs a user namespace could be run: it fails on a CI
// machine that makes none, and is passed over elsewhere.
inline bool RanInUserNamespace(const std::string& result) {
    if (result != NO_USER_NAMESPACE) return true;
    if (MissingToolsFail()) ADD_FAILURE() << "this system makes no user namespace";
    std::cout << "(this system makes no user namespace: the row was not run)\n";
    return false;
}

// Who saves, as a wrapper that runs the save (which gives its message) and
// gives what it gave: in this process, or in a child.
using Saver = std::function<std::string(const std::function<std::string()>& save)>;

inline Saver ThisProcess() {
    return [](const std::function<std::string()>& save) { return save(); };
}

inline Saver InUserNamespaceAs(NamespaceUser who) {
    return [who](const std::function<std::string()>& save) { return InUserNamespace(save, who); };
}

}  // namespace Nelo::testing
