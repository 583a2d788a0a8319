#pragma once
// The way out of a C library's frames: a callback that meets a failure (the
// library's own error, or an exception of ours caught inside the callback)
// records its text and jumps back to the step that called the library; the
// step then raises the text as a Nelo::Exception. No C++ exception crosses
// the library's frames, and no library error ends the process.

#include <csetjmp>
#include <cstring>

#include "core/errors.h"

namespace Nelo {

class LibraryFailure {
public:
    // Runs step, which calls the library. When a callback fails inside it,
    // control comes back here and the recorded text is raised. step must
    // create no object with a destructor: the jump leaves its frame without
    // unwinding it.
    template <typename Step>
    void Run(Step&& step) {
        if (setjmp(jump_) == 0) {
            step();
            return;
        }
        Error("%s", message_);
    }

    // For callbacks: records text (when it is not the recorded one already)
    // and jumps back to Run.
    [[noreturn]] void Fail(const char* text) {
        if (text != message_) Record(text);
        std::longjmp(jump_, 1);
    }
    void Record(const char* text) {
        std::strncpy(message_, text, sizeof message_ - 1);
        message_[sizeof message_ - 1] = '\0';
    }
    // Records the message of the exception being handled; call only inside
    // a catch block, and Fail with Message() after leaving it.
    void RecordCurrentException() noexcept;
    const char* Message() const { return message_; }

private:
    std::jmp_buf jump_;
    char message_[MESSAGE_BUFFER_SIZE] = {};
};

// Runs action, which may raise; false, with the text recorded, when it did.
template <typename Action>
bool Caught(LibraryFailure& failure, Action&& action) noexcept {
    try {
        action();
        return true;
    } catch (...) {
        failure.RecordCurrentException();
        return false;
    }
}

}  // namespace Nelo
