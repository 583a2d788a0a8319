#pragma once
// The Python references and the checker of the stand-in's record, run as
// programs of their own, and what the link tests share beside the stand-in.

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include "apps/lighting/render/progressive_buffer.h"
#include "apps/lighting/render/tcp_socket.h"
#include "apps/lighting/render/tests/standin_fixture.h"
#include "core/errors.h"

namespace Nelo::testing {

// The source tree, from the stand-in's place in it.
inline std::string SourceDirectory() {
    const std::string standin = NELO_STANDIN_RENDER;
    return standin.substr(0, standin.size() - std::strlen("/tests/standins/render.py"));
}

struct PythonRun {
    int status = -1;
    std::string output;
};

// One of the scripts beside these tests, with its arguments; no shell.
inline PythonRun RunScript(const std::string& script, const std::vector<std::string>& arguments) {
    QStringList words{QString::fromStdString(SourceDirectory() + "/apps/lighting/render/tests/" + script)};
    for (const std::string& argument : arguments) words.append(QString::fromStdString(argument));
    QProcess process;
    process.start("/usr/bin/python3", words);
    PythonRun run;
    if (!process.waitForFinished(120000)) return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput().toStdString() + process.readAllStandardError().toStdString();
    return run;
}

inline QJsonDocument Reference(const std::vector<std::string>& arguments) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(RunScript("progressive_reference.py", arguments).output));
}

// A port that was free a moment ago, and the one after it, which a second
// link takes. They lie below the range the system gives connecting sockets:
// the many connections that tests running beside this one open and close
// can never take them meanwhile, as they could take a port the system chose.
inline int FreePort() {
    int low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    constexpr int FIRST = 10000;
    static std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; low - 2 > FIRST && attempt < 1000; ++attempt) {
        const int port = std::uniform_int_distribution<int>(FIRST, low - 2)(random);
        try {
            TcpSocket probe("127.0.0.1", port, true);
            TcpSocket next("127.0.0.1", port + 1, true);
            return port;
        } catch (const Exception&) {
        }
    }
    TcpSocket probe("127.0.0.1", 0, true);
    return probe.Port();
}

// Tiles still to render or in flight, over every level.
inline int Unfinished(const ProgressiveBuffer& buffer) {
    int count = 0;
    for (int l = 0; l < buffer.LevelCount(); ++l) {
        const auto& tiles = buffer.GetLevel(l).tiles;
        for (std::size_t i = 0; i < tiles.Count(); ++i) count += tiles.Data()[i].dirty || tiles.Data()[i].requested;
    }
    return count;
}

}  // namespace Nelo::testing
