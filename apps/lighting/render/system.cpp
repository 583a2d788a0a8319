#include "apps/lighting/render/system.h"

#include <algorithm>
#include <cmath>

#include "core/colour.h"
#include "core/errors.h"

#include <GL/gl.h>

namespace Nelo::Trick {
namespace {

int next_port = System::FIRST_PORT;

int TakePort() { return next_port++; }

// The renderers are our own children: nothing from another machine may
// read the camera or paint into the views.
constexpr const char* LOOPBACK = "127.0.0.1";

// Equal, or either is NaN.
bool SameValue(float a, float b) { return a == b || std::isnan(a) || std::isnan(b); }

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
    // A view without pixels still gets a buffer: one of 1 x 1.
    const Vector2<int> size(std::max(size_.x, 1), std::max(size_.y, 1));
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
    const Matrix frame = MirroredCameraFrame(camera_.Model());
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

System::System() : port_(TakePort()), listener_(LOOPBACK, port_, true) {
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

void System::AcceptHosts() {
    while (std::unique_ptr<TcpSocket> socket = listener_.Accept()) {
        socket->SetNonBlocking();
        hosts_.push_back(std::make_unique<Host>(std::move(socket)));
    }
}

void System::DropHost(std::size_t index, const Exception* failure) {
    Host& host = *hosts_[index];
    if (failure) {
        String text = "Renderer connection given up (" + host.Description() + ")";
        for (const String& message : failure->Messages()) text += ": " + message;
        Warning("%s", text.c_str());
    }
    host.ReturnTile();
    hosts_.erase(hosts_.begin() + std::ptrdiff_t(index));
}

bool System::Dispatch() {
    auto idle = [this] {
        return std::find_if(hosts_.begin(), hosts_.end(), [](const auto& host) { return !host->Busy(); });
    };
    if (idle() == hosts_.end()) return false;

    struct Owned {
        WorkItem item;
        View* view;
    };
    std::vector<Owned> work;
    for (View* view : views_) {
        if (!view->Buffer()) Error("Tried to dereference NULL pointer");
        for (const WorkItem& item : view->Buffer()->Work()) work.push_back({item, view});
    }
    std::sort(work.begin(), work.end(),
              [](const Owned& a, const Owned& b) { return a.item.priority > b.item.priority; });

    bool sent = false;
    for (const Owned& entry : work) {
        for (auto host = idle(); host != hosts_.end(); host = idle()) {
            entry.item.tile->requested = true;
            try {
                (*host)->SyncVariables(variables_);
                (*host)->StartRequest(entry.view, entry.item.level, entry.item.index, entry.item.box);
                sent = true;
                break;
            } catch (const Exception& failure) {
                entry.item.tile->requested = false;
                DropHost(std::size_t(host - hosts_.begin()), &failure);
            }
        }
        if (idle() == hosts_.end()) break;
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

bool System::Update() {
    for (View* view : views_) view->Rebuild();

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

    // A change that comes while a coarsest level is outstanding waits for it.
    if (Ready()) {
        if (changed_)
            for (View* view : views_) view->SetRestart();
        changed_ = false;
        for (View* view : views_)
            if (view->RestartPending()) view->Restart();
    }

    AcceptHosts();
    for (View* view : views_) view->Rebuild();
    const bool sent = Dispatch();
    for (const auto& renderer : renderers_) renderer->Poll();
    return arrived || sent;
}

}  // namespace Nelo::Trick
