#pragma once
// Failure reporting: warnings print and continue, errors throw Nelo::Exception
// (or abort with "Fatal error: " when NELO_CRASH is set, for debugging).

#include <exception>
#include <vector>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

// An ordered, never empty list of messages: the failure first, then context.
class Exception : public std::exception {
public:
    explicit Exception(const String& message);
    ~Exception() override;
    const char* what() const noexcept override;

    String Message() const { return messages_.front(); }
    const std::vector<String>& Messages() const { return messages_; }
    void AddMessage(const String& message) { messages_.push_back(message); }

private:
    std::vector<String> messages_;
};

// A failure at a place in an input: file or stream name, line (from 1) and
// column (from 0). The thrower composes the message.
class SyntaxException : public Exception {
public:
    SyntaxException(const String& message, int line, int column, const String& file);
    const String& File() const { return file_; }
    int Line() const { return line_; }
    int Column() const { return column_; }

private:
    String file_;
    int line_;
    int column_;
};

// Messages are formatted into a 1024-byte buffer; longer ones are cut.
inline constexpr int MESSAGE_BUFFER_SIZE = 1024;

// Whether NELO_CRASH is set: errors then abort where they are raised.
bool CrashRequested();

void Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends ": " and the system's text for errno.
[[noreturn]] void SystemError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void Unimplemented(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The body of an operation a subclass was meant to provide: "Unimplemented".
[[noreturn]] void Unimplemented();

// The text is the message exactly as it stands, never a format.
inline void Assert(bool condition, const char* text) {
    if (!condition) Error("%s", text);
}
inline void SystemAssert(bool condition, const char* text) {
    if (!condition) SystemError("%s", text);
}

// Prints "Fatal exception: " and every message of the exception on its own
// line to standard error, as the top level of a program reports a failure.
void ReportFatalException(const Exception& exception);

}  // namespace Nelo
