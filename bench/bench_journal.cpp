// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of the undo journal: Mass Tag over 1,000 files (an ID3v2.3 tag with room to grow,
// 40 audio frames, an ID3v1 trailer) with the journal off and on, alternating, the best of
// five runs each. Prints both times and their ratio (goal: at most 1.5).
//   bench_journal [FILES] [FOLDER]   (FOLDER: where the files and the journal go; default $TMPDIR)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/folder_scan.h"
#include "journal/journal.h"
#include "ops/write_tags.h"

using namespace tavrin;

namespace {

// Drops each message, so that the runs neither print nor spend time on notices.
class QuietNotifier : public Notifier {
  public:
    void notify(const std::string&, NoticeKind) override {}
};

// Stores a size with seven bits per byte and the top bit clear, so no size byte can look like the
// 0xFF of a frame sync. Bits above 28 are lost. For example, 300 = 2 * 128 + 44 becomes 00 00 02
// 2C.
std::string syncsafe(uint32_t n) {
    return {char((n >> 21) & 0x7f), char((n >> 14) & 0x7f), char((n >> 7) & 0x7f), char(n & 0x7f)};
}

// The leading zero byte of the data is the text encoding (ISO-8859-1) and counts towards the size:
// "Artist" gives 7. ID3v2.3 frame sizes are plain big-endian, unlike the tag size; the last two
// header bytes are the frame flags.
std::string frame23(const std::string& id, const std::string& text) {
    std::string data = std::string(1, '\0') + text;
    uint32_t n = uint32_t(data.size());
    return id + std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n), 0, 0} + data;
}

std::string mp3File(int i) {
    std::string frames = frame23("TIT2", "Title " + std::to_string(i)) + frame23("TPE1", "Artist") +
                         frame23("TALB", "Album");
    const std::string padding(2048, '\0');
    std::string out = "ID3\x03" + std::string(2, '\0') +
                      syncsafe(uint32_t(frames.size() + padding.size())) + frames + padding;
    // MPEG-1 Layer III, 128 kbps, 44.1 kHz: 417-byte frames.
    std::string frame(417, '\x55');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x00';
    for (int f = 0; f < 40; ++f)
        out += frame;
    std::string v1(128, '\0');
    v1.replace(0, 3, "TAG");
    v1.replace(3, 5, "Title");
    out += v1;
    return out;
}

double runMassTag(const std::string& folder, Journal* journal, int round) {
    TrackCatalogue cat;
    NullProgress quiet;
    LoadFolder(cat, folder, false, ScanHooks{}, quiet);
    QuietNotifier notifier;
    bool ready = true;
    BatchContext ctx{cat, notifier, quiet, &ready, false};
    ctx.journal = journal;
    std::vector<int> rows(size_t(cat.rowCount(ListId::v2)));
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r] = int(r);
    TagBoxValues box;
    box.texts[TagField::artist] = "Artist " + std::to_string(round);
    box.texts[TagField::album] = "Album " + std::to_string(round);
    box.texts[TagField::comment] = "Round " + std::to_string(round);
    box.ticked = FieldSet::Of(TagField::artist).with(TagField::album).with(TagField::comment);
    const auto start = std::chrono::steady_clock::now();
    MassTag(ctx, ListId::v2, rows, box);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::string parent =
        argc > 2 ? argv[2] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string root = parent + "/tavrin-bench-journal-XXXXXX";
    if (!::mkdtemp(root.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string folder = root + "/files";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        std::ofstream out(folder + "/" + std::to_string(100000 + i) + ".mp3", std::ios::binary);
        out << mp3File(i);
    }
    JournalOptions options;
    options.path = root + "/state/tavrin/journal.sqlite";
    Journal journal(options);

    double off = 1e9, on = 1e9;
    for (int round = 0; round < 5; ++round) {
        off = std::min(off, runMassTag(folder, nullptr, 2 * round));
        on = std::min(on, runMassTag(folder, &journal, 2 * round + 1));
    }
    std::printf("mass tagging %d files: journal off %.3f s, on %.3f s, ratio %.2f (goal <= 1.5)\n",
                count, off, on, on / off);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
