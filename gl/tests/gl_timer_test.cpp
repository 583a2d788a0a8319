/*
 * Checks three pieces of the GL layer against a live display: the lookups that turn attribute
 * values into names and cut prefixes off strings, the one-line report of the buffer's framebuffer
 * configuration, and the timer that drains GL before reading the clock. The report tests split the
 * output with Pairs and check pairs by position, so the order of the 35 attributes is part of what
 * they fix. GlJournal, created before the calls, records the GL and GLX calls and can make chosen
 * attribute queries fail. The timer test freezes the clock so that elapsed times are exact.
 */
#include "gl/gl_timer.h"

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory_stream.h"
#include "gl/fb_config_report.h"
#include "gl/tests/support/gl_fixture.h"
#include "gl/tests/support/gl_journal.h"

// After GoogleTest, which has names that Xlib's macros would replace.
#include <GL/gl.h>

namespace Nelo {
namespace {

using testing::GlJournal;

TEST(ConfigReportTest, TableNameAndStringTail) {
    // Two entries share the value 2, and the lookup of 2 must give TWO, so the first matching row
    // wins. Values absent from the table, including 0 and -1, give UNKNOWN, as does any value when
    // the count is 0.
    const NamedValue table[] = {{"ONE", 1}, {"TWO", 2}, {"ALSO_TWO", 2}};
    const struct {
        int value;
        const char* name;
    } names[] = {{1, "ONE"}, {2, "TWO"}, {8, "UNKNOWN"}, {0, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& c : names) EXPECT_EQ(TableName(table, std::size(table), c.value), c.name) << c.value;
    EXPECT_EQ(TableName(table, 0, 1), "UNKNOWN");

    const struct {
        int position;
        const char* tail;
    } tails[] = {{4, "RGBA"}, {0, "GLX_RGBA"}, {-1, "GLX_RGBA"}, {7, "A"}, {8, ""}, {20, ""}};
    for (const auto& c : tails) EXPECT_EQ(StringTail("GLX_RGBA", c.position), c.tail) << c.position;
}

// The NAME=value pairs of a report, each of which must end in exactly one blank.
std::vector<std::string> Pairs(const std::string& report) {
    std::vector<std::string> pairs;
    std::string::size_type start = 0;
    // Each pair runs up to the next blank, so "A=1 B=2 " gives A=1 and B=2. A report without a
    // final blank stops with a failure, and two blanks in a row would give an empty pair.
    while (start < report.size()) {
        const auto blank = report.find(' ', start);
        if (blank == std::string::npos) {
            ADD_FAILURE() << "no blank after " << report.substr(start);
            break;
        }
        pairs.push_back(report.substr(start, blank - start));
        start = blank + 1;
    }
    return pairs;
}

using ConfigReportGlTest = testing::GlFixture;

TEST_F(ConfigReportGlTest, ReportsAll35AttributesOfTheBufferConfiguration) {
    StringOutputStream out;
    buffer_->PrintConfig(out);
    const std::string report = out.String();
    EXPECT_EQ(report.rfind("USE_GL=1 BUFFER_SIZE=", 0), 0u) << report;
    const auto pairs = Pairs(report);
    // ASSERT rather than EXPECT, because the indexed checks below would read past the end of a
    // short report.
    ASSERT_EQ(pairs.size(), 35u) << report;
    EXPECT_EQ(pairs[3], "RGBA=1");  // Mesa's answer
    EXPECT_EQ(pairs[9], "RED_SIZE=8");
    EXPECT_EQ(pairs[12], "ALPHA_SIZE=0");
    EXPECT_EQ(pairs[13].rfind("DEPTH_SIZE=", 0), 0u);
    // substr(11) skips the eleven characters of DEPTH_SIZE= and leaves the number.
    EXPECT_GE(std::stoi(pairs[13].substr(11)), 24);
    EXPECT_EQ(pairs[34].rfind("MAX_PBUFFER_PIXELS=", 0), 0u);
    EXPECT_EQ(report.find('\n'), std::string::npos);
}

TEST_F(ConfigReportGlTest, AFailingAttributeDoesNotStopTheReport) {
    GlJournal journal;
    // The second argument picks how the query fails. The report shows 2 as [BAD_ATTRIBUTE] and 9
    // as [UNKNOWN] in place of the value, and later attributes are still queried and printed.
    journal.FailFBConfigAttribute(100001, 2);
    journal.FailFBConfigAttribute(1, 9);
    StringOutputStream out;
    buffer_->PrintConfig(out);
    const auto pairs = Pairs(out.String());
    ASSERT_EQ(pairs.size(), 35u);
    EXPECT_EQ(pairs[0], "USE_GL=[UNKNOWN]");
    EXPECT_EQ(pairs[8], "SAMPLES_ARB=[BAD_ATTRIBUTE]");
    EXPECT_EQ(pairs[9], "RED_SIZE=8");

    // The attributes in print order.
    const std::vector<double> order = {1,    2,    3,    4,    5,      6,      7,      100000, 100001,
                                       8,    9,    10,   11,   12,     13,     14,     15,     16,
                                       17,   0x23, 0x24, 0x25, 0x26,   0x27,   0x28,   0x8010, 0x8011,
                                       0x8012, 0x8013, 0x800B, 0x22, 0x20, 0x8016, 0x8017, 0x8018};
    std::vector<double> asked;
    // The first recorded argument of each query is the attribute, so this lists the attributes in
    // the order they were asked, one per pair.
    for (const auto& call : journal.CallsTo("glXGetFBConfigAttrib")) asked.push_back(call.arguments[0]);
    EXPECT_EQ(asked, order);
}

using GlTimerTest = testing::GlFixture;

TEST_F(GlTimerTest, DrainsGlBeforeEveryReading) {
    GlJournal journal;
    // With the clock frozen, elapsed time changes only through AdvanceClock, so readings can be
    // compared to within 1e-9.
    FreezeClock();
    GlTimer timer;
    AdvanceClock(1.5);
    EXPECT_NEAR(timer.Elapsed(), 1.5, 1e-9);
    timer.Restart();
    AdvanceClock(0.25);
    EXPECT_NEAR(timer.Elapsed(), 0.25, 1e-9);
    UnfreezeClock();

    // One pixel read at (0, 0) before each of the four clock readings.
    const auto reads = journal.CallsTo("glReadPixels");
    ASSERT_EQ(reads.size(), 4u);
    for (const auto& read : reads)
        EXPECT_EQ(read.arguments, (std::vector<double>{0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE}));
}

}  // namespace
}  // namespace Nelo
