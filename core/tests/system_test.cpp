/*
 * Checks the process and system queries of core/system.h against the POSIX calls they mirror, and
 * the test clock of core/clock.h. The environment cases use ScopedEnvironment, so each variable is
 * back as it was when its block ends. The freeze count that FreezeClock and UnfreezeClock move is
 * process state shared by every test. So each clock test pairs every freeze with an unfreeze.
 * Timing checks give slack only upward, since a wait may run long but must not run short.
 */
#include "core/system.h"

#include <gtest/gtest.h>

#include "core/tests/scratch_directory.h"
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>

#include "core/clock.h"
#include "core/errors.h"

namespace Nelo {
namespace {

using testing::ScopedEnvironment;

using testing::MessageOf;


TEST(SystemTest, EnvironmentValues) {
    {
        // An empty value still counts as set. GetEnvironment gives "" here, not the fallback,
        // which is used only for an unset variable.
        ScopedEnvironment empty("NELO_TEST_VARIABLE", "");
        EXPECT_TRUE(IsEnvironmentSet("NELO_TEST_VARIABLE"));
        EXPECT_EQ(GetEnvironment("NELO_TEST_VARIABLE", "fallback"), "");
    }
    EXPECT_FALSE(IsEnvironmentSet("NELO_TEST_VARIABLE"));
    EXPECT_EQ(GetEnvironment("NELO_TEST_VARIABLE", "fallback"), "fallback");
    {
        // Passing nullptr unsets the variable for the block. With both unset, the expected home
        // directory is "/" and the expected temp directory is "/tmp".
        ScopedEnvironment home("HOME", nullptr);
        ScopedEnvironment temp("TMPDIR", nullptr);
        EXPECT_EQ(HomeDirectory(), "/");
        EXPECT_EQ(TempDirectory(), "/tmp");
    }
    {
        ScopedEnvironment home("HOME", "/home/someone");
        ScopedEnvironment temp("TMPDIR", "/scratch");
        EXPECT_EQ(HomeDirectory(), "/home/someone");
        EXPECT_EQ(TempDirectory(), "/scratch");
    }
}

TEST(SystemTest, UsersAndIds) {
    // The password entry and the id calls are the reference. Each getter must match its getpwuid
    // field or its get*id call.
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(CurrentUserLoginName(), me->pw_name);
    EXPECT_EQ(CurrentUserFullName(), me->pw_gecos);
    EXPECT_EQ(UserId(), static_cast<int>(getuid()));
    EXPECT_EQ(EffectiveUserId(), static_cast<int>(geteuid()));
    EXPECT_EQ(GroupId(), static_cast<int>(getgid()));
    EXPECT_EQ(EffectiveGroupId(), static_cast<int>(getegid()));
    EXPECT_EQ(ProcessId(), static_cast<int>(getpid()));

    // Steps up from 54321 until getpwuid finds no entry, so the uid is unassigned on this machine
    // whatever users it has.
    int unassigned = 54321;
    while (getpwuid(static_cast<uid_t>(unassigned))) ++unassigned;
    // With RETURN_NULL an unknown uid gives empty names. Without it, as below, the lookup raises
    // with the uid in the message.
    EXPECT_EQ(UserLoginName(unassigned, RETURN_NULL), "");
    EXPECT_EQ(UserFullName(unassigned, RETURN_NULL), "");
    try {
        UserLoginName(unassigned);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), Format("No such uid: %d", unassigned));
    }
}

TEST(SystemTest, HostDirectoryAndTexts) {
    char host[256] = {};
    // The zeroed buffer and the size minus one keep the name terminated even if gethostname
    // truncates it.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(HostName(), host);
    char directory[4096];
    ASSERT_NE(getcwd(directory, sizeof directory), nullptr);
    EXPECT_EQ(CurrentDirectory(), directory);
    EXPECT_EQ(ErrorText(ENOENT), std::strerror(ENOENT));
    EXPECT_EQ(SignalText(SIGINT), strsignal(SIGINT));
}

TEST(SystemTest, UniqueNamesCountUp) {
    // A name is the host name, "_", the process id, "_", then a counter. The second call's counter
    // must be the first one plus one.
    String prefix = HostName() + Format("_%d_", ProcessId());
    String first = UniqueName();
    String second = UniqueName();
    // rfind from position 0 can only match at the start, so this is a starts-with check.
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
    ASSERT_EQ(second.rfind(prefix, 0), 0u) << second;
    long long a = std::atoll(first.c_str() + prefix.size());
    long long b = std::atoll(second.c_str() + prefix.size());
    EXPECT_EQ(b, a + 1);
}

TEST(SystemTest, MemoryInUseSeesLargeBlocks) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer replaces the C heap and its statistics";
#else
    std::uint64_t before = MemoryInUse();
    auto* block = static_cast<char*>(std::malloc(64 << 20));  // beyond the mmap threshold
    ASSERT_NE(block, nullptr);
    block[12345] = 1;
    // The second reading must exceed the first by at least the whole block, 64 << 20 = 67108864
    // bytes.
    EXPECT_GE(MemoryInUse(), before + (64 << 20));
    std::free(block);
#endif
}

TEST(SystemTest, RunCommandReportsStatus) {
    // A zero exit status passes quietly, and "exit 3" raises with the command text. A command the
    // shell cannot find fails the same way; its error output goes to /dev/null.
    EXPECT_NO_THROW(RunCommand("exit 0"));
    try {
        RunCommand("exit 3");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Command failed: exit 3");
    }
    EXPECT_THROW(RunCommand("no_such_command_for_nelo_tests 2>/dev/null"), Exception);
}

TEST(SystemTest, SleepAndBusyWait) {
    Time start;
    // Sleep returns 0 after a positive wait. The bound 0.019 rather than 0.02 allows a millisecond
    // of rounding in the measurement.
    EXPECT_EQ(Sleep(0.02), 0);
    EXPECT_GE(start.Elapsed(), 0.019);
    // A negative sleep is refused with -1. BusyWait takes 0 and negative times without raising, as
    // the last two calls show.
    EXPECT_EQ(Sleep(-1.5), -1);
    start.SetNow();
    BusyWait(0.01);
    EXPECT_GE(start.Elapsed(), 0.01);
    BusyWait(0);
    BusyWait(-1);
}

// While frozen, Now stands still and only AdvanceClock moves it. A nested freeze keeps the value
// and needs its own unfreeze. Only the outermost unfreeze lets time run again, from the frozen
// value onward rather than from real time.
TEST(ClockTest, FreezeAdvanceAndRunOn) {
    Time before;
    FreezeClock();
    double frozen = Time::Now();
    Sleep(0.02);
    EXPECT_EQ(Time::Now(), frozen);
    AdvanceClock(0.04);
    EXPECT_DOUBLE_EQ(Time::Now(), frozen + 0.04);

    FreezeClock();  // nested: keeps the outer value
    EXPECT_DOUBLE_EQ(Time::Now(), frozen + 0.04);
    UnfreezeClock();
    Sleep(0.01);
    EXPECT_DOUBLE_EQ(Time::Now(), frozen + 0.04);

    UnfreezeClock();
    double after = Time::Now();
    EXPECT_GE(after, frozen + 0.04 - 1e-5);
    EXPECT_LT(after, frozen + 0.04 + 0.5);
    // Only the advanced time and the time run since the unfreeze show as elapsed.
    double elapsed = before.Elapsed();
    EXPECT_GE(elapsed, 0.04 - 1e-5);
    // The 0.03 s slept while frozen is not counted. Elapsed stays near 0.04 plus the short run
    // before the freeze, frozen - before.Seconds(), with 0.5 s of slack.
    EXPECT_LT(elapsed, 0.04 + (frozen - before.Seconds()) + 0.5);
    EXPECT_GE(Time::Now(), after);  // running again
}

TEST(ClockTest, AdvanceWhileRunningChangesNothing) {
    double now = Time::Now();
    // Advancing a running clock has no effect. A 1000 s jump would break the 1 s bound, and the
    // freeze that follows must not pick it up either.
    AdvanceClock(1000);
    EXPECT_LT(Time::Now() - now, 1.0);
    FreezeClock();
    EXPECT_LT(Time::Now() - now, 1.0);
    UnfreezeClock();
}

TEST(ClockTest, UnfreezeWithoutFreezeFails) {
    // The failed assert leaves the clock running and the count at zero, so the freeze and unfreeze
    // after it still pair normally.
    EXPECT_EQ(MessageOf([] { UnfreezeClock(); }), "Assert failed: freeze_count>0");
    double now = Time::Now();
    EXPECT_LT(Time::Now() - now, 1.0);  // still running
    FreezeClock();
    double frozen = Time::Now();
    Sleep(0.005);
    EXPECT_EQ(Time::Now(), frozen);
    UnfreezeClock();
}

}  // namespace
}  // namespace Nelo
