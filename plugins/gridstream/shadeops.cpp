#include "plugins/gridstream/shadeops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugins/gridstream/geo_stream.h"

extern "C" const VireoShadeop kw_vireo_stream_shadeops[] = {
    {"float kw_vireo_stream_start ()", "", ""},
    {"float kw_vireo_stream_single (string,float)", "", ""},
    {"float kw_vireo_stream_triple (string,point)", "", ""},
    {"float kw_vireo_stream_triple (string,vector)", "", ""},
    {"float kw_vireo_stream_triple (string,normal)", "", ""},
    {"float kw_vireo_stream_triple (string,color)", "", ""},
    {"", nullptr, nullptr},
};

namespace {

using namespace Vireo::GeoStream;

constexpr int STRING_TYPE = 2;

// The channels collected since the last start call, and the file they go to.
class State : public ChannelSet {
public:
    // Asks the renderer for the file name and creates the file pair; null
    // once the failure is reported.
    static std::unique_ptr<State> Create();

    // At unload or exit: the last batch, then the trailer. Nothing here ends
    // the process, which may be ending already: a bad batch is reported and
    // dropped.
    ~State() {
        Finish();
        file_.Close();
    }

    // Writes out and forgets the batch collected so far; false once a failure
    // is reported.
    bool Finish() {
        if (Empty()) return true;
        const bool written = WriteBatch();
        Clear();
        return written;
    }

private:
    explicit State(const std::string& name) : file_(name) {}

    bool WriteBatch() {
        const Channel* control = Find("control");
        const auto grids = Grids(control ? std::span<const float>(control->values) : std::span<const float>());
        if (!grids) return false;
        if (grids->empty()) return true;
        std::size_t points = 0;
        for (GridSize grid : *grids) points += grid.Points();
        // Every channel is checked before the first byte of the batch goes out.
        const Channel* p = Find("P");
        if (!p || p->values.empty()) {
            Report("no P");
            return false;
        }
        if (const Channel* short_channel = ShortChannel(*this, points)) {
            Report("short channel: " + Printable(short_channel->name));
            return false;
        }
        std::size_t offset = 0;
        for (GridSize grid : *grids) {
            if (!file_.OutputGrid(*this, grid, offset)) return false;
            offset += grid.Points();
        }
        return file_.Flush();
    }

    File file_;
};

std::unique_ptr<State> State::Create() {
    char* name = nullptr;
    int type = 0;
    int count = 0;
    if (RxOption("user:vireo_stream_filename", &name, sizeof name, &type, &count) != 0 || type != STRING_TYPE ||
        count != 1 || !name) {
        Report("filename failed");
        return nullptr;
    }
    Report("filename: " + Printable(name));
    std::unique_ptr<State> state(new State(name));
    if (!state->file_.Open()) return nullptr;
    return state;
}

// Owns the process's one state, created on the first call, destroyed when
// the library is unloaded or the process exits. Shading threads take turns.
class Owner {
public:
    ~Owner() {
        std::lock_guard lock(mutex_);
        state_.reset();
    }

    // Runs the operation on the state and stores the result. A failure,
    // already reported, ends the process once the lock is released, so that
    // this destructor can flush at exit.
    template <class Operation>
    void Run(const char* function, int argc, void** argv, int arguments, Operation operation) {
        bool done = false;
        {
            std::lock_guard lock(mutex_);
            if (argc < arguments || !argv || !argv[0] ||
                (arguments > 1 && (!argv[1] || !*static_cast<char**>(argv[1]) || !argv[2]))) {
                Report(std::string("bad arguments: ") + function);
            } else {
                if (!state_) state_ = State::Create();
                done = state_ && operation(*state_);
                // drand48 keeps one state for the process; a double just
                // below 1 would round up to 1 as a float.
                *static_cast<float*>(argv[0]) = std::min(static_cast<float>(drand48()), std::nextafter(1.0f, 0.0f));
            }
        }
        if (!done) std::exit(1);
    }

private:
    std::mutex mutex_;
    std::unique_ptr<State> state_;
};

Owner owner;

}  // namespace

extern "C" int kw_vireo_stream_start(void*, int argc, void** argv) {
    owner.Run("kw_vireo_stream_start", argc, argv, 1, [](State& state) { return state.Finish(); });
    return 0;
}

extern "C" int kw_vireo_stream_single(void*, int argc, void** argv) {
    owner.Run("kw_vireo_stream_single", argc, argv, 3, [argv](State& state) {
        const float* value = static_cast<const float*>(argv[2]);
        state.FindChannel(*static_cast<char**>(argv[1]), false).values.push_back(*value);
        return true;
    });
    return 0;
}

extern "C" int kw_vireo_stream_triple(void*, int argc, void** argv) {
    owner.Run("kw_vireo_stream_triple", argc, argv, 3, [argv](State& state) {
        const float* value = static_cast<const float*>(argv[2]);
        std::vector<float>& values = state.FindChannel(*static_cast<char**>(argv[1]), true).values;
        values.insert(values.end(), value, value + 3);
        return true;
    });
    return 0;
}
