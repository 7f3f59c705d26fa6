// The particle simulation: one frame forward (playback and rendering), a
// jump of 48 frames forward and 48 back (scrubbing), and the reset of frame
// 0 with its full-speed start, for pools of 1000 and 10000 particles that
// live 24 frames, with and without a depth range (which keeps the pool
// sorted by distance).
//
// Run in a Release build:
//   build/<dir>/tests/bench_particles
#include <benchmark/benchmark.h>

#include "lib_tavu/particlelayer.h"

namespace {

const int kLifetime = 24;
const int kJump = 48;

std::unique_ptr<ParticleLayer> NewSwarm(int count, bool deep)
{
    std::unique_ptr<ParticleLayer> p(new ParticleLayer);
    for (int i = 0; i < 3; i++)
        p->AddLayer(TavuLayer::CreateLayer(LT_GROUP));
    p->SetNumParticles(count, count / 5);
    p->SetLifetime(kLifetime);
    p->SetDamping(0.5f);
    if (deep)
        p->SetSourceDimensions(KW_Vector3(0.2f, 0.2f, 0.5f));
    p->SetRandomSeed(4242);
    return p;
}

void BM_ParticleStep(benchmark::State& state)
{
    auto p = NewSwarm(static_cast<int>(state.range(0)), state.range(1) != 0);
    int frame = 1;
    for (auto _ : state)
        p->SetCurFrame(frame++);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParticleStep)->ArgsProduct({{1000, 10000}, {0, 1}});

void BM_ParticleJump(benchmark::State& state)
{
    auto p = NewSwarm(static_cast<int>(state.range(0)), false);
    p->SetCurFrame(100);
    bool forward = true;
    for (auto _ : state) {
        p->SetCurFrame(forward ? 100 + kJump : 100);
        forward = !forward;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * kJump);
}
BENCHMARK(BM_ParticleJump)->Arg(1000)->Arg(10000);

void BM_ParticleReset(benchmark::State& state)
{
    auto p = NewSwarm(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        p->SetCurFrame(1);
        p->SetCurFrame(0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParticleReset)->ArgsProduct({{1000, 10000}, {0, 1}});

} // namespace
