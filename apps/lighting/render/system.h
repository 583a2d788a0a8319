#pragma once
// The hub of the progressive refinement link. A render system listens on a
// port of its own on the loopback address for the renderer processes it
// starts, keeps one host per accepted connection, holds the renderer
// parameter values, and knows the views that show its picture. Each update
// collects finished tiles, restarts refinement where the camera or the
// parameters changed, accepts new renderers and gives the most urgent
// outstanding tiles to idle hosts.

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "apps/lighting/render/host.h"
#include "apps/lighting/render/peer_socket.h"
#include "apps/lighting/render/progressive_buffer.h"
#include "apps/lighting/render/renderer.h"
#include "apps/lighting/render/tcp_socket.h"
#include "core/matrix.h"
#include "core/vector.h"
#include "gl/camera.h"

namespace Nelo::Trick {

class System;

// One view's refined picture over a system.
class View {
public:
    explicit View(System* system);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Stored; nothing happens until the next Rebuild or Draw.
    void SetSize(const Vector2<int>& size);
    void SetCamera(const Camera& camera);
    // A buffer of the current size, (width + 1) x (height + 1) samples.
    void Rebuild();
    void SetLevelOffset(int offset);
    // The picture in view pixels, in the caller's GL transform.
    void Draw();

    ProgressiveBuffer* Buffer() const { return buffer_.get(); }
    const Vector2<int>& Size() const { return size_; }
    const Camera& GetCamera() const { return camera_; }
    int Generation() const { return generation_; }
    int AcceptedGeneration() const { return accepted_generation_; }
    void SetAcceptedGeneration(int generation) { accepted_generation_ = generation; }
    bool RestartPending() const { return restart_; }
    bool ScanOrder() const { return scan_order_; }
    // The picture starts over at the next update that finds the system ready.
    void SetRestart() { restart_ = true; }
    // Carries out the restart: the coarsest tiles outstanding, replies
    // requested before dropped.
    void Restart();

private:
    int level_offset_ = 1;
    Matrix last_camera_matrix_;
    std::unique_ptr<ProgressiveBuffer> buffer_;
    int extra_levels_ = 3;
    int tile_size_ = 64;
    bool debug_overlay_ = false;
    bool scan_order_ = false;
    Vector2<int> size_{640, 480};
    System* system_;
    Camera camera_;
    bool restart_ = false;
    int generation_ = 0;
    int accepted_generation_ = -1;
};

class System {
public:
    // The first port of the process; each system takes the next one.
    static constexpr int FIRST_PORT = 7178;
    // For tests: the port the next system takes, counting on from there.
    static void SetNextPort(int port);
    // A connection that has never completed a reply and has left part of
    // what it was sent unread is given up when its first reply takes longer
    // than this while another renderer waits idle; one that reads its
    // requests is rendering and keeps its tile, however long it takes. Its
    // tile, once it has waited this long, may also be asked of a renderer
    // that waits idle, and the first reply to come fills it; a copy left
    // unread this long is handed on to the next idle renderer in turn.
    static constexpr std::chrono::seconds FIRST_REPLY_LIMIT{20};
    // For tests: the first-reply limit of the systems made from now on.
    static void SetFirstReplyLimit(std::chrono::milliseconds limit);
    // Far more renderers than a scene starts; past it the oldest connection
    // that never answered and never took or never read a request, or else
    // one that has left an overdue request unread (named in a warning),
    // gives its place to the new one, which is refused when there is none.
    static constexpr std::size_t MAX_HOSTS = 64;
    // How long one update may go on collecting replies and handing out
    // tiles while they keep coming, so that a fast renderer is not held to
    // one tile per tick and the interface still answers between ticks; and
    // how long one pass of accepts may take, the rest waiting in the
    // listen backlog for the next.
    static constexpr std::chrono::milliseconds UPDATE_BUDGET{5};

    // Listens on the next port of 127.0.0.1; a port that is taken raises.
    System();
    virtual ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Grows the table to the index (new values 0); false when the value is
    // already there (NaN counting as equal to anything).
    bool SetVariable(int index, float value);
    void MarkChanged() { changed_ = true; }
    void AddView(View* view);
    void RemoveView(View* view);
    // Accepts pending connections of our own user or root, for at most the
    // update budget.
    void AcceptHosts();
    // Gives each idle host the most urgent outstanding tile, and each host
    // still idle then a copy of an overdue one; true when a request was
    // sent.
    bool Dispatch();
    // One step of the link; true when the views should repaint.
    bool Update();
    // Takes a started renderer process.
    void AddRenderer(std::unique_ptr<Renderer> renderer);

    int Port() const { return port_; }
    const TcpSocket& Listener() const { return listener_; }
    const std::vector<float>& Variables() const { return variables_; }
    const std::vector<std::unique_ptr<Host>>& Hosts() const { return hosts_; }
    const std::vector<View*>& Views() const { return views_; }
    bool Changed() const { return changed_; }

private:
    // The host fails: its messages as one warning (none for a renderer that
    // only closed its end), its tile outstanding again unless another host
    // is asked for it too, the host gone.
    void DropHost(std::size_t index, const Exception* failure);
    void GiveUp(std::size_t index, const String& cause);
    // The first time this text comes.
    void WarnOnce(const String& text);
    bool Ready() const;
    // Polls every host, dropping the failed and closed ones; true when a
    // reply was completed.
    bool PollHosts();
    // Strangers that keep their first tile too long without reading it.
    void GiveUpStalledHosts();
    std::vector<std::unique_ptr<Host>>::iterator FirstIdle();
    // The idle host whose last reply took the least time; those that never
    // answered come last; ties go by accept order.
    std::vector<std::unique_ptr<Host>>::iterator FastestIdle();
    // Makes a request, through send, of the idle host that next picks,
    // giving up the hosts that fail on the way; false when none is left.
    template <class Next, class Send>
    bool SendToIdleHost(const Next& next, const Send& send);
    // Each idle host, the fastest first, takes a copy of one overdue tile,
    // the most urgent and then the oldest first, while no copy of it
    // counts.
    bool CopyOverdueTiles();
    // Whether the host's request is current and has waited past the limit.
    bool Overdue(const Host& host, std::chrono::steady_clock::time_point now) const;
    // The hosts asked for the same tile as this one, itself included.
    std::size_t Holders(const Host& host) const;
    // A copy counts until its host, asked at least the limit ago, has left
    // part of it unread.
    bool CopyCounts(const Host& copy, std::chrono::steady_clock::time_point now);
    // Whether the host's peer has left part of what it was sent unread, or
    // has gone.
    bool LeftUnread(const Host& host);
    // At the bound: the oldest host that never answered and either never
    // had a request or left part of one unread goes, or else the oldest
    // that left an overdue request unread, with a warning; false when none
    // can.
    bool MakeRoom(const TcpSocket& newcomer);
    // The kernel's record of a connection's peer; warns once when it has to
    // be read from the tables.
    std::optional<PeerSocket> Peer(int descriptor, std::chrono::steady_clock::time_point accepted);
    void RestartWhenReady();
    // Waits until a busy host's socket has bytes, at most until the
    // deadline; false when none came.
    bool AwaitReplies(std::chrono::steady_clock::time_point deadline) const;
    // Whether a connecting peer may render for us: a live connection of our
    // own user or root.
    bool PeerAllowed(const TcpSocket& socket);
    void WarnBound(const char* outcome, const TcpSocket& socket);

    int port_;
    TcpSocket listener_;
    std::vector<std::unique_ptr<Host>> hosts_;
    std::vector<View*> views_;
    std::vector<std::unique_ptr<Renderer>> renderers_;
    std::vector<float> variables_;
    bool changed_ = false;
    std::chrono::milliseconds first_reply_limit_;
    std::set<String> warned_;  // accept failures and refusals already warned about
    bool bound_warned_ = false;
    PeerLookup peers_;
    WorkSelection selection_;  // kept from one dispatch to the next
    // A tile due for one more copy: its first holder, which orders it, and
    // its latest, which is named when the tile goes on.
    struct DueTile {
        Host* first;
        Host* latest;
    };
    std::vector<DueTile> due_;     // likewise
    std::vector<Host*> holders_;  // likewise
};

}  // namespace Nelo::Trick
