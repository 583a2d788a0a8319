/*
 * Reads the process's environment, identity and system facts, and wraps a few POSIX calls for
 * messages, shell commands, sleeping and heap usage. User lookups go through one password-entry
 * helper, which raises or stays silent according to the OnMissing policy. UniqueName joins host
 * name, process id and a counter held in a function-local static.
 */
#include "core/system.h"

#include <malloc.h>
#include <pwd.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/errors.h"

namespace Nelo {

bool IsEnvironmentSet(const String& name) { return std::getenv(name.c_str()) != nullptr; }

String GetEnvironment(const String& name, const String& fallback) {
    const char* value = std::getenv(name.c_str());
    return value ? String(value) : fallback;
}

String HomeDirectory() { return GetEnvironment("HOME", "/"); }

String TempDirectory() { return GetEnvironment("TMPDIR", "/tmp"); }

namespace {

// The password entry of a user, or null after the failure the policy asks for.
const passwd* PasswordEntry(int user_id, const OnMissing& on_missing) {
    // getpwuid returns storage it may reuse on the next call, so the callers copy the field into a
    // String before returning.
    const passwd* entry = getpwuid(static_cast<uid_t>(user_id));
    if (!entry && on_missing == RAISE_ERROR) Error("No such uid: %d", user_id);
    return entry;
}

}  // namespace

String UserLoginName(int user_id, const OnMissing& on_missing) {
    const passwd* entry = PasswordEntry(user_id, on_missing);
    return entry ? String(entry->pw_name) : String();
}

String UserFullName(int user_id, const OnMissing& on_missing) {
    const passwd* entry = PasswordEntry(user_id, on_missing);
    return entry ? String(entry->pw_gecos) : String();
}

String CurrentUserLoginName(const OnMissing& on_missing) { return UserLoginName(UserId(), on_missing); }

String CurrentUserFullName(const OnMissing& on_missing) { return UserFullName(UserId(), on_missing); }

String HostName() {
    char buffer[256] = {};
    // The buffer is zeroed and one byte is held back, so the text stays terminated even when the
    // name is cut.
    gethostname(buffer, sizeof buffer - 1);
    return String(buffer);
}

int ProcessId() { return static_cast<int>(getpid()); }
int UserId() { return static_cast<int>(getuid()); }
int EffectiveUserId() { return static_cast<int>(geteuid()); }
int GroupId() { return static_cast<int>(getgid()); }
int EffectiveGroupId() { return static_cast<int>(getegid()); }

String CurrentDirectory() {
    char buffer[4096];
    const char* r = getcwd(buffer, sizeof buffer);
    Assert(r != nullptr, "Assert failed: r!=NULL");
    return String(r);
}

std::uint64_t MemoryInUse() {
    struct mallinfo2 info = mallinfo2();
    // hblkhd counts bytes in memory-mapped blocks and uordblks the bytes allocated from the
    // arenas; their sum is the live heap.
    return static_cast<std::uint64_t>(info.hblkhd) + static_cast<std::uint64_t>(info.uordblks);
}

String ErrorText(int error_number) {
    char buffer[256];
    return String(strerror_r(error_number, buffer, sizeof buffer));
}

String SignalText(int signal_number) { return String(strsignal(signal_number)); }

String UniqueName() {
    static unsigned long long counter = 0;  // main thread only
    return HostName() + Format("_%d_%lld", ProcessId(), static_cast<long long>(counter++));
}

void RunCommand(const String& command) {
    // std::system also gives non-zero when no shell could be started, which raises the same error.
    if (std::system(command.c_str()) != 0) Error("Command failed: %s", command.c_str());
}

int Sleep(double seconds) {
    if (!(seconds >= 0)) {  // negative or NaN: what nanosleep says to a negative time
        errno = EINVAL;
        return -1;
    }
    // Capping at 1e15 seconds keeps the conversion to time_t in range for huge or infinite inputs;
    // 2.5 gives 2 seconds and 500000000 nanoseconds.
    double whole = std::floor(std::fmin(seconds, 1e15));
    timespec wanted;
    wanted.tv_sec = static_cast<time_t>(whole);
    wanted.tv_nsec = static_cast<long>((std::fmin(seconds, 1e15) - whole) * 1e9);
    // Rounding of the fraction could reach one billion nanoseconds, which nanosleep rejects.
    if (wanted.tv_nsec > 999999999) wanted.tv_nsec = 999999999;
    return nanosleep(&wanted, nullptr);
}

void BusyWait(double seconds) {
    Time start;
    while (start.Elapsed() < seconds) {
    }
}

}  // namespace Nelo
