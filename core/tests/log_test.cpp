/*
 * Tests Log: decoration of each line with the log name, pushed modules and indentation; ending
 * partial lines when settings change or the log is destroyed; progress lines with carriage
 * returns; collapsing of blank lines; splitting of long lines; assertions on unbalanced pops; and
 * the timer, date and memory modules. Capture redirects std::cout or std::cerr so that output from
 * the global logs can be checked.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <ctime>
#include <iostream>
#include <sstream>

#include "core/errors.h"
#include "core/tests/stream_test_support.h"

namespace Nelo {
namespace {

using Testing::MessageOf;

// Logging from a static constructor of another file must find the global
// logs ready.
struct StaticUser {
    // Runs during static initialization, so the global debug log must already exist at that point,
    // and it must be disabled.
    StaticUser() {
        GlobalDebugLog() << "from a static constructor\n";
        debug_was_enabled = GlobalDebugLog().IsEnabled();
    }
    // Starts true, so the test passes only if the constructor recorded a disabled log.
    bool debug_was_enabled = true;
};
StaticUser static_user;

TEST(LogTest, StaticConstructorsSeeTheGlobalLogs) { EXPECT_FALSE(static_user.debug_was_enabled); }

// Sends a standard stream into a string while it lives.
class Capture {
public:
    // buffer_ is declared before old_, so it exists when the initializer swaps its buffer in; the
    // destructor puts the old buffer back.
    explicit Capture(std::ostream& stream) : stream_(stream), old_(stream.rdbuf(buffer_.rdbuf())) {}
    ~Capture() { stream_.rdbuf(old_); }
    std::string Text() const { return buffer_.str(); }

private:
    std::ostream& stream_;
    std::ostringstream buffer_;
    std::streambuf* old_;
};

TEST(LogTest, LinesAreDecoratedWithNameModulesAndIndentation) {
    std::ostringstream out;
    Log log(&out, "x");
    log << "hello\n";
    log.PushIndent(8);
    log << "a" << '\n';
    log.PushModule(new Log::TextModule("m1"));
    log.PushModule(new Log::TextModule("m2"));
    log << "b\n";
    log.PopModule();
    log.PopIndent();
    log << "c\n";
    log.PopModule();
    log << 42 << '\n';
    // Modules print after the log name in push order, and the indent comes after them; popping the
    // indent while m1 stays pushed gives "x: m1: c".
    EXPECT_EQ(out.str(), "x: hello\nx:         a\nx: m1: m2:         b\nx: m1: c\nx: 42\n");
}

TEST(LogTest, SettingsChangesHandOnAPartialLineFirst) {
    std::ostringstream out;
    {
        Log log(&out);
        log << "first";
        log.PushIndent(4);
        log << "second\n";
        log << "third";
        // Disabling first ends "third" with a newline and then drops output until Enable; the
        // destructor ends "tail" in the same way.
        log.Disable();
        log << "hidden\n";
        log << "hidden too";
        log.Enable();
        log << "shown\n";
        log << "tail";
    }
    EXPECT_EQ(out.str(), "first\n    second\n    third\n    shown\n    tail\n");
}

TEST(LogTest, ProgressLinesStayVisibleAboveTheNextLine) {
    std::ostringstream out;
    Log log(&out);
    log << "10%\r" << "20%\r" << "done\n";
    // A line left open by "\r" is ended with "\n" before the next line starts.
    EXPECT_EQ(out.str(), "10%\r20%\r\ndone\n");
}

TEST(LogTest, GlobalOutputLogProgress) {
    std::string text;
    {
        Capture capture(std::cout);
        GlobalOutputLog() << "10%\r20%\rdone\n";
        GlobalOutputLog().flush();
        text = capture.Text();
    }
    EXPECT_EQ(text, "10%\r20%\r\ndone\n");
}

TEST(LogTest, DebugLogLeavesProgressToTheErrorLog) {
    EXPECT_FALSE(GlobalDebugLog().IsEnabled());
    EXPECT_EQ(GlobalDebugLog().LogName(), "debug");
    std::string text;
    {
        Capture capture(std::cerr);
        GlobalDebugLog() << "not shown\n";
        GlobalDebugLog().Enable();
        GlobalDebugLog() << "10%\r20%\rdone\n";
        GlobalDebugLog().Disable();
        text = capture.Text();
    }
    // Output before Enable is dropped, and each progress segment gets its own "debug: " prefix.
    EXPECT_EQ(text, "debug: 10%\rdebug: 20%\r\ndebug: done\n");
}

TEST(LogTest, BlankLinesDoNotDouble) {
    std::ostringstream out;
    Log log(&out, "n");
    log.BlankLine();
    EXPECT_EQ(out.str(), "");
    log << "text\n";
    log.BlankLine();
    log.BlankLine();
    log << "  \t\n";
    log.BlankLine();
    // Nothing is written at the start; repeated BlankLine calls give one empty decorated line, and
    // a whitespace-only line counts as blank.
    EXPECT_EQ(out.str(), "n: text\nn: \nn:   \t\n");
}

TEST(LogTest, LongLinesAreDecoratedPieceByPiece) {
    std::ostringstream out;
    Log log(&out, "L");
    log << std::string(3000, 'z') << '\n';
    // The 3000 characters come out as pieces of 2047 and 953, each with its own prefix.
    EXPECT_EQ(out.str(), "L: " + std::string(2047, 'z') + "\nL: " + std::string(953, 'z') + "\n");
}

TEST(LogTest, PoppingWhatWasNeverPushedRaises) {
    std::ostringstream out;
    Log log(&out);
    EXPECT_EQ(MessageOf([&] { log.PopIndent(); }), "Assert failed: indent_stack.size()!=0");
    EXPECT_EQ(MessageOf([&] { log.PopModule(); }), "Assert failed: module.Number()!=0");
}

TEST(LogTest, TimerModuleStepsFromLineToLine) {
    // With the clock frozen, the Text values are exact; each call reports the total time and the
    // step since the previous call.
    FreezeClock();
    Log::TimerModule plain("t ", false, true);
    Log::TimerModule compact("", true, false);
    AdvanceClock(1.0);
    EXPECT_EQ(plain.Text(), "t 1000.0 ms (+1000.0 ms)");
    EXPECT_EQ(compact.Text(), "   1.0s");
    AdvanceClock(0.5);
    // At 1.5 s in total the plain module switches from milliseconds to seconds, with a step of
    // 500.0 ms; the compact module reads 1m01s at 61.5 s.
    EXPECT_EQ(plain.Text(), "t 1.500 s (+500.0 ms)");
    AdvanceClock(60.0);
    EXPECT_EQ(compact.Text(), "  1m01s");
    UnfreezeClock();
}

TEST(LogTest, DateAndMemoryModules) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Log::DateModule year("when", "%Y");
    String text = year.Text();
    // Tolerate a test run across midnight on New Year's Eve.
    EXPECT_TRUE(text == String(local.tm_year + 1900) || text == String(local.tm_year + 1901)) << text;
    Log::DateModule too_long("", std::string(120, 'y'));
    // A format whose result is too long yields empty text.
    EXPECT_EQ(too_long.Text(), "");

    Log::MemoryModule memory("mem ", true);
    String used = memory.Text();
    EXPECT_EQ(used.rfind("mem ", 0), 0u);
    EXPECT_GE(used.size(), 4u + 6u);

    std::ostringstream out;
    Log log(&out, "x");
    log.PushModule(new Log::DateModule("", "[fixed]"));
    log << "line\n";
    EXPECT_EQ(out.str(), "x: [fixed]: line\n");
}

}  // namespace
}  // namespace Nelo
