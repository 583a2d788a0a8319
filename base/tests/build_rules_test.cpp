// The project's CMake functions under a generator other than the one the tree
// is built with: a small project of one scanner, configured and built with
// Unix Makefiles in a scratch folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {
namespace build_rules_test {

using testing::ScratchDirectory;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(BuildRulesTest, ScannersBuildWithUnixMakefiles) {
    const char* source_root = std::getenv("NELO_SOURCE_DIR");
    if (!source_root || !*source_root) GTEST_SKIP() << "NELO_SOURCE_DIR is not set";
    ScratchDirectory scratch;
    ASSERT_TRUE(scratch.Valid());
    std::filesystem::create_directories(scratch / "project");
    scratch.Write("project/CMakeLists.txt",
                  "cmake_minimum_required(VERSION 3.25)\n"
                  "project(scanners LANGUAGES CXX)\n"
                  "include(" + std::string(source_root) + "/cmake/nelo.cmake)\n"
                  "add_library(scanners STATIC)\n"
                  "nelo_flex_sources(scanners ${CMAKE_CURRENT_SOURCE_DIR}/words.l)\n");
    scratch.Write("project/words.l",
                  "%option c++ noyywrap nodefault\n"
                  "%%\n"
                  ".|\\n { }\n"
                  "%%\n");
    const std::string log = scratch / "log.txt";
    const std::string command = "cmake -S '" + scratch / "project" + "' -B '" + scratch / "build" +
                                "' -G 'Unix Makefiles' > '" + log + "' 2>&1 && cmake --build '" + scratch / "build" +
                                "' >> '" + log + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(log);
    EXPECT_TRUE(std::filesystem::exists(scratch / "build/scanners_scanners/words_lexer.cpp")) << ReadFile(log);
}

}  // namespace build_rules_test
}  // namespace
}  // namespace Nelo
