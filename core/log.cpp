/*
 * Implements Log, a LineOutputStream that prefixes each line with the log's name, each module's
 * text and the current indentation before passing it to the target stream. It also tracks whether
 * the last line was blank or a progress line ending in '\r'. Calls that change these settings
 * first call FlushLine, so a pending partial line is written under the old settings. Modules are
 * owned through modules_ and asked for their text once per line, in push order. The global logs
 * are function-local statics built on first use, and the debug log writes through the error log.
 */
#include "core/log.h"

#include <ctime>
#include <iostream>
#include <memory>

#include "core/errors.h"
#include "core/system.h"

namespace Nelo {

namespace {

// Empty text also counts as blank, since no non-whitespace character is found.
bool IsBlank(const String& text) { return text.find_first_not_of(" \t\r\n") == String::npos; }

bool EndsInReturn(const String& text) { return !text.empty() && text.back() == '\r'; }

}  // namespace

// ---------------------------------------------------------------- modules

Log::Module::Module(const String& label, int width) : width_(width), label_(label) {}

Log::Module::~Module() = default;

String Log::Module::Text() { return String(); }

Log::TextModule::TextModule(const String& text) : text_(text) {}

String Log::TextModule::Text() { return text_; }

Log::DateModule::DateModule(const String& label, const String& format) : Module(label), date_format_(format) {}

String Log::DateModule::Text() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[100];
    // strftime returns 0 when the result and its NUL do not fit, so an over-long date gives the
    // empty text.
    std::size_t length = std::strftime(buffer, sizeof buffer, date_format_.c_str(), &local);
    return String(buffer, length);
}

Log::MemoryModule::MemoryModule(const String& label, bool relative)
    : Module(label, 6), reference_(relative ? static_cast<std::int64_t>(MemoryInUse()) : 0) {}

String Log::MemoryModule::Text() {
    // When relative is false the reference is 0, so the absolute amount in use is shown.
    std::int64_t used = static_cast<std::int64_t>(MemoryInUse()) - reference_;
    return label_ + PadLeft(FormatCount(used, format_), width_);
}

// last_ is copied from start_, which is declared before it and so is already built; reordering
// these members would copy an unbuilt value.
Log::TimerModule::TimerModule(const String& label, bool compact, bool with_step)
    : Module(label), compact_(compact), with_step_(with_step), last_(start_) {}

String Log::TimerModule::Seconds(double seconds) const {
    String text = compact_ ? FormatDuration(static_cast<float>(seconds), true) : FormatSeconds(seconds, format_);
    return PadLeft(text, width_);
}

String Log::TimerModule::Text() {
    String text = label_ + Seconds(start_.Elapsed());
    if (with_step_) text += " (+" + Seconds(last_.Elapsed()) + ")";
    // Reset after both readings, so the step in the next line is measured from this one.
    last_.SetNow();
    return text;
}

// ---------------------------------------------------------------- log

Log::Log(std::ostream* target, const String& name, bool enabled) : target_(target), name_(name), enabled_(enabled) {}

Log::~Log() {
    try {
        FlushLine();
    } catch (...) {
        // A destructor reports nothing.
    }
}

void Log::Write(const String& text) {
    if (!enabled_) return;
    std::ostream& out = *target_;
    // For example, writing "50%\r" leaves the cursor on that line with progress_ set; a following
    // "done" first emits '\n' so the progress text is kept, while a following "60%\r" returns to
    // column 0 over it.
    bool ends_in_return = EndsInReturn(text);
    // A log target keeps its own progress state and ends the line itself.
    if (progress_ && !ends_in_return && !dynamic_cast<Log*>(target_)) out << '\n';
    if (!name_.empty()) out << name_ << ": ";
    for (Module* module : modules_) out << module->Text() << ": ";
    for (int i = 0; i < indentation_; ++i) out << ' ';
    out << text;
    if (!ends_in_return) out << '\n';
    // Remembered for the next Write; a disabled log leaves these flags unchanged.
    progress_ = ends_in_return;
    blank_ = IsBlank(text);
}

void Log::BlankLine() {
    if (!blank_) Write(String());
}

void Log::SetEnabled(bool enabled) {
    FlushLine();
    enabled_ = enabled;
}

void Log::PushIndent(int n) {
    FlushLine();
    // The old level is saved rather than subtracting n later, so PopIndent restores it exactly.
    indent_stack_.push_back(indentation_);
    indentation_ += n;
}

void Log::PopIndent() {
    FlushLine();
    Assert(!indent_stack_.empty(), "Assert failed: indent_stack.size()!=0");
    indentation_ = indent_stack_.back();
    indent_stack_.pop_back();
}

void Log::PushModule(Module* module) {
    // Held by a unique_ptr first, so the module is deleted if FlushLine raises.
    std::unique_ptr<Module> owned(module);
    FlushLine();
    modules_.Append(owned.release());
}

void Log::PopModule() {
    FlushLine();
    Assert(modules_.Number() != 0, "Assert failed: module.Number()!=0");
    // Only the most recently pushed module is removed.
    modules_.Remove(modules_.Number() - 1);
}

// ---------------------------------------------------------------- global logs

// The standard streams may not exist yet when another file's static
// constructor logs: an Init object made first guarantees them, and being
// made before the log it is destroyed after it.
Log& GlobalOutputLog() {
    static std::ios_base::Init streams;
    static Log log(&std::cout);
    return log;
}

Log& GlobalErrorLog() {
    static std::ios_base::Init streams;
    static Log log(&std::cerr);
    return log;
}

Log& GlobalDebugLog() {
    static Log log(&GlobalErrorLog(), "debug", false);
    return log;
}

}  // namespace Nelo
