#pragma once
// A record-mode fixture with one context and an error callback that raises,
// as the system's Cg layer installs it.

#include <Cg/cg.h>
#include <Cg/cgGL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "platform/cg/cg_testing.h"

namespace Nelo::CgStandIn::testing {

using Nelo::testing::MessageOf;

inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(NELO_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string FixturePath(const std::string& name) { return std::string(NELO_TEST_DATA) + "/" + name; }

// The line number of the n-th line (from 1) that contains text, or 0.
inline int LineOf(const std::string& program, const std::string& text, int n = 1) {
    std::istringstream lines(program);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
        if (line.find(text) != std::string::npos && --n == 0) return number;
    return 0;
}

inline void RaisingCallback() {
    CGerror error = cgGetError();
    // Takes the pending error and raises it with the runtime's message, so a failing Cg call fails
    // the test at that call.
    if (error != CG_NO_ERROR) Error("Cg error: %s", cgGetErrorString(error));
}

// A listing line as the system's Cg layer reads it: file, line, kind, text.
struct ListingLine {
    bool matched = false;
    std::string file;
    int line = 0;
    std::string kind;
    std::string text;
};

// Matches ^([^ ]*)\(([0-9]+)\) : (warning|error) .....: (.*)$, the file part
// as long as it can be, as the system's pattern does.
inline ListingLine ReadListingLine(const std::string& line) {
    if (line.empty()) return {};
    std::size_t blank = std::min(line.find(' '), line.size() - 1);
    for (std::size_t open = blank + 1; open-- > 0;) {
        if (line[open] != '(') continue;
        std::size_t digits = open + 1;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
        if (digits == open + 1 || line.compare(digits, 4, ") : ") != 0) continue;
        std::size_t kind_at = digits + 4;
        std::string kind = line.compare(kind_at, 7, "warning") == 0 ? "warning"
                           : line.compare(kind_at, 5, "error") == 0 ? "error"
                                                                    : "";
        std::size_t code_at = kind_at + kind.size();
        // After the kind comes a blank, a five-character code, then ": "; the text starts eight
        // characters past the kind.
        if (kind.empty() || code_at + 8 > line.size() || line[code_at] != ' ' ||
            line.compare(code_at + 6, 2, ": ") != 0)
            continue;
        return {true, line.substr(0, open), std::stoi(line.substr(open + 1, digits - open - 1)), kind,
                line.substr(code_at + 8)};
    }
    return {};
}

class RecordModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMode(Mode::RECORD);
        cgSetErrorCallback(RaisingCallback);
        context_ = cgCreateContext();
        // Reset after creating the context, so the journal starts without the creation call.
        ResetJournal();
    }
    void TearDown() override {
        // The callback is cleared first, so errors raised while tearing down do not throw.
        // cgGetError then takes any leftover error so the next test starts clean.
        cgSetErrorCallback(nullptr);
        if (context_) cgDestroyContext(context_);
        cgGetError();
        SetMode(Mode::GLSL);
        ResetJournal();
    }

    CGprogram Compile(const std::string& source, CGprofile profile = CG_PROFILE_VP30) {
        return cgCreateProgram(context_, CG_SOURCE, source.c_str(), profile, nullptr, nullptr);
    }
    std::string Listing() const {
        const char* listing = cgGetLastListing(context_);
        // "(null)" lets tests compare a missing listing as text.
        return listing ? listing : "(null)";
    }

    CGcontext context_ = nullptr;
};

}  // namespace Nelo::CgStandIn::testing
