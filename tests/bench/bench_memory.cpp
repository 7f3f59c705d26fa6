// What the memory ledger costs every allocation of the program: the
// program's operator new and delete (a header naming the ledger in front of
// each block) against malloc and free themselves, the reference, outside any
// charge and inside one (a layer script's call), for small blocks (texts,
// points, list arrays) and a frame-sized one; compare the time per pair of
// each with the reference's of the same size, in one run.
//
// Run in a Release build:
//   build/<dir>/tests/bench_memory --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "foundation/kw_memoryledger.h"

namespace {

// Blocks allocated and freed in turns of 64, so that the allocator's caches
// see what a document's code does: several blocks live at once.
const int kBatch = 64;

template <class Allocate, class Free> void Pairs(benchmark::State& state, Allocate allocate, Free release)
{
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(kBatch);
    for (auto _ : state) {
        for (void*& b : blocks) {
            b = allocate(size);
            benchmark::DoNotOptimize(b);
        }
        for (void* b : blocks)
            release(b);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MallocFree(benchmark::State& state)
{
    Pairs(
        state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

void BM_NewDelete(benchmark::State& state)
{
    Pairs(
        state, [](size_t n) { return ::operator new(n); }, [](void* p) { ::operator delete(p); });
}

void BM_NewDeleteCharged(benchmark::State& state)
{
    KW_MemoryLedger ledger;
    KW_MemoryCharge charge(&ledger);
    Pairs(
        state, [](size_t n) { return ::operator new(n); }, [](void* p) { ::operator delete(p); });
}

BENCHMARK(BM_MallocFree)->Arg(24)->Arg(200)->Arg(4096)->Arg(640 * 480 * 4);
BENCHMARK(BM_NewDelete)->Arg(24)->Arg(200)->Arg(4096)->Arg(640 * 480 * 4);
BENCHMARK(BM_NewDeleteCharged)->Arg(24)->Arg(200)->Arg(4096)->Arg(640 * 480 * 4);

} // namespace
