// The suppressions file of the test display silences the leaks of Mesa and
// D-Bus at exit, and no leak of our own: a program that draws through the GL
// layer exits cleanly, and the same program losing one block of its own fails.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/program_runner.h"

namespace Nelo {
namespace {

// This process's environment, with LeakSanitizer reading the suppressions
// file and leaving dynamic TLS alone, as the test command runs it.
std::vector<std::string> ProbeEnvironment() {
    return testing::EnvironmentWithLeakOptions("suppressions=" NELO_LEAK_SUPPRESSIONS ":intercept_tls_get_addr=0");
}

TEST(LeakSuppressionsTest, SilenceTheGlLibrariesButNotOurLeaks) {
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "LeakSanitizer runs only in the sanitizer build";
#endif
    const auto clean = testing::RunProgram(NELO_LEAK_PROBE, {NELO_LEAK_PROBE}, ProbeEnvironment());
    EXPECT_EQ(clean.status, 0) << clean.error;
    EXPECT_EQ(clean.out, "64 128 191 255\n");
    EXPECT_EQ(clean.error.find("LeakSanitizer"), std::string::npos) << clean.error;

    const auto leaking = testing::RunProgram(NELO_LEAK_PROBE, {NELO_LEAK_PROBE, "leak"}, ProbeEnvironment());
    EXPECT_NE(leaking.status, 0);
    EXPECT_NE(leaking.error.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << leaking.error;
    EXPECT_NE(leaking.error.find("leak_probe.cpp"), std::string::npos) << leaking.error;
}

}  // namespace
}  // namespace Nelo
