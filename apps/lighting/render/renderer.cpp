#include "apps/lighting/render/renderer.h"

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

}  // namespace

Renderer::Renderer(const String& command_line) { Start(Words(command_line)); }

Renderer::Renderer(const std::vector<String>& words) { Start(words); }

Renderer::~Renderer() {
    process_.kill();
    process_.waitForFinished();
}

void Renderer::Start(const std::vector<String>& words) {
    QStringList arguments;
    for (const String& word : words) arguments.append(QString::fromLocal8Bit(word.data(), qsizetype(word.size())));
    QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    process_.start(program, arguments);
    Assert(process_.waitForStarted(), "Assert failed: process.start()");
}

void Renderer::Poll() {
    // Qt fills its buffers from the pipes only inside its event loop or a wait
    // call: take what the pipes hold now, without waiting, before looking for
    // lines. A child that keeps writing cannot hold the caller here for long.
    for (int round = 0; round < 8 && process_.waitForReadyRead(0); ++round) {
    }
    LogLines(QProcess::StandardOutput);
    LogLines(QProcess::StandardError);
}

void Renderer::LogLines(QProcess::ProcessChannel channel) {
    process_.setReadChannel(channel);
    while (process_.canReadLine()) {
        QByteArray line = process_.readLine();
        if (line.endsWith('\n')) line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
        GlobalErrorLog() << std::string(line.constData(), std::size_t(line.size())) << '\n';
    }
}

}  // namespace Nelo::Trick
