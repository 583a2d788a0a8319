#pragma once
// The stand-in renderer as the peer of the renderer link's tests. A scratch
// folder holds a `render` wrapper, first on PATH, and the stand-in's record;
// ctest runs a folder's tests side by side in one working directory, so
// nothing of a test may land there.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "apps/lighting/render/tcp_socket.h"
#include "core/tests/scratch_directory.h"

namespace Nelo::testing {

// How long a test waits for the stand-in before it fails; never a measure.
inline constexpr std::chrono::seconds STANDIN_PATIENCE{20};

inline std::string PathWithFolderFirst(const std::string& folder) {
    const char* path = getenv("PATH");
    return folder + ":" + (path ? path : "/usr/bin:/bin");
}

class StandInFolder {
public:
    StandInFolder()
        : path_("PATH", PathWithFolderFirst(WriteWrapper()).c_str()),
          record_("STANDIN_RECORD", (scratch_ / "record").c_str()) {
        mkdir((scratch_ / "record").c_str(), 0755);
        rib_ = scratch_.Write("scene.rib", "WorldBegin\nWorldEnd\n");
    }

    const std::string& Rib() const { return rib_; }
    std::string operator/(const std::string& name) const { return scratch_ / name; }

    // The record's lines, one JSON object each.
    std::vector<QJsonObject> Record() const {
        std::vector<QJsonObject> lines;
        QFile file(QString::fromStdString(scratch_ / "record/record.jsonl"));
        if (!file.open(QIODevice::ReadOnly)) return lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) lines.push_back(QJsonDocument::fromJson(line).object());
        return lines;
    }
    // The first record line of the event, empty when there is none.
    QJsonObject Event(const char* name) const {
        for (const QJsonObject& line : Record())
            if (line["event"].toString() == QLatin1String(name)) return line;
        return {};
    }

private:
    std::string WriteWrapper() {
        std::string wrapper = scratch_.Write(
            "render", std::string("#!/bin/sh\nexec /usr/bin/python3 '") + NELO_STANDIN_RENDER + "' \"$@\"\n");
        chmod(wrapper.c_str(), 0755);
        return scratch_.Path();
    }

    ScratchDirectory scratch_;
    ScopedEnvironment path_;
    ScopedEnvironment record_;
    std::string rib_;
};

using Clock = std::chrono::steady_clock;

// The message of the exception that action raises, empty when it raises none.
inline std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

inline void Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

// The stand-in's connection on a non-blocking listener; null when none came.
inline std::unique_ptr<TcpSocket> AcceptStandIn(TcpSocket& listener) {
    listener.SetNonBlocking();
    for (auto deadline = Clock::now() + STANDIN_PATIENCE; Clock::now() < deadline; Nap()) {
        if (auto accepted = listener.Accept()) {
            accepted->SetNonBlocking();
            return accepted;
        }
    }
    return nullptr;
}

// count bytes from a non-blocking socket, fewer when the stand-in closes or
// is too slow.
inline std::string ReadExactly(TcpSocket& socket, std::size_t count) {
    std::string data(count, '\0');
    std::size_t done = 0;
    for (auto deadline = Clock::now() + STANDIN_PATIENCE; done < count && Clock::now() < deadline;) {
        int got = socket.Read(data.data() + done, static_cast<int>(count - done));
        done += static_cast<std::size_t>(got);
        if (socket.Closed()) break;
        if (got == 0) Nap();
    }
    data.resize(done);
    return data;
}

// Reads until the peer's orderly close; false when it does not come.
inline bool ReadUntilClosed(TcpSocket& socket) {
    char buffer[256];
    for (auto deadline = Clock::now() + STANDIN_PATIENCE; Clock::now() < deadline; Nap()) {
        socket.Read(buffer, sizeof buffer);
        if (socket.Closed()) return true;
    }
    return false;
}

// Reads until a read raises: its message, empty when none does in time.
inline std::string ReadFailure(TcpSocket& socket) {
    char buffer[256];
    std::string message;
    for (auto deadline = Clock::now() + STANDIN_PATIENCE; message.empty() && Clock::now() < deadline; Nap())
        message = FailureOf([&] { socket.Read(buffer, sizeof buffer); });
    return message;
}

// Messages packed at the offsets of the wire layouts, little-endian (the
// machines this runs on are).
inline void Put(std::string& message, std::size_t offset, std::int32_t value) {
    std::memcpy(message.data() + offset, &value, 4);
}
inline void Put(std::string& message, std::size_t offset, float value) {
    std::memcpy(message.data() + offset, &value, 4);
}

inline std::string SetVariableMessage(std::int32_t index, float value) {
    std::string message(12, '\0');
    Put(message, 0, std::int32_t{1});
    Put(message, 4, index);
    Put(message, 8, value);
    return message;
}

struct Window {
    float x0, y0, x1, y1;
};

// A camera at the origin looking down its own axes.
inline std::string TileRequestMessage(int width, int height, int level, Window window) {
    std::string message(80, '\0');
    Put(message, 0, std::int32_t{0});
    const float axes[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 12; ++k) Put(message, 4 + 4 * static_cast<std::size_t>(k), axes[k]);
    Put(message, 52, window.x0);
    Put(message, 56, window.y0);
    Put(message, 60, window.x1);
    Put(message, 64, window.y1);
    Put(message, 68, std::int32_t{width});
    Put(message, 72, std::int32_t{height});
    Put(message, 76, std::int32_t{level});
    return message;
}

inline void Send(TcpSocket& socket, const std::string& message) {
    socket.Write(message.data(), static_cast<int>(message.size()));
}

// The stand-in's ramp byte of a channel value: clamped, 255 x rounded half up.
inline int RampByte(double x) {
    if (!(x > 0)) return 0;
    if (x >= 1) return 255;
    return static_cast<int>(std::floor(255 * x + 0.5));
}

// Everything the global error log writes while it lives.
class CapturedErrorLog {
public:
    CapturedErrorLog() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CapturedErrorLog() { std::cerr.rdbuf(previous_); }
    CapturedErrorLog(const CapturedErrorLog&) = delete;
    CapturedErrorLog& operator=(const CapturedErrorLog&) = delete;
    std::string Text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* previous_;
};

}  // namespace Nelo::testing
