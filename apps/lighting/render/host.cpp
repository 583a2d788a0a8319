/*
 * Builds the two fixed-size messages a renderer reads and drives one renderer connection with
 * them. TileRequest turns a camera and a tile box into the mirrored camera frame and a window on
 * the image plane, and Packer lays the fields out in 4-byte slots. Connection writes a request,
 * allocates the reply image, and fills it over repeated non-blocking Receive calls. Host records
 * which view, generation, level and tile index it asked for. A finished reply reaches the view's
 * ProgressiveBuffer only while that request is still current and the tile is still dirty.
 */
#include "apps/lighting/render/host.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>

#include "apps/lighting/render/progressive_buffer.h"
#include "apps/lighting/render/system.h"
#include "core/errors.h"

namespace Nelo::Trick {
namespace {

// Writes 32-bit fields one after another into a zero-filled array of N bytes, so the caller must
// put at most N / 4 fields.
template <std::size_t N>
class Packer {
public:
    void Int(std::int32_t value) { Put(&value); }
    void Float(float value) { Put(&value); }
    void Floats(const float* values, int count) {
        for (int i = 0; i < count; ++i) Float(values[i]);
    }
    const std::array<unsigned char, N>& Bytes() const { return bytes_; }

private:
    // Little-endian, as the machines this runs on are.
    void Put(const void* value) {
        // Exactly 4 bytes are copied in host order, so an int32 and a float each fill one slot.
        std::memcpy(bytes_.data() + offset_, value, 4);
        offset_ += 4;
    }
    std::array<unsigned char, N> bytes_{};
    std::size_t offset_ = 0;
};

// The first word of each message, which tells the renderer which of the two messages follows.
constexpr std::int32_t SET_VARIABLE_KIND = 1;
constexpr std::int32_t TILE_REQUEST_KIND = 0;

const PixelFormat BYTE4(4, BYTE_COMPONENT);

}  // namespace

// Kind, index and value fill 3 x 4 = 12 bytes, which is SIZE.
std::array<unsigned char, SetVariableCommand::SIZE> SetVariableCommand::Bytes() const {
    Packer<SIZE> packer;
    packer.Int(SET_VARIABLE_KIND);
    packer.Int(index);
    packer.Float(value);
    return packer.Bytes();
}

// Plain == also makes -0 and +0 the same value.
bool SameValue(float a, float b) { return a == b || std::isnan(a) || std::isnan(b); }

Matrix MirroredCameraFrame(const Matrix& model) {
    // Multiplying by the mirror on both sides negates each element that lies in exactly one of row
    // 2 and column 2, and leaves the element at [2][2] and all the others unchanged.
    const Matrix mirror(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
    return mirror * model.inverse() * mirror;
}

TileRequest::TileRequest(int level_, const Vector2<int>& view_size, const Box2i& box, float scale,
                         const Camera& camera)
    : level(level_) {
    // Rows 0 to 2 of the frame are its axes and row 3 is its position, so the translation sits in
    // the last row.
    const Matrix t = MirroredCameraFrame(camera.Model());
    for (int k = 0; k < 3; ++k) {
        position[k] = t[3][k];
        x_axis[k] = t[0][k];
        y_axis[k] = t[1][k];
        z_axis[k] = t[2][k];
    }
    // The field of view is in degrees, and extent is the width of the image plane at distance 1.
    // For example, 90 degrees gives tan(pi/4) = 1, so the extent is 2.
    const float angle = camera.field_of_view * 0.5f * float(std::numbers::pi / 180);
    const float extent = 2.0f * std::tan(angle);
    // The y range is scaled by height / width, so both axes get the same size per pixel. For an
    // 800x600 view the factor is 0.75.
    const float aspect = float(view_size.y) * (1.0f / float(view_size.x));
    // A level sample x times scale gives view pixels, dividing by the width gives a fraction, and
    // subtracting 0.5 centres it. With width 800, scale 2 and extent 2, x = 200 maps to 0 (the
    // centre) and x = 400 maps to 1 (the right edge).
    auto across = [&](int x) { return (float(x) * scale * (1.0f / float(view_size.x)) - 0.5f) * extent; };
    auto up = [&](int y) { return (float(y) * scale * (1.0f / float(view_size.y)) - 0.5f) * aspect * extent; };
    window[0] = across(box.min.x);
    window[1] = up(box.min.y);
    window[2] = across(box.max.x);
    window[3] = up(box.max.y);
    // The box size in level samples is also the reply's size in pixels.
    const Vector2<int> size = box.Size();
    width = size.x;
    height = size.y;
}

// The fields total 4 + 4 x 12 + 16 + 3 x 4 = 80 bytes, which is SIZE.
std::array<unsigned char, TileRequest::SIZE> TileRequest::Bytes() const {
    Packer<SIZE> packer;
    packer.Int(TILE_REQUEST_KIND);
    packer.Floats(position, 3);
    packer.Floats(x_axis, 3);
    packer.Floats(y_axis, 3);
    packer.Floats(z_axis, 3);
    packer.Floats(window, 4);
    packer.Int(width);
    packer.Int(height);
    packer.Int(level);
    return packer.Bytes();
}

Connection::Connection(std::unique_ptr<TcpSocket> socket) : socket_(std::move(socket)) {
    // A null socket raises here instead of at its first use.
    if (!socket_) Error("Tried to dereference NULL pointer");
}

void Connection::SendVariable(int index, float value) {
    const auto bytes = SetVariableCommand{index, value}.Bytes();
    socket_->Write(bytes.data(), int(bytes.size()));
}

void Connection::RequestTile(int level, const Vector2<int>& view_size, const Box2i& box, float scale,
                             const Camera& camera) {
    // Receive fills a single pending image, so only one reply can be awaited at a time.
    Assert(!pending_, "Assert failed: !image.Valid()");
    const TileRequest request(level, view_size, box, scale, camera);
    const auto bytes = request.Bytes();
    socket_->Write(bytes.data(), int(bytes.size()));
    // The reply's length is known before any byte arrives. A 64x64 tile expects 16384 bytes.
    pending_ = std::make_unique<Image>(Vector2<int>(request.width, request.height), BYTE4);
    write_position_ = pending_->Data();
    remaining_ = expected_ = request.width * request.height * 4;
}

std::unique_ptr<Image> Connection::Receive() {
    if (!pending_) return nullptr;
    // At most the missing part is read, so any bytes after the reply stay in the socket for
    // CheckIdle. An empty tile reads nothing and completes at once.
    int count = remaining_ > 0 ? socket_->Read(write_position_, remaining_) : 0;
    if (count < 0) SystemError("Trick connection read");
    write_position_ += count;
    remaining_ -= count;
    // For example, if 10000 of 16384 bytes have come, remaining_ is 6384, the call returns null,
    // and the next call asks only for those 6384 bytes.
    if (remaining_ > 0) return nullptr;
    write_position_ = nullptr;
    // Moving the image out clears pending_, which makes Busy false and lets RequestTile run again.
    return std::move(pending_);
}

void Connection::CheckIdle() {
    // While a reply is awaited its bytes belong to it, so the one-byte probe runs only between
    // replies.
    if (pending_) return;
    unsigned char byte;
    if (socket_->Read(&byte, 1) > 0)
        Error("Unexpected bytes from %s while no tile was requested", socket_->Description().c_str());
}

Host::Host(std::unique_ptr<TcpSocket> socket)
    : connection_(std::make_unique<Connection>(std::move(socket))), accept_time_(std::chrono::steady_clock::now()) {}

Host::~Host() = default;

void Host::SyncVariables(const std::vector<float>& values) {
    // New slots start out unsent, so their FLT_MIN fill is never compared.
    sent_values_.resize(values.size(), FLT_MIN);
    sent_.resize(values.size(), false);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float value = values[i];
        // NaNs are skipped, and so are values equal to the last one sent. With {1, NaN, 3},
        // indices 0 and 2 are sent; if index 2 later becomes 4, only index 2 is sent again.
        if (std::isnan(value) || (sent_[i] && SameValue(value, sent_values_[i]))) continue;
        sent_values_[i] = value;
        sent_[i] = true;
        connection_->SendVariable(int(i), value);
    }
}

void Host::StartRequest(View* view, int level, const Vector2<int>& index, const Box2i& box) {
    // Everything that names the tile is recorded, so that Poll and HoldsTile can later check it
    // against the view.
    if (!view || !view->Buffer()) Error("Tried to dereference NULL pointer");
    level_ = level;
    view_ = view;
    index_ = index;
    box_ = box;
    connection_->RequestTile(level, view->Size(), box, view->Buffer()->GetLevel(level).scale, view->GetCamera());
    // The generation is read after the request is written. A copy made by StartCopyOf can
    // therefore carry a newer generation than the host it copies.
    generation_ = view->Generation();
    request_time_ = std::chrono::steady_clock::now();
}

bool Host::RequestCurrent() const {
    // If the request carried generation 5 and the view has since accepted generation 6, the
    // request is stale.
    return view_ && view_->Buffer() && generation_ >= view_->AcceptedGeneration() &&
           level_ < view_->Buffer()->LevelCount();
}

ProgressiveBuffer::Tile* Host::RequestedTile() const {
    // The index is also checked against the level's tile array.
    if (!RequestCurrent() || !view_->Buffer()->GetLevel(level_).HasTile(index_)) return nullptr;
    return &view_->Buffer()->GetLevel(level_).tiles[index_];
}

bool Host::HoldsTile() const {
    // After a reply completes, the fields still name the last tile, so Busy decides whether it is
    // still held.
    const ProgressiveBuffer::Tile* tile = Busy() ? RequestedTile() : nullptr;
    return tile && tile->dirty;
}

bool Host::SameTile(const Host& other) const {
    // The box is not compared; the level and index name the tile.
    return view_ == other.view_ && generation_ == other.generation_ && level_ == other.level_ &&
           index_ == other.index_;
}

float Host::TilePriority() const {
    const ProgressiveBuffer::Tile* tile = RequestedTile();
    return tile ? tile->priority : 0.0f;
}

void Host::StartCopyOf(const Host& other) { StartRequest(other.view_, other.level_, other.index_, other.box_); }

bool Host::Poll() {
    if (!connection_->Busy()) {
        connection_->CheckIdle();
        return false;
    }
    std::unique_ptr<Image> reply = connection_->Receive();
    if (!reply) return false;
    answered_ = true;
    // This measures from the request's write to the moment its last byte was read.
    last_reply_time_ = std::chrono::steady_clock::now() - request_time_;
    // A tile another host has filled meanwhile is not filled twice: that
    // would start its finer tiles over.
    const ProgressiveBuffer::Tile* tile = RequestedTile();
    if (tile && tile->dirty) {
        // Once this generation is accepted, every request of an older generation fails
        // RequestCurrent.
        if (generation_ > view_->AcceptedGeneration()) view_->SetAcceptedGeneration(generation_);
        view_->Buffer()->Insert(level_, box_, *reply);
    }
    // Whatever the renderer sent beyond the reply would shift every later one.
    connection_->CheckIdle();
    // Returns true even when a stale reply was dropped.
    return true;
}

void Host::ForgetView(View* view) {
    // After this, RequestCurrent is false, so a reply still in flight is dropped.
    if (view_ == view) view_ = nullptr;
}

void Host::ReturnTile() {
    // A stale tile, or one already filled by another host, is left untouched.
    if (HoldsTile()) view_->Buffer()->MarkOutstanding(level_, index_);
}

}  // namespace Nelo::Trick
