// The sound player's output callback (one 256-frame buffer of a stereo
// 44.1 kHz sound, at normal and half speed; a buffer lasts 5.8 ms of real
// time) and the level of one frame's stretch (1/24 s) as the timeline asks
// for per column.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "graphics/kw_sound_player.h"
#include "tests/graphics/sound_test_support.h"

namespace {

const int kRate = 44100;

// A stereo sound of ten seconds in a temporary file, loaded into a player on
// an output that the benchmark pulls buffers from.
struct Fixture {
    Fixture()
    {
        path = "/tmp/tavu_bench_sound_" + std::to_string(getpid()) + ".wav";
        std::vector<float> samples(2 * 10 * kRate);
        for (size_t i = 0; i < samples.size(); i++)
            samples[i] = static_cast<float>(static_cast<int>(i % 2000) - 1000) / 1024.0f;
        soundtest::WriteFloats(path, 2, kRate, samples);
        player.reset(new KW_SoundPlayer(path.c_str(), &output));
        std::remove(path.c_str());
    }
    std::string path;
    soundtest::FakeOutput output;
    std::unique_ptr<KW_SoundPlayer> player;
};

void BM_OutputCallback(benchmark::State& state)
{
    Fixture f;
    f.player->Play(true);
    f.player->SetRate(state.range(0) == 1 ? 1.0f : 0.5f);
    std::vector<float> out(2 * KW_SoundPlayer::kFramesPerBuffer);
    for (auto _ : state) {
        KW_SoundPlayer::OutputCallback(out.data(), KW_SoundPlayer::kFramesPerBuffer, f.player.get());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * KW_SoundPlayer::kFramesPerBuffer);
}
BENCHMARK(BM_OutputCallback)->Arg(1)->Arg(2);

void BM_LevelOfAFrame(benchmark::State& state)
{
    Fixture f;
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.player->Level(t, 1.0f / 24.0f));
        t = t < 9.0f ? t + 1.0f / 24.0f : 0.0f;
    }
}
BENCHMARK(BM_LevelOfAFrame);

} // namespace
