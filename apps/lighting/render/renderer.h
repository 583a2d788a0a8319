#pragma once
// One production renderer running as a child process: started from a command
// line, its output lines passed to the error log as they arrive, killed when
// the renderer goes away.

#include <vector>

#include <QtCore/QProcess>

#include "core/string.h"

namespace Nelo::Trick {

class Renderer {
public:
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

    // Logs every complete line waiting on standard output, then every one on
    // standard error; never blocks. A line without its newline waits.
    void Poll();

private:
    void Start(const std::vector<String>& words);
    void LogLines(QProcess::ProcessChannel channel);

    QProcess process_;
};

}  // namespace Nelo::Trick
