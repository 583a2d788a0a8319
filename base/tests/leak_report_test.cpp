// A leak of a library that the program unloads before it exits is still
// reported with the library's name, so that a suppression naming the library
// silences it, and a leak of our own beside it stays an error. The tests of
// the sanitizer build run with every library kept loaded (nelo_tests);
// without that, such a leak is reported as "<unknown module>" and no
// suppression can match it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/program_runner.h"

namespace Nelo {
namespace leak_report_test {

// This process's environment, with LeakSanitizer given only the suppressions
// named (none when empty).
std::vector<std::string> ProbeEnvironment(const std::string& suppressions) {
    return testing::EnvironmentWithLeakOptions(suppressions.empty() ? "" : "suppressions=" + suppressions);
}

struct LeakCase {
    const char* what;
    bool suppressed;                 // with the suppression of the library's leak
    bool own_leak;                   // the probe also loses a block of its own
    bool clean;                      // exit status 0 and no leak report
    std::vector<const char*> holds;  // texts the report holds
};

TEST(LeakReportTest, LeaksOfUnloadedLibrariesAreNamedAndSuppressed) {
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "LeakSanitizer runs only in the sanitizer build";
#endif
    const std::string suppressions = NELO_TEST_DATA "/leaky_module.supp";
    const LeakCase cases[] = {
        {"the library's leak", false, false, false, {"detected memory leaks", "libnelo_leaky_module.so"}},
        {"the library's leak, suppressed", true, false, true, {}},
        {"our own leak beside it, suppressed", true, true, false,
         {"detected memory leaks", "unloaded_leak_probe.cpp"}},
    };
    for (const LeakCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {NELO_UNLOADED_LEAK_PROBE, NELO_LEAKY_MODULE};
        if (c.own_leak) arguments.push_back("own");
        const auto run = testing::RunProgram(NELO_UNLOADED_LEAK_PROBE, arguments,
                                             ProbeEnvironment(c.suppressed ? suppressions : ""));
        ASSERT_NE(run.status, 2) << run.error;
        EXPECT_EQ(run.error.find("<unknown module>"), std::string::npos)
            << "the library was unloaded before LeakSanitizer reported; CTest runs the tests with "
               "nelo_keep_libraries preloaded\n"
            << run.error;
        if (c.clean) {
            EXPECT_EQ(run.status, 0) << run.error;
            EXPECT_EQ(run.error.find("LeakSanitizer"), std::string::npos) << run.error;
        } else {
            EXPECT_NE(run.status, 0) << run.error;
        }
        for (const char* text : c.holds) EXPECT_NE(run.error.find(text), std::string::npos) << text << "\n" << run.error;
    }
}

}  // namespace leak_report_test
}  // namespace Nelo
