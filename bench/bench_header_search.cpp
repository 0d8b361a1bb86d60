// SPDX-License-Identifier: GPL-3.0-or-later
// The frame-header search over a file of junk: every position is tested up to the end, so
// this is the slowest search there is. Goal: under 0.1 s for 10 MB.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "mpeg/mpeg_audio_info.h"

namespace {

constexpr size_t kJunkSize = 10 * 1024 * 1024;

// Random bytes with many 0xFF bytes, so that sync patterns and valid-looking headers are
// frequent (the expensive case), but no two headers confirm each other: wherever the search
// still finds a frame, that header is broken and the search runs again.
std::string makeJunk() {
    std::mt19937 rng(42);
    std::string junk(kJunkSize, '\0');
    for (char& c : junk) {
        unsigned v = rng();
        c = static_cast<char>((v & 7) == 0 ? 0xFF : (v >> 8));
    }
    long long from = 0;
    for (;;) {
        tavrin::CMpegAudioInfo info;
        info.AnalyzeBytes(junk, static_cast<long long>(junk.size()), from, {});
        if (info.headerPosition() < 0)
            return junk;
        from = info.headerPosition();
        junk[static_cast<size_t>(from)] = 0;
    }
}

const std::string& junk() {
    static const std::string j = makeJunk();
    return j;
}

void BM_SearchJunkInMemory(benchmark::State& state) {
    junk(); // made before the timing starts
    for (auto _ : state) {
        tavrin::CMpegAudioInfo info;
        info.AnalyzeBytes(junk(), static_cast<long long>(junk().size()), 0, {});
        benchmark::DoNotOptimize(info.headerPosition());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kJunkSize);
}
BENCHMARK(BM_SearchJunkInMemory)->Unit(benchmark::kMillisecond);

// The same from a file: Analyze reads the head and then blocks.
void BM_SearchJunkFile(benchmark::State& state) {
    junk();
    std::string path = "/tmp/tavrin-bench-junk-" + std::to_string(::getpid()) + ".mp3";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        state.SkipWithError("cannot write the junk file");
        return;
    }
    std::fwrite(junk().data(), 1, junk().size(), f);
    std::fclose(f);
    for (auto _ : state) {
        tavrin::CMpegAudioInfo info;
        info.Analyze(path);
        benchmark::DoNotOptimize(info.headerPosition());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kJunkSize);
    std::remove(path.c_str());
}
BENCHMARK(BM_SearchJunkFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
