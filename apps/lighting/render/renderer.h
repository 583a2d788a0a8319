#pragma once
// One production renderer running as a child process: started from a command
// line, its output lines passed to the error log as they arrive, killed when
// the renderer goes away.

#include <string>
#include <vector>

#include <QtCore/QProcess>

#include "core/string.h"

namespace Nelo::Trick {

class Renderer {
public:
    // A line longer than this is logged cut, with a mark; the rest of it
    // up to its newline is dropped.
    static constexpr std::size_t MAX_LINE = 64 * 1024;
    // What one poll reads at most from both channels together; a child
    // that writes faster waits on its pipe.
    static constexpr std::size_t MAX_POLL_BYTES = 256 * 1024;
    // The mark that ends a cut line.
    static constexpr const char* CUT_MARK = " [line cut]";

    // The command line split at blanks, the first word the program, which is
    // looked up on PATH. There is no quoting: a word cannot hold a blank.
    explicit Renderer(const String& command_line);
    // Ready-made words, the program first; each word is one argument,
    // blanks included.
    explicit Renderer(const std::vector<String>& words);
    // Kills the process and waits for it to end.
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Logs the complete lines waiting on standard output, then those on
    // standard error, at most MAX_POLL_BYTES of output and a few
    // milliseconds per call; never blocks. A line without its newline waits
    // for it, unless it grows past MAX_LINE or the child closes its end.
    void Poll();

private:
    // One output pipe of the child, read here without blocking.
    struct Channel {
        int descriptor = -1;  // our end; -1 once the child's end is closed
        std::string line;     // the part of a line still without its newline
        bool cutting = false; // dropping the rest of a cut line
    };

    void Start(const std::vector<String>& words);
    // Reads at most budget bytes; returns how many were read.
    std::size_t Drain(Channel& channel, std::size_t budget);
    void Take(Channel& channel, const char* data, std::size_t size);

    QProcess process_;
    Channel output_;
    Channel error_;
};

}  // namespace Nelo::Trick
