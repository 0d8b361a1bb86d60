// SPDX-License-Identifier: GPL-3.0-or-later
// The window's folder load against the engine's: the real main window (offscreen) loads a
// folder of small generated MP3 files with Refresh, and tavrin-cli exports the same folder.
// Prints both times, their ratio (goal: at most 1.5) and the longest time the window's event
// loop went without serving events during the load (goal: at most 100 ms).
//   bench_window_load [COUNT...]     (default: 20000 100000)
// The corpus is bench/corpus/window-COUNT (folders of 200 files; made when missing): each file
// is eight MPEG-1 Layer III frames with, in turn, no tag, an ID3v1.1 trailer, an ID3v2.3 tag,
// an ID3v2.4 tag, or both.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_dlg.h"

using namespace tavrin;
namespace fs = std::filesystem;

namespace {

class QuietNotifier : public Notifier {
  public:
    void notify(const std::string&, NoticeKind) override {}
};

std::string be32(uint32_t n) {
    return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
}
std::string syncsafe(uint32_t n) {
    return {char((n >> 21) & 0x7f), char((n >> 14) & 0x7f), char((n >> 7) & 0x7f), char(n & 0x7f)};
}

std::string id3v2(int version, int i) {
    std::string frames;
    auto frame = [&](const std::string& id, const std::string& text) {
        std::string data = std::string(1, '\0') + text;
        uint32_t n = uint32_t(data.size());
        frames += id + (version == 4 ? syncsafe(n) : be32(n)) + std::string(2, '\0') + data;
    };
    frame("TIT2", "Title " + std::to_string(i));
    frame("TPE1", "Artist " + std::to_string(i / 200));
    frame("TALB", "Album " + std::to_string(i / 20));
    frame("TRCK", std::to_string(i % 20 + 1));
    frame(version == 4 ? "TDRC" : "TYER", std::to_string(1970 + i % 50));
    const std::string padding(256, '\0');
    return "ID3" + std::string{char(version), 0, 0} +
           syncsafe(uint32_t(frames.size() + padding.size())) + frames + padding;
}

std::string id3v1(int i) {
    std::string t(128, '\0');
    t.replace(0, 3, "TAG");
    std::string title = "Title " + std::to_string(i);
    t.replace(3, title.size(), title);
    t.replace(33, 6, "Artist");
    t.replace(63, 5, "Album");
    t.replace(93, 4, "2001");
    t[126] = char(i % 20 + 1);
    t[127] = char(i % 148);
    return t;
}

std::string mp3File(int i) {
    std::string frame(417, '\x55');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x00';
    std::string audio;
    for (int f = 0; f < 8; ++f)
        audio += frame;
    switch (i % 5) {
    case 0:
        return audio;
    case 1:
        return audio + id3v1(i);
    case 2:
        return id3v2(3, i) + audio;
    case 3:
        return id3v2(4, i) + audio;
    default:
        return id3v2(3, i) + audio + id3v1(i);
    }
}

fs::path corpus(int count) {
    fs::path dir =
        fs::path(TAVRIN_SOURCE_DIR) / "bench" / "corpus" / ("window-" + std::to_string(count));
    if (fs::exists(dir / ".complete"))
        return dir;
    fs::remove_all(dir);
    std::printf("making %s ...\n", dir.c_str());
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        char folder[64];
        std::snprintf(folder, sizeof folder, "Artist %03d/Album %03d", i / 1000, i / 200);
        fs::path sub = dir / folder;
        if (i % 200 == 0)
            fs::create_directories(sub);
        char name[64];
        std::snprintf(name, sizeof name, "%03d Track %d.mp3", i % 200, i);
        std::ofstream(sub / name, std::ios::binary) << mp3File(i);
    }
    std::ofstream(dir / ".complete") << count;
    return dir;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The best of three runs of the command line's export (after one warm-up run).
double cliTime(const fs::path& dir, const fs::path& settings) {
    std::string command = std::string("'") + TAVRIN_CLI + "' --settings '" + settings.string() +
                          "' export --recurse '" + dir.string() + "' >/dev/null";
    double best = 1e9;
    for (int run = 0; run < 4; ++run) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "tavrin-cli failed\n");
        double t = seconds(start, std::chrono::steady_clock::now());
        if (run > 0)
            best = std::min(best, t);
    }
    return best;
}

struct WindowRun {
    double seconds = 0;
    double longestGapMs = 0;
    int rows = 0;
};

// One Refresh of the real window on `dir` (with subfolders), inside the running event loop;
// a 1 ms timer notes every time the loop serves events.
WindowRun windowTime(const fs::path& dir, const fs::path& settings) {
    QuietNotifier quiet;
    CMainDlg win(settings.string());
    win.setNotifier(&quiet);
    win.initDialog();
    win.show();
    win.workingFolder = dir.string();
    win.recurse = true;

    WindowRun result;
    QElapsedTimer clock;
    qint64 lastServed = -1;
    bool measuring = false;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        qint64 now = clock.nsecsElapsed();
        if (measuring && lastServed >= 0)
            result.longestGapMs = std::max(result.longestGapMs, (now - lastServed) / 1e6);
        lastServed = now;
    });
    QTimer::singleShot(50, [&] {
        clock.start();
        lastServed = 0;
        measuring = true;
        auto start = std::chrono::steady_clock::now();
        win.refresh();
        result.seconds = seconds(start, std::chrono::steady_clock::now());
        // The step after the load, up to the next time events are served, counts too.
        QTimer::singleShot(0, [&] {
            qint64 now = clock.nsecsElapsed();
            result.longestGapMs = std::max(result.longestGapMs, (now - lastServed) / 1e6);
            measuring = false;
            QCoreApplication::quit();
        });
    });
    tick.start();
    QApplication::exec();
    tick.stop();
    result.rows = win.v1Page()->rowCount();
    win.hide();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {20000, 100000};
    fs::path scratch = fs::temp_directory_path() / ("bench-window-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    fs::path settings = scratch / "setup.ini";
    std::ofstream(settings) << "[Preferences]\nbAutoLoad=0\n";
    for (int count : counts) {
        fs::path dir = corpus(count);
        double cli = cliTime(dir, settings);
        WindowRun window = windowTime(dir, settings);
        std::printf("files=%d window=%.3fs tavrin-cli=%.3fs window/cli=%.2f longest-gap=%.0fms "
                    "rows=%d\n",
                    count, window.seconds, cli, window.seconds / cli, window.longestGapMs,
                    window.rows);
        std::fflush(stdout);
    }
    fs::remove_all(scratch);
    return 0;
}
