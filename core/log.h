#pragma once
// Line-oriented diagnostic output. Each complete line written to a log is
// decorated (name, module texts, indentation) and passed to a target stream.
// A line ending in a carriage return is a progress line: it stays on its
// terminal line until the next line replaces it.

#include <ostream>
#include <vector>

#include "core/clock.h"
#include "core/memory_stream.h"
#include "core/number_format.h"
#include "core/owned.h"

namespace Nelo {

class Log : public LineOutputStream {
public:
    // A prefix that contributes a text to every line.
    class Module {
    public:
        explicit Module(const String& label = "", int width = 7);
        virtual ~Module();
        virtual String Text();

    protected:
        NumberFormat format_;
        int width_;
        String label_;
    };

    class TextModule : public Module {
    public:
        explicit TextModule(const String& text);
        String Text() override;

    private:
        String text_;
    };

    // The local time through strftime; the label is kept but not shown. A
    // result of 100 characters or more gives the empty text.
    class DateModule : public Module {
    public:
        DateModule(const String& label, const String& format);
        String Text() override;

    private:
        String date_format_;
    };

    // The label and the heap bytes in use, since construction when relative.
    class MemoryModule : public Module {
    public:
        MemoryModule(const String& label, bool relative);
        String Text() override;

    private:
        std::int64_t reference_;
    };

    // The label and the seconds since construction on the program clock;
    // with_step adds " (+<seconds since the previous line>)".
    class TimerModule : public Module {
    public:
        TimerModule(const String& label, bool compact, bool with_step);
        String Text() override;

    private:
        String Seconds(double seconds) const;

        bool compact_;
        bool with_step_;
        Time start_;
        Time last_;
    };

    // The target is not owned and may itself be a log.
    explicit Log(std::ostream* target, const String& name = "", bool enabled = true);
    // Hands on a pending partial line, then deletes the modules.
    ~Log() override;

    void WriteLine(const String& line) override { Write(line); }
    // The stream's binary write stays in reach beside the line write.
    using OutputStream::Write;
    // Writes one decorated line to the target.
    void Write(const String& text);
    // An empty line, unless the last line written was blank.
    void BlankLine();

    // Each of these hands a pending partial line on first, so that it comes
    // out with the settings it was written under.
    void SetEnabled(bool enabled);
    void Enable() { SetEnabled(true); }
    void Disable() { SetEnabled(false); }
    void PushIndent(int n);
    // Raises "Assert failed: indent_stack.size()!=0" with nothing pushed.
    void PopIndent();
    // Takes ownership of a module made with new.
    void PushModule(Module* module);
    // Raises "Assert failed: module.Number()!=0" without a module.
    void PopModule();

    bool IsEnabled() const { return enabled_; }
    int Indentation() const { return indentation_; }
    const String& LogName() const { return name_; }

private:
    std::ostream* target_;
    String name_;
    bool enabled_;
    bool blank_ = true;
    bool progress_ = false;
    int indentation_ = 0;
    std::vector<int> indent_stack_;
    OwnedVector<Module> modules_;
};

// The process-wide logs, made on first use so that they serve other files'
// static constructors too: standard output, standard error, and the "debug"
// log that writes through the error log and is off. The error log is made
// before the debug log and so outlives it.
Log& GlobalOutputLog();
Log& GlobalErrorLog();
Log& GlobalDebugLog();

}  // namespace Nelo
