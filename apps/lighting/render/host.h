#pragma once
// One renderer connection of the render system. The application sends two
// fixed-size messages, every field little-endian, with no header: the
// set-variable command (12 bytes) that changes one renderer parameter, and
// the tile request (80 bytes) that asks for one window of a view. The reply
// to a request is exactly width x height x 4 bytes of red, green, blue and
// alpha, rows in increasing y, the first row the bottom one. A host works on
// at most one tile at a time.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "apps/lighting/render/progressive_buffer.h"
#include "apps/lighting/render/tcp_socket.h"
#include "core/box.h"
#include "core/matrix.h"
#include "core/vector.h"
#include "gl/camera.h"
#include "image/image.h"

namespace Nelo::Trick {

class View;

// kind 1, variable index, value.
struct SetVariableCommand {
    static constexpr int SIZE = 12;
    std::int32_t index = 0;
    float value = 0;
    std::array<unsigned char, SIZE> Bytes() const;
};

// kind 0, the camera's position and axes in world space (z mirrored), the
// window on the image plane at distance 1, the tile's size and its level.
struct TileRequest {
    static constexpr int SIZE = 80;
    float position[3] = {};
    float x_axis[3] = {};
    float y_axis[3] = {};
    float z_axis[3] = {};
    float window[4] = {};  // x0, y0, x1, y1
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t level = 0;

    // The request for a tile box of a level of the given scale (view pixels
    // per level sample) in a view of the given size.
    TileRequest(int level, const Vector2<int>& view_size, const Box2i& box, float scale, const Camera& camera);
    std::array<unsigned char, SIZE> Bytes() const;
};

// Parameter values and camera elements compare equal when either is NaN.
bool SameValue(float a, float b);

// The scale (1, 1, -1) on both sides of the inverse of a camera's model
// matrix: the camera's frame in world space with z mirrored.
Matrix MirroredCameraFrame(const Matrix& model);

// The host's byte stream: writes the messages and fills the awaited reply,
// without blocking, from whatever the socket has.
class Connection {
public:
    explicit Connection(std::unique_ptr<TcpSocket> socket);

    void SendVariable(int index, float value);
    // Raises "Assert failed: !image.Valid()" while a reply is pending.
    void RequestTile(int level, const Vector2<int>& view_size, const Box2i& box, float scale, const Camera& camera);
    // The reply once its last byte has come, handed over; null before that
    // and while none is awaited (the socket is then left alone).
    std::unique_ptr<Image> Receive();
    bool Busy() const { return bool(pending_); }
    // Some of the awaited reply has come, not all of it.
    bool ReplyBegun() const { return pending_ && remaining_ < expected_; }
    // While no reply is awaited the renderer has nothing to say: a byte it
    // sends then raises. Notices the peer's orderly close.
    void CheckIdle();
    // The peer has closed its end of the stream.
    bool Closed() const { return socket_->Closed(); }
    const String& Description() const { return socket_->Description(); }
    int Descriptor() const { return socket_->Descriptor(); }

private:
    std::unique_ptr<TcpSocket> socket_;
    std::unique_ptr<Image> pending_;
    unsigned char* write_position_ = nullptr;
    int remaining_ = 0;
    int expected_ = 0;
};

class Host {
public:
    explicit Host(std::unique_ptr<TcpSocket> socket);
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool Busy() const { return connection_->Busy(); }
    // Sends every value this renderer does not have yet, in ascending index
    // order; a NaN is never sent.
    void SyncVariables(const std::vector<float>& values);
    void StartRequest(View* view, int level, const Vector2<int>& index, const Box2i& box);
    // Hands a finished reply to its view's buffer, unless the view restarted
    // or went meanwhile; true when a reply was completed. Raises when the
    // renderer sends bytes nobody asked for.
    bool Poll();
    void ForgetView(View* view);
    // Raises when the renderer has sent bytes while it was asked nothing;
    // notices its orderly close. Nothing happens while a reply is awaited.
    void CheckIdle() { connection_->CheckIdle(); }
    // Whether the renderer has completed any reply on this connection.
    bool Answered() const { return answered_; }
    // How long the last completed reply took from its request; nothing
    // until the renderer has answered.
    std::chrono::steady_clock::duration LastReplyTime() const { return last_reply_time_; }
    // When the request in flight was sent.
    std::chrono::steady_clock::time_point RequestTime() const { return request_time_; }
    // When the connection was accepted.
    std::chrono::steady_clock::time_point AcceptTime() const { return accept_time_; }
    // Whether some of the awaited reply has come, not all of it.
    bool ReplyBegun() const { return connection_->ReplyBegun(); }
    // The renderer has closed the connection.
    bool Closed() const { return connection_->Closed(); }
    // A request is in flight for a tile its view still waits for: neither
    // a restart nor another host's reply has made it pointless.
    bool HoldsTile() const;
    // Both hold requests for the same tile of the same view.
    bool SameTile(const Host& other) const;
    // The priority of the tile held; 0 when none is.
    float TilePriority() const;
    // Asks for the tile the other host holds, as a copy of its request.
    void StartCopyOf(const Host& other);
    // True the first time one of this host's tiles is copied to another.
    bool FirstCopy() { return !std::exchange(copied_, true); }
    // The tile in flight becomes outstanding again while it is still
    // waited for; for a host that is being given up and is the last to
    // hold that tile.
    void ReturnTile();
    const String& Description() const { return connection_->Description(); }
    int Descriptor() const { return connection_->Descriptor(); }

private:
    // The view, its generation and the level still match the request.
    bool RequestCurrent() const;
    // The tile of the request in flight; null when the request is stale.
    ProgressiveBuffer::Tile* RequestedTile() const;

    View* view_ = nullptr;
    int generation_ = 0;
    int level_ = 0;
    Box2i box_{Vector2<int>(INT32_MAX, INT32_MAX), Vector2<int>(INT32_MIN, INT32_MIN)};
    Vector2<int> index_{0, 0};
    std::unique_ptr<Connection> connection_;
    std::vector<float> sent_values_;
    std::vector<bool> sent_;  // whether sent_values_ holds a value sent at all
    bool answered_ = false;
    bool copied_ = false;
    std::chrono::steady_clock::time_point request_time_{};
    std::chrono::steady_clock::duration last_reply_time_{};
    std::chrono::steady_clock::time_point accept_time_;
};

}  // namespace Nelo::Trick
