#include "apps/lighting/render/system.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/colour.h"
#include "core/errors.h"
#include "core/matrix.h"

#include <GL/gl.h>

namespace Nelo::Trick {
namespace {

int next_port = System::FIRST_PORT;
std::chrono::milliseconds first_reply_limit = System::FIRST_REPLY_LIMIT;

using Clock = std::chrono::steady_clock;

int TakePort() { return next_port++; }

// The renderers are our own children: nothing from another machine may
// read the camera or paint into the views.
constexpr const char* LOOPBACK = "127.0.0.1";

}  // namespace

// ---------------------------------------------------------------- View

View::View(System* system) : system_(system) {
    if (!system_) Error("Tried to dereference NULL pointer");
    system_->AddView(this);
}

View::~View() { system_->RemoveView(this); }

void View::SetSize(const Vector2<int>& size) { size_ = size; }

void View::SetCamera(const Camera& camera) { camera_ = camera; }

void View::Rebuild() {
    // A view without pixels counts as 1 x 1; a side of 0 has no tiles.
    Vector2<int> size(std::max(size_.x, 0), std::max(size_.y, 0));
    if (size.x == 0 && size.y == 0) size = Vector2<int>(1, 1);
    const Vector2<int> samples(size.x + 1, size.y + 1);
    if (buffer_ && buffer_->Size() == samples) return;
    const int largest = std::max(size.x, size.y);
    const int l = int(std::log2(float(largest)));
    const int n = l - 3 > 1 ? l - 3 : 2;
    const int levels = n - level_offset_ > 0 ? n - level_offset_ : 1;
    buffer_ = std::make_unique<ProgressiveBuffer>(samples, levels, tile_size_, extra_levels_);
    restart_ = true;
    // Replies requested for the old buffer have no place in this one.
    ++generation_;
    accepted_generation_ = generation_;
}

void View::SetLevelOffset(int offset) {
    level_offset_ = offset;
    buffer_.reset();
    Rebuild();
}

void View::Restart() {
    if (!buffer_) Error("Tried to dereference NULL pointer");
    buffer_->Reset();
    if (scan_order_) buffer_->ScanOrder();
    restart_ = false;
    ++generation_;
    accepted_generation_ = generation_;
}

void View::Draw() {
    glDisable(GL_LIGHTING);
    glColor4f(1, 1, 1, 1);
    Rebuild();
    const Matrix frame = ScaleMatrix(1, 1, -1) * camera_.Model().inverse();
    bool moved = false;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) moved = moved || !SameValue(frame[i][j], last_camera_matrix_[i][j]);
    if (moved) {
        last_camera_matrix_ = frame;
        restart_ = true;
    }
    buffer_->Draw();
    if (!debug_overlay_) return;
    const std::vector<WorkItem> items = buffer_->Work();
    float largest = 0;
    for (const WorkItem& item : items) largest = std::max(largest, item.priority);
    glDisable(GL_LIGHTING);
    for (const WorkItem& item : items) {
        const float hue = largest > 0 ? 0.6f - 0.6f * item.priority / largest : 0.6f;
        const Colour3<float> colour = HsvToRgb(hue, 1, 1);
        glColor4f(colour.red, colour.green, colour.blue, 1);
        buffer_->DrawOutline(item.level, item.index);
    }
    glLineWidth(1);
}

// ---------------------------------------------------------------- System

void System::SetNextPort(int port) { next_port = port; }

void System::SetFirstReplyLimit(std::chrono::milliseconds limit) { first_reply_limit = limit; }

System::System()
    : port_(TakePort()), listener_(LOOPBACK, port_, true), first_reply_limit_(first_reply_limit) {
    listener_.SetNonBlocking();
    changed_ = true;
}

System::~System() {
    renderers_.clear();
    hosts_.clear();
}

bool System::SetVariable(int index, float value) {
    if (index < 0) Error("Renderer variable index below 0: %d", index);
    if (std::size_t(index) >= variables_.size()) variables_.resize(std::size_t(index) + 1, 0.0f);
    float& stored = variables_[std::size_t(index)];
    if (SameValue(stored, value)) return false;
    stored = value;
    return true;
}

void System::AddView(View* view) { views_.push_back(view); }

void System::RemoveView(View* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    for (const auto& host : hosts_) host->ForgetView(view);
}

void System::AddRenderer(std::unique_ptr<Renderer> renderer) { renderers_.push_back(std::move(renderer)); }

std::optional<PeerSocket> System::Peer(int descriptor, Clock::time_point accepted) {
    std::optional<PeerSocket> peer = peers_.Find(descriptor, accepted);
    if (!peers_.Fallback().empty())
        WarnOnce("Renderer connections looked up in /proc/net/tcp and /proc/net/tcp6: " + peers_.Fallback());
    return peer;
}

bool System::PeerAllowed(const TcpSocket& socket) {
    const std::optional<PeerSocket> peer = Peer(socket.Descriptor(), Clock::now());
    // A connection that has closed is no renderer, whoever the kernel names
    // as the owner of what is left of it.
    String cause;
    if (!peer)
        cause = "its user is unknown";
    else if (!peer->established)
        cause = "it has closed";
    else if (peer->uid == long(getuid()) || peer->uid == 0)
        return true;
    else
        cause = Format("user %ld is neither this program's nor root", peer->uid);
    WarnOnce("Renderer connection refused (" + socket.Description() + "): " + cause);
    return false;
}

bool System::LeftUnread(const Host& host) {
    const std::optional<PeerSocket> peer = Peer(host.Descriptor(), host.AcceptTime());
    return !peer || !peer->established || peer->unread > 0;
}

void System::WarnBound(const char* outcome, const TcpSocket& socket) {
    if (!bound_warned_)
        Warning("Renderer connections past %zu %s (%s)", MAX_HOSTS, outcome, socket.Description().c_str());
    bound_warned_ = true;
}

bool System::MakeRoom(const TcpSocket& newcomer) {
    for (std::size_t i = 0; i < hosts_.size(); ++i) {
        const Host& host = *hosts_[i];
        // Idle and never answered: never asked anything.
        if (!host.Answered() && (!host.Busy() || LeftUnread(host))) {
            DropHost(i, nullptr);
            WarnBound("take the places of connections that never answered", newcomer);
            return true;
        }
    }
    // A renderer that has stopped reading renders nothing more; it may have
    // answered before, so it is named.
    const auto now = Clock::now();
    for (std::size_t i = 0; i < hosts_.size(); ++i)
        if (Overdue(*hosts_[i], now) && LeftUnread(*hosts_[i])) {
            Warning("Renderer connection (%s) given up at the bound of %zu: its request is overdue and unread",
                    hosts_[i]->Description().c_str(), MAX_HOSTS);
            DropHost(i, nullptr);
            return true;
        }
    return false;
}

void System::AcceptHosts() {
    // Every pending connection costs a question to the kernel: a pass takes
    // what the update's budget allows and leaves the rest to the next one.
    const auto deadline = Clock::now() + UPDATE_BUDGET;
    peers_.NewPass();
    do {
        // Out of descriptors, say: the pending connection waits for a later
        // update, and the hosts there are go on working. Told without an
        // exception, which could need a descriptor of its own.
        int error = 0;
        std::unique_ptr<TcpSocket> socket = listener_.Accept(error);
        if (error != 0) {
            WarnOnce(Format("No TCP IP accept: %s", std::strerror(error)));
            return;
        }
        if (!socket) return;
        // The user first: another user's connections take no place.
        if (!PeerAllowed(*socket)) continue;
        if (hosts_.size() >= MAX_HOSTS && !MakeRoom(*socket)) {
            WarnBound("refused", *socket);
            continue;
        }
        socket->SetNonBlocking();
        hosts_.push_back(std::make_unique<Host>(std::move(socket)));
    } while (Clock::now() < deadline);
}

void System::WarnOnce(const String& text) {
    if (warned_.insert(text).second) Warning("%s", text.c_str());
}

void System::DropHost(std::size_t index, const Exception* failure) {
    Host& host = *hosts_[index];
    if (failure) {
        String text = "Renderer connection given up (" + host.Description() + ")";
        for (const String& message : failure->Messages()) text += ": " + message;
        Warning("%s", text.c_str());
    }
    if (Holders(host) == 1) host.ReturnTile();
    hosts_.erase(hosts_.begin() + std::ptrdiff_t(index));
}

void System::GiveUp(std::size_t index, const String& cause) {
    const Exception failure(cause);
    DropHost(index, &failure);
}

bool System::Dispatch() {
    const auto idle_hosts =
        std::size_t(std::count_if(hosts_.begin(), hosts_.end(), [](const auto& host) { return !host->Busy(); }));
    if (idle_hosts == 0) return false;
    // Only as many tiles as there are idle hosts: a host given up on the way
    // leaves its tile to the next idle one, so no more can go out.
    selection_.Start(idle_hosts);
    for (View* view : views_) {
        if (!view->Buffer()) Error("Tried to dereference NULL pointer");
        view->Buffer()->OfferWork(selection_);
    }

    bool sent = false;
    for (const WorkItem& item : selection_.Sorted()) {
        View* const view = *std::find_if(views_.begin(), views_.end(),
                                         [&](const View* candidate) { return candidate->Buffer() == item.buffer; });
        item.tile->requested = SendToIdleHost([this] { return FirstIdle(); }, [&](Host& host) {
            host.StartRequest(view, item.level, item.index, item.box);
        });
        sent = item.tile->requested || sent;
        if (FirstIdle() == hosts_.end()) break;
    }
    if (FirstIdle() != hosts_.end()) sent = CopyOverdueTiles() || sent;
    return sent;
}

std::vector<std::unique_ptr<Host>>::iterator System::FirstIdle() {
    return std::find_if(hosts_.begin(), hosts_.end(), [](const auto& host) { return !host->Busy(); });
}

std::vector<std::unique_ptr<Host>>::iterator System::FastestIdle() {
    auto fastest = hosts_.end();
    for (auto host = hosts_.begin(); host != hosts_.end(); ++host) {
        if ((*host)->Busy() || !(*host)->Answered()) continue;
        if (fastest == hosts_.end() || (*host)->LastReplyTime() < (*fastest)->LastReplyTime()) fastest = host;
    }
    return fastest != hosts_.end() ? fastest : FirstIdle();
}

template <class Next, class Send>
bool System::SendToIdleHost(const Next& next, const Send& send) {
    for (auto host = next(); host != hosts_.end(); host = next()) {
        const std::size_t index = std::size_t(host - hosts_.begin());
        try {
            // Bytes that came before anything was asked are no reply: the
            // host goes before its request could make them one.
            (*host)->CheckIdle();
            if ((*host)->Closed()) {
                DropHost(index, nullptr);
                continue;
            }
            (*host)->SyncVariables(variables_);
            send(**host);
            return true;
        } catch (const Exception& failure) {
            DropHost(index, &failure);
        }
    }
    return false;
}

bool System::Overdue(const Host& host, Clock::time_point now) const {
    return host.HoldsTile() && now - host.RequestTime() >= first_reply_limit_;
}

std::size_t System::Holders(const Host& host) const {
    if (!host.HoldsTile()) return 0;
    return std::size_t(std::count_if(hosts_.begin(), hosts_.end(), [&](const auto& other) {
        return other->HoldsTile() && other->SameTile(host);
    }));
}

bool System::CopyCounts(const Host& copy, Clock::time_point now) {
    return !Overdue(copy, now) || !LeftUnread(copy);
}

bool System::CopyOverdueTiles() {
    // A renderer may take minutes over a tile, and one that has stopped
    // reading looks the same: neither is dropped, but a renderer that waits
    // idle renders the tile too, and the first reply fills it. A copy that
    // its host leaves unread is stuck the same way, and the tile goes on.
    const auto now = Clock::now();
    due_.clear();
    for (const auto& host : hosts_) {
        if (!Overdue(*host, now)) continue;
        holders_.clear();
        for (const auto& other : hosts_)
            if (other->HoldsTile() && other->SameTile(*host)) holders_.push_back(other.get());
        std::stable_sort(holders_.begin(), holders_.end(),
                         [](const Host* a, const Host* b) { return a->RequestTime() < b->RequestTime(); });
        // Each tile once, from its first holder, which is overdue whenever
        // any holder is; the first holder's copy was due whatever it does.
        if (holders_.front() != host.get()) continue;
        // The latest copy first: a fresh one ends the question unasked.
        const auto copies_end = holders_.rend() - 1;
        if (std::any_of(holders_.rbegin(), copies_end, [&](const Host* copy) { return CopyCounts(*copy, now); }))
            continue;
        due_.push_back({holders_.front(), holders_.back()});
    }
    if (due_.empty()) return false;
    std::sort(due_.begin(), due_.end(), [](const DueTile& a, const DueTile& b) {
        const float priority_a = a.first->TilePriority(), priority_b = b.first->TilePriority();
        if (priority_a != priority_b) return priority_a > priority_b;
        return a.first->RequestTime() < b.first->RequestTime();
    });
    const long long limit = static_cast<long long>(first_reply_limit_.count());
    bool sent = false;
    // Only idle hosts are given up on the way: the holders stay. A renderer
    // that answers fast is likely to answer this tile fast too.
    for (const DueTile& tile : due_) {
        if (!SendToIdleHost([this] { return FastestIdle(); }, [&](Host& host) { host.StartCopyOf(*tile.latest); }))
            break;
        sent = true;
        if (tile.latest->FirstCopy())
            Warning("Renderer connection (%s) has not answered for %lld ms; its tile was also sent to another",
                    tile.latest->Description().c_str(), limit);
    }
    return sent;
}

bool System::Ready() const {
    for (const View* view : views_) {
        if (!view->Buffer()) Error("Tried to dereference NULL pointer");
        if (!view->Buffer()->FirstLevelDone()) return false;
    }
    return true;
}

bool System::PollHosts() {
    bool arrived = false;
    for (std::size_t i = 0; i < hosts_.size();) {
        try {
            arrived = hosts_[i]->Poll() || arrived;
        } catch (const Exception& failure) {
            DropHost(i, &failure);
            arrived = true;
            continue;
        }
        if (hosts_[i]->Closed()) {
            DropHost(i, nullptr);
            continue;
        }
        ++i;
    }
    return arrived;
}

void System::GiveUpStalledHosts() {
    // Whatever connected first may be no renderer at all: a connection that
    // has never answered and has not read its request may not keep a tile
    // from one that waits. One that reads its requests renders, however
    // long its tiles take.
    const auto now = Clock::now();
    const long long limit = static_cast<long long>(first_reply_limit_.count());
    for (std::size_t i = 0; i < hosts_.size();) {
        const Host& host = *hosts_[i];
        const bool waits = host.Busy() && std::any_of(hosts_.begin(), hosts_.end(), [&](const auto& other) {
                               return other.get() != &host && !other->Busy();
                           });
        if (waits && !host.ReplyBegun() && !host.Answered() && now - host.RequestTime() > first_reply_limit_ &&
            LeftUnread(host)) {
            GiveUp(i, Format("no first reply within %lld ms", limit));
            continue;
        }
        ++i;
    }
}

void System::RestartWhenReady() {
    // A change that comes while a coarsest level is outstanding waits for it.
    if (!Ready()) return;
    if (changed_)
        for (View* view : views_) view->SetRestart();
    changed_ = false;
    for (View* view : views_)
        if (view->RestartPending()) view->Restart();
}

bool System::AwaitReplies(Clock::time_point deadline) const {
    std::vector<pollfd> sockets;
    for (const auto& host : hosts_)
        if (host->Busy()) sockets.push_back({host->Descriptor(), POLLIN, 0});
    if (sockets.empty()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    return poll(sockets.data(), sockets.size(), int(left)) > 0;
}

bool System::Update() {
    const auto deadline = Clock::now() + UPDATE_BUDGET;
    for (View* view : views_) view->Rebuild();
    bool arrived = PollHosts();
    GiveUpStalledHosts();
    RestartWhenReady();
    AcceptHosts();
    for (View* view : views_) view->Rebuild();
    bool sent = Dispatch();
    // A renderer that answered at once is likely to answer the next tile as
    // fast: keep collecting and handing out while its replies come.
    if (arrived)
        while (Clock::now() < deadline && AwaitReplies(deadline)) {
            arrived = PollHosts() || arrived;
            RestartWhenReady();
            sent = Dispatch() || sent;
        }
    for (const auto& renderer : renderers_) renderer->Poll();
    return arrived || sent;
}

}  // namespace Nelo::Trick
