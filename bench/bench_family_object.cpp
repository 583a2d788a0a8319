// Deleting the owned children of a parent that also holds children it does
// not own: the time grows with the number of children, whether the others
// sort before the owned ones or after them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/family_object.h"

namespace {

void BM_DeleteOwnedChildren(benchmark::State& state, bool others_first) {
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Nelo::FamilyObject parent;
        // Children are kept by address: the lower half is the one not owned
        // when the others come first.
        std::vector<Nelo::FamilyObject*> children(2 * count);
        for (auto& child : children) child = new Nelo::FamilyObject;
        std::sort(children.begin(), children.end());
        std::vector<std::unique_ptr<Nelo::FamilyObject>> others;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const bool owned = (i < count) != others_first;
            children[i]->SetParent(&parent, owned);
            if (!owned) others.emplace_back(children[i]);
        }
        state.ResumeTiming();
        try {
            parent.DeleteChildren();
        } catch (const Nelo::Exception&) {
            // The others are still attached, as expected.
        }
        state.PauseTiming();
        others.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(static_cast<std::int64_t>(count));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

// Doubling sizes, up to 40,000 children of each kind.
void Sizes(benchmark::internal::Benchmark* family) {
    for (int count : {5000, 10000, 20000, 40000}) family->Arg(count);
    family->Unit(benchmark::kMillisecond)->Complexity();
}
BENCHMARK_CAPTURE(BM_DeleteOwnedChildren, others_first, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_DeleteOwnedChildren, others_last, false)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
