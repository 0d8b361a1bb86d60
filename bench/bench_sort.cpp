// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting a list of 100,000 rows by the columns with the costliest keys (Artist with its
// album and title, FileSize with separators, FilePath, FileName). Goal: under a second each.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "catalogue/row_sort.h"

namespace {

using tavrin::TrackCatalogue;

std::string Word(std::mt19937& rng, int minLen, int maxLen) {
    static const char* const syllables[] = {"ka", "Lo", "mi", "Ré", "su", "TA", "ve", "no",
                                            "ßa", "Ol", "pe", "ri", "Му", "zo", "de", "An"};
    std::uniform_int_distribution<int> len(minLen, maxLen);
    std::uniform_int_distribution<int> pick(0, 15);
    std::string w;
    for (int i = len(rng); i > 0; --i)
        w += syllables[pick(rng)];
    return w;
}

// A catalogue of `n` files spread over a few hundred folders, few artists and albums (many
// equal first keys, so the later parts of the keys are compared too).
TrackCatalogue MakeCatalogue(int n) {
    std::mt19937 rng(42);
    TrackCatalogue cat;
    cat.resize(n);
    std::vector<std::string> artists, albums, folders;
    for (int i = 0; i < 300; ++i)
        artists.push_back(Word(rng, 1, 4));
    for (int i = 0; i < 1000; ++i)
        albums.push_back(Word(rng, 1, 5));
    for (int i = 0; i < 400; ++i)
        folders.push_back("/music/" + Word(rng, 2, 4) + "/" + Word(rng, 1, 3) + "/");
    std::uniform_int_distribution<int> a(0, 299), b(0, 999), f(0, 399), track(1, 20);
    std::uniform_int_distribution<long long> size(100000, 20000000);
    for (int i = 0; i < n; ++i) {
        std::string name = Word(rng, 2, 6) + ".mp3";
        tavrin::FileRef ref{name, folders[f(rng)] + name};
        tavrin::Id3v1Fields v1;
        v1.artist = artists[a(rng)];
        v1.album = albums[b(rng)];
        v1.title = Word(rng, 1, 5);
        v1.track = std::to_string(track(rng));
        tavrin::Id3v2Fields v2;
        v2.artist = v1.artist;
        v2.album = v1.album;
        v2.title = v1.title;
        v2.track = v1.track;
        tavrin::MpegFields mp;
        mp.fileSize = size(rng);
        cat.setEntry(i, ref, tavrin::FileState{}, v1, v2, mp);
    }
    cat.count = n;
    cat.link();
    return cat;
}

void BM_SortRows(benchmark::State& state) {
    const int column = static_cast<int>(state.range(0));
    TrackCatalogue cat = MakeCatalogue(100000);
    const std::vector<int> original = cat.v1Rows;
    for (auto _ : state) {
        state.PauseTiming();
        cat.v1Rows = original;
        state.ResumeTiming();
        tavrin::SortRows(cat, tavrin::ListId::v1, column, true);
        benchmark::DoNotOptimize(cat.v1Rows.data());
    }
}
BENCHMARK(BM_SortRows)
    ->Arg(tavrin::colFileName)
    ->Arg(tavrin::colArtist)
    ->Arg(tavrin::colAlbum)
    ->Arg(tavrin::colFileSize)
    ->Arg(tavrin::colFilePath)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
