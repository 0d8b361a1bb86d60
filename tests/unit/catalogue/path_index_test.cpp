// SPDX-License-Identifier: GPL-3.0-or-later
// The path lookups of the catalogue (the row of a file in either list, what a batch asks after
// every file) against a plain scan of the rows, while the catalogue changes the ways the
// program changes it: renames through setPath, renames behind its back through the FileRef,
// sorting, dropped rows, a new load, paths loaded twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "catalogue/folder_scan.h"
#include "catalogue/track_catalogue.h"

namespace tavrin {
namespace {

int ScanForRow(const TrackCatalogue& cat, ListId list, const std::string& path) {
    const std::vector<int>& rows = cat.rows(list);
    for (size_t r = 0; r < rows.size(); ++r) {
        const int i = rows[r];
        if (i >= 0 && static_cast<size_t>(i) < cat.refs.size() && cat.refs[size_t(i)].path == path)
            return static_cast<int>(r);
    }
    return -1;
}

void Load(TrackCatalogue& cat, int n, const std::string& prefix = "/m/") {
    cat.clear();
    cat.resize(n);
    for (int i = 0; i < n; ++i) {
        const std::string name = "f" + std::to_string(i) + ".mp3";
        cat.setEntry(i, FileRef{name, prefix + name}, FileState{}, Id3v1Fields{}, Id3v2Fields{},
                     MpegFields{});
    }
    cat.count = n;
    cat.link();
}

void ExpectLookupsAgree(const TrackCatalogue& cat, const std::vector<std::string>& paths) {
    for (const std::string& p : paths)
        for (ListId list : {ListId::v1, ListId::v2})
            ASSERT_EQ(FindRowByPath(cat, list, p), ScanForRow(cat, list, p)) << p;
}

TEST(CataloguePathIndex, LookupsAgreeWithAScanWhateverChanges) {
    std::mt19937 rng(7);
    TrackCatalogue cat;
    Load(cat, 300);
    std::vector<std::string> asked;
    for (int i = 0; i < 320; ++i) // some never loaded
        asked.push_back("/m/f" + std::to_string(i) + ".mp3");
    for (int step = 0; step < 400; ++step) {
        const int n = static_cast<int>(cat.refs.size());
        const int i = n ? static_cast<int>(rng() % unsigned(n)) : 0;
        const std::string renamed = "/m/r" + std::to_string(step) + ".mp3";
        switch (rng() % 7) {
        case 0: // Rename File, a batch rename
            cat.setPath(i, renamed);
            asked.push_back(renamed);
            break;
        case 1: // a rename that only changed the record
            cat.refs[size_t(i)].path = renamed;
            asked.push_back(renamed);
            break;
        case 2: // a sort of one list
            std::shuffle(cat.v1Rows.begin(), cat.v1Rows.end(), rng);
            break;
        case 3: // a deleted file's row dropped from a list
            if (!cat.v2Rows.empty())
                cat.v2Rows.erase(cat.v2Rows.begin() + rng() % cat.v2Rows.size());
            break;
        case 4: // a rename back to a name in use: two entries share a path for a while
            cat.setPath(i, cat.refs[size_t(rng() % unsigned(n))].path);
            break;
        case 5: // rename every file (a batch over the whole list)
            for (int k = 0; k < n; ++k)
                cat.setPath(k, "/m/all" + std::to_string(step) + "-" + std::to_string(k));
            asked.push_back("/m/all" + std::to_string(step) + "-0");
            asked.push_back("/m/all" + std::to_string(step) + "-" + std::to_string(n - 1));
            break;
        case 6:
            if (step % 50 == 0) { // a new load
                Load(cat, 200 + step % 3, "/n/");
                asked.push_back("/n/f0.mp3");
                asked.push_back("/n/f199.mp3");
            }
            break;
        }
        if (step % 10 == 0)
            ExpectLookupsAgree(cat, asked);
        else
            ExpectLookupsAgree(cat, {asked.back(), cat.refs.empty() ? "" : cat.refs[0].path});
    }
}

TEST(CataloguePathIndex, EveryLoadedFileIsFoundInBothLists) {
    TrackCatalogue cat;
    Load(cat, 2000);
    std::reverse(cat.v2Rows.begin(), cat.v2Rows.end());
    for (int i = 0; i < 2000; ++i) {
        const std::string p = "/m/f" + std::to_string(i) + ".mp3";
        EXPECT_EQ(cat.indexOfPath(p), i);
        EXPECT_EQ(FindRowByPath(cat, ListId::v1, p), i);
        EXPECT_EQ(FindRowByPath(cat, ListId::v2, p), 1999 - i);
    }
    EXPECT_EQ(FindRowByPath(cat, ListId::v1, "/m/none.mp3"), -1);
    cat.setPath(5, "/m/moved/x.mp3");
    EXPECT_EQ(cat.refs[5].name, "x.mp3");
    EXPECT_EQ(FindRowByPath(cat, ListId::v1, "/m/moved/x.mp3"), 5);
    EXPECT_EQ(FindRowByPath(cat, ListId::v1, "/m/f5.mp3"), -1);
}

} // namespace
} // namespace tavrin
