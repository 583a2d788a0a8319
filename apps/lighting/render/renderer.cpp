/*
 * Runs a renderer child whose standard output and error go to pipes made here instead of Qt's
 * channels, read without blocking. Start makes the pipes, points the child's descriptors at their
 * write ends before exec and keeps only the read ends. Poll has Drain read each pipe within a byte
 * budget and a time bound, and Take cuts the bytes into log lines, keeping an unfinished line in
 * its Channel between calls. The destructor kills the child and closes any read end still open.
 */
#include "apps/lighting/render/renderer.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QtCore/QStringList>

#include "core/errors.h"
#include "core/log.h"

namespace Nelo::Trick {
namespace {

std::vector<String> Words(const String& command_line) {
    std::vector<String> words;
    for (const String* word : Split(command_line, " ")) words.push_back(*word);
    return words;
}

// Poll's time bound, whatever the child writes.
constexpr std::chrono::milliseconds POLL_TIME{2};

// One trailing carriage return is dropped, so a line ended by CR LF logs like one ended by LF; the
// mark, if given, follows the text.
void Log(const char* data, std::size_t size, const char* mark = "") {
    std::string line(data, size);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    GlobalErrorLog() << line << mark << '\n';
}

}  // namespace

Renderer::Renderer(const String& command_line) { Start(Words(command_line)); }

Renderer::Renderer(const std::vector<String>& words) { Start(words); }

Renderer::~Renderer() {
    process_.kill();
    process_.waitForFinished();
    for (Channel* channel : {&output_, &error_})
        if (channel->descriptor >= 0) close(channel->descriptor);
}

void Renderer::Start(const std::vector<String>& words) {
    QStringList arguments;
    for (const String& word : words) arguments.append(QString::fromLocal8Bit(word.data(), qsizetype(word.size())));
    QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    // The output goes through pipes of our own rather than Qt's: Qt would
    // read all a child writes into memory as fast as it comes, while these
    // are read at the pace of Poll, and a child that outruns it waits.
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    // When either pipe fails, every end already made is closed and errno is set back from cause,
    // since close may change it, before SystemError reports it.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        const int cause = errno;
        for (int descriptor : {out[0], out[1], err[0], err[1]})
            if (descriptor >= 0) close(descriptor);
        errno = cause;
        SystemError("%s", "Could not make the renderer's output pipes");
    }
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    // Plain copies of the two descriptors are captured because the modifier runs in the forked
    // child, just before exec.
    const int out_write = out[1], err_write = err[1];
    process_.setChildProcessModifier([out_write, err_write] {
        // dup2 leaves the copies open across exec.
        dup2(out_write, STDOUT_FILENO);
        dup2(err_write, STDERR_FILENO);
    });
    process_.start(program, arguments);
    const bool started = process_.waitForStarted();
    // Our write ends close whether or not the start worked: while they stay open here, the read
    // ends never see end of file after the child exits.
    close(out[1]);
    close(err[1]);
    if (!started) {
        close(out[0]);
        close(err[0]);
    }
    Assert(started, "Assert failed: process.start()");
    output_.descriptor = out[0];
    error_.descriptor = err[0];
    // Non-blocking ends let read fail at once when nothing waits, which ends Drain's loop instead
    // of stalling the update.
    for (int descriptor : {out[0], err[0]}) fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

// Example: with 65530 bytes held and data "abcdefghij\nxy", part is 10 and 65540 exceeds MAX_LINE,
// so 6 bytes are added, the line is logged with CUT_MARK, cutting stays false because a newline
// came, and "xy" starts the next line.
void Renderer::Take(Channel& channel, const char* data, std::size_t size) {
    while (size > 0) {
        const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
        const std::size_t part = end ? std::size_t(end - data) : size;
        if (channel.cutting) {
            if (end) channel.cutting = false;
        } else if (channel.line.size() + part > MAX_LINE) {
            channel.line.append(data, MAX_LINE - channel.line.size());
            Log(channel.line.data(), channel.line.size(), CUT_MARK);
            channel.line.clear();
            channel.cutting = !end;
        } else if (end) {
            channel.line.append(data, part);
            Log(channel.line.data(), channel.line.size());
            channel.line.clear();
        } else {
            channel.line.append(data, part);
        }
        // Without a newline, part was the whole remainder, so nothing is left.
        if (!end) return;
        data += part + 1;
        size -= part + 1;
    }
}

std::size_t Renderer::Drain(Channel& channel, std::size_t budget) {
    std::size_t total = 0;
    const auto deadline = std::chrono::steady_clock::now() + POLL_TIME;
    char buffer[16384];
    while (channel.descriptor >= 0 && total < budget && std::chrono::steady_clock::now() < deadline) {
        // The read is capped so that total never passes budget.
        const ssize_t count = read(channel.descriptor, buffer, std::min(sizeof buffer, budget - total));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;  // nothing waiting
        if (count == 0) {
            // The child's end is closed: a last line without its newline
            // is all there will be of it.
            if (!channel.line.empty() && !channel.cutting) Log(channel.line.data(), channel.line.size());
            channel.line.clear();
            close(channel.descriptor);
            channel.descriptor = -1;
            break;
        }
        Take(channel, buffer, std::size_t(count));
        total += std::size_t(count);
    }
    return total;
}

void Renderer::Poll() {
    // Standard output gets at most half the budget; standard error gets whatever output left, up
    // to the whole of it when output is quiet.
    const std::size_t read = Drain(output_, MAX_POLL_BYTES / 2);
    Drain(error_, MAX_POLL_BYTES - read);
}

}  // namespace Nelo::Trick
