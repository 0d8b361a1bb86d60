// SPDX-License-Identifier: GPL-3.0-or-later
// ReplayGain measuring speed: 12 four-minute tracks (lame VBR of pink noise and tones, made
// once into FOLDER) decoded and measured with libmpg123 + libebur128 on 1, 2, 4, 6 and every
// core (the best of three runs each), then the same files through loudgain (analysis only)
// and ffmpeg's ebur128 filter (one process per file, one after the other, and as many at a
// time as there are cores), in the same run. Prints the times, the speed-up over one thread
// and each tool's time divided by Tavrin's on six cores (goal: under 2 s on six cores).
//   bench_loudness [FOLDER]   (default $TMPDIR/tavrin-bench-loudness; the tracks are kept)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "loudness/loudness.h"

using namespace tavrin;
namespace fs = std::filesystem;

namespace {

constexpr int kTracks = 12;
constexpr int kSeconds = 240;

double Seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Have(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The shell word of a path.
std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> MakeTracks(const std::string& folder) {
    fs::create_directories(folder);
    std::vector<std::string> paths;
    std::string script;
    for (int i = 0; i < kTracks; ++i) {
        const std::string mp3 = folder + "/track" + std::to_string(10 + i) + ".mp3";
        paths.push_back(mp3);
        if (fs::exists(mp3))
            continue;
        // Pink noise under two tones, each track at its own level and pitch.
        const std::string source = "anoisesrc=d=" + std::to_string(kSeconds) +
                                   ":c=pink:r=44100:a=" + std::to_string(0.05 + 0.03 * i) +
                                   ",aformat=channel_layouts=stereo[n];" +
                                   "sine=f=" + std::to_string(220 + 40 * i) +
                                   ":r=44100:d=" + std::to_string(kSeconds) +
                                   ",aformat=channel_layouts=stereo[t];[n][t]amix=inputs=2";
        script += "(ffmpeg -v error -y -filter_complex " + Quoted(source) + " -f wav - | lame " +
                  "--quiet -V 2 - " + Quoted(mp3) + ") & ";
    }
    if (!script.empty()) {
        std::printf("making %d tracks of %d s in %s ...\n", kTracks, kSeconds, folder.c_str());
        std::fflush(stdout);
        if (std::system((script + "wait").c_str()) != 0)
            std::fprintf(stderr, "making the tracks failed\n");
    }
    return paths;
}

double Best(const std::function<void()>& run, int rounds = 3) {
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, Seconds(start));
    }
    return best;
}

// The time of a shell command, the best of `rounds`.
double Command(const std::string& command, int rounds = 1) {
    return Best([&] { (void)std::system(("( " + command + " ) >/dev/null 2>&1").c_str()); },
                rounds);
}

} // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder =
        argc > 1 ? argv[1] : std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrin-bench-loudness";
    if (!Have("ffmpeg") || !Have("lame")) {
        std::fprintf(stderr, "needs ffmpeg and lame\n");
        return 1;
    }
    const std::vector<std::string> paths = MakeTracks(folder);
    const int cores = LoudnessThreads();
    std::printf("%d tracks x %d s, %d cores usable; load average before: ", kTracks, kSeconds,
                cores);
    std::fflush(stdout);
    (void)std::system("cut -d' ' -f1-3 /proc/loadavg");

    // Warm the page cache once.
    (void)MeasureFiles(paths, {}, {}, cores);
    std::vector<int> threads = {1, 2, 4, 6};
    if (cores != 1 && cores != 2 && cores != 4 && cores != 6)
        threads.push_back(cores);
    double one = 0, six = 0;
    for (int n : threads) {
        if (n > cores)
            continue;
        const double t = Best([&] {
            for (const TrackLoudness& r : MeasureFiles(paths, {}, {}, n))
                if (!r.measured)
                    std::fprintf(stderr, "not measured: %s\n", r.error.c_str());
        });
        if (n == 1)
            one = t;
        if (n == 6)
            six = t;
        std::printf("tavrin  %2d thread(s): %6.2f s   %5.2fx over one thread\n", n, t,
                    one > 0 ? one / t : 1.0);
    }
    const double truePeak = Best([&] { (void)MeasureFiles(paths, {.truePeak = true}, {}, 6); });
    std::printf("tavrin   6 threads, true peak: %6.2f s\n", truePeak);
    if (six <= 0)
        six = one;

    std::string files;
    for (const std::string& p : paths)
        files += " " + Quoted(p);
    if (Have("loudgain")) {
        const double t = Command("loudgain -q -O" + files);
        std::printf("loudgain (analysis, one process): %6.2f s   %5.1fx tavrin on 6 threads\n", t,
                    t / six);
    }
    std::string each, parallel;
    for (const std::string& p : paths) {
        const std::string one = "ffmpeg -nostats -i " + Quoted(p) + " -af ebur128 -f null -";
        each += one + "; ";
        parallel += "(" + one + " >/dev/null 2>&1) & ";
    }
    const double ffSequential = Command(each);
    const double ffParallel = Command(parallel + "wait");
    std::printf("ffmpeg -af ebur128, one file after the other: %6.2f s   %5.1fx tavrin\n",
                ffSequential, ffSequential / six);
    std::printf("ffmpeg -af ebur128, all files at once:        %6.2f s   %5.1fx tavrin\n",
                ffParallel, ffParallel / six);
    std::printf("load average after: ");
    std::fflush(stdout);
    (void)std::system("cut -d' ' -f1-3 /proc/loadavg");
    return 0;
}
