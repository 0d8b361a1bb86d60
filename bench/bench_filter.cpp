// SPDX-License-Identifier: GPL-3.0-or-later
// Filtering a list of 100,000 rows as the filter box does while the user types: the lower-case
// texts of the list are made once, then each typed character parses the expression again and
// filters every row. Prints the time of the first step and of each character. Goal: at most
// 50 ms per typed character.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "catalogue/row_filter.h"

namespace {

using namespace tavrin;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string word(std::mt19937& rng) {
    static const char* const syllables[] = {"ka", "Lo", "mi", "Ré", "su", "TA", "ve", "no",
                                            "ßa", "Ol", "pe", "ri", "Му", "zo", "de", "An"};
    std::string w;
    for (int i = 1 + int(rng() % 4); i > 0; --i)
        w += syllables[rng() % 16];
    return w;
}

// 100,000 files in 400 folders with 300 artists, full ID3v1.1 and ID3v2.x fields and audio texts.
TrackCatalogue makeCatalogue(int n) {
    std::mt19937 rng(17);
    std::vector<std::string> artists, folders;
    for (int i = 0; i < 300; ++i)
        artists.push_back(word(rng) + " " + word(rng));
    for (int i = 0; i < 400; ++i)
        folders.push_back("/home/user/Music/" + word(rng) + "/" + word(rng) + "/");
    TrackCatalogue cat;
    cat.resize(n);
    for (int i = 0; i < n; ++i) {
        const std::string name =
            std::to_string(i % 20 + 1) + " " + word(rng) + " " + word(rng) + ".mp3";
        Id3v2Fields v2;
        v2.title = word(rng) + " " + word(rng);
        v2.artist = artists[rng() % 300];
        v2.album = word(rng) + " " + word(rng);
        v2.year = std::to_string(1960 + int(rng() % 60));
        v2.comment = i % 3 ? "" : "ripped by " + word(rng);
        v2.track = std::to_string(i % 20 + 1) + "/20";
        v2.genre = "Rock";
        v2.version = 3 + int(rng() % 2);
        v2.noPicture = i % 10 ? 1 : 0;
        Id3v1Fields v1;
        v1.title = v2.title.substr(0, 30);
        v1.artist = v2.artist.substr(0, 30);
        v1.album = v2.album;
        v1.year = v2.year;
        v1.track = std::to_string(i % 20 + 1);
        v1.genre = "Rock";
        MpegFields mp;
        mp.fileSize = 3000000 + int(rng() % 9000000);
        mp.headerPosition = 0;
        mp.header = 0xFFFBE040; // MPEG-1 Layer III, 320 kbps, 44100 Hz, joint stereo
        mp.xingFound = true;
        mp.xingFrames = 5000 + uint32_t(rng() % 9000);
        cat.setEntry(i, FileRef{name, folders[rng() % 400] + name}, FileState{}, v1, v2, mp);
    }
    cat.count = n;
    cat.link();
    return cat;
}

} // namespace

int main() {
    const int rows = 100000;
    TrackCatalogue cat = makeCatalogue(rows);
    for (ListId list : {ListId::v2, ListId::v1}) {
        std::printf("%s list, %d rows\n", list == ListId::v2 ? "ID3v2.x" : "ID3v1.1", rows);
        auto start = Clock::now();
        FilterTexts texts;
        texts.build(cat, list);
        std::printf("  lower-case texts made once: %.1f ms\n", msSince(start));
        for (const std::string typed :
             {std::string("kalo mi"), std::string("Artist:\"ka ri\" -has:picture"),
              std::string("-Comment:\"\" version:2.4 ßa")}) {
            double worst = 0, total = 0;
            size_t shown = 0;
            for (size_t n = 1; n <= typed.size(); ++n) {
                start = Clock::now();
                try {
                    const RowFilter filter = RowFilter::Parse(typed.substr(0, n), cat, list);
                    shown = MatchingRows(filter, cat, list, &texts).size();
                } catch (const FilterSyntaxError&) {
                    // a half-typed expression (an open quote): the list stays as it was
                }
                const double ms = msSince(start);
                worst = std::max(worst, ms);
                total += ms;
            }
            std::printf("  typing \"%s\": %.2f ms per character on average, %.2f ms at worst "
                        "(goal <= 50), %zu rows shown\n",
                        typed.c_str(), total / double(typed.size()), worst, shown);
        }
    }
    return 0;
}
