/*
 * Every message is first formatted into a fixed buffer. Warning only prints it. Error and
 * Unimplemented pass it to Raise, which aborts when NELO_CRASH is set and otherwise throws an
 * Exception holding that one message. SystemError takes errno before it formats anything and then
 * aborts or throws by itself, with the system's text added. ReportFatalException writes out every
 * message of an exception.
 */
#include "core/errors.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Nelo {

// The list starts with this message, so front() in what() and Message() always has an element.
Exception::Exception(const String& message) : messages_{message} {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return messages_.front().c_str(); }

SyntaxException::SyntaxException(const String& message, int line, int column, const String& file)
    : Exception(message), file_(file), line_(line), column_(column) {}

// The environment is read on each call, so setting the variable during a run changes later
// failures.
bool CrashRequested() { return std::getenv("NELO_CRASH") != nullptr; }

namespace {

String FormatMessage(const char* format, va_list arguments) {
    char buffer[MESSAGE_BUFFER_SIZE];
    // Output is cut at 1023 bytes plus the terminator, and the return value is ignored.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    return String(buffer);
}

[[noreturn]] void Raise(const String& message) {
    if (CrashRequested()) {
        std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
        std::fflush(stderr);
        std::abort();
    }
    throw Exception(message);
}

}  // namespace

void Warning(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    String message = FormatMessage(format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "Warning: %s\n", message.c_str());
    std::fflush(stderr);
}

void Error(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    String message = FormatMessage(format, arguments);
    va_end(arguments);
    Raise(message);
}

void Unimplemented(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    String message = FormatMessage(format, arguments);
    va_end(arguments);
    Raise(message);
}

void Unimplemented() { Unimplemented("%s", "Unimplemented"); }

void SystemError(const char* format, ...) {
    // Saved first, since formatting and getenv may change errno before it is used.
    int saved = errno;
    va_list arguments;
    va_start(arguments, format);
    String message = FormatMessage(format, arguments);
    va_end(arguments);
    bool crash = CrashRequested();
    char buffer[MESSAGE_BUFFER_SIZE];
    // This is the GNU form, which returns a pointer that may point into buffer or somewhere else.
    // text is used only while buffer is still in scope.
    const char* text = strerror_r(saved, buffer, sizeof buffer);
    if (crash) {
        std::fprintf(stderr, "Fatal error: %s: %s\n", message.c_str(), text);
        std::fflush(stderr);
        std::abort();
    }
    throw Exception(message + ": " + text);
}

void ReportFatalException(const Exception& exception) {
    std::fputs("Fatal exception: ", stderr);
    for (const String& message : exception.Messages()) {
        std::fputs(message.c_str(), stderr);
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

}  // namespace Nelo
