// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/export_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fault_injection.h"
#include "support/recorders.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using test::ReadFileText;
using test::RecordingNotifier;
using test::TempDir;
using test::WriteFileText;

// Three files: b.mp3 (tagged), a.mp3 (no tags), c.mp3 (a quote and UTF-8 in its title).
TrackCatalogue makeCatalogue() {
    TrackCatalogue cat;
    cat.resize(3);
    struct Entry {
        const char* name;
        const char* title;
        const char* artist;
        int noTag;
    };
    const Entry entries[] = {
        {"b.mp3", "Bee", "Band", 0}, {"a.mp3", "", "", 1}, {"c.mp3", "Say \"Ça\"", "Ünïcode", 0}};
    for (int i = 0; i < 3; ++i) {
        FileRef ref{entries[i].name, std::string("/music/") + entries[i].name};
        Id3v1Fields v1;
        v1.title = entries[i].title;
        v1.artist = entries[i].artist;
        v1.track = "0";
        v1.genre = "Other";
        v1.noTag = entries[i].noTag;
        Id3v2Fields v2;
        v2.title = entries[i].title;
        v2.noLyrics = 1;
        v2.noPicture = 0;
        v2.noTag = entries[i].noTag;
        MpegFields mp;
        mp.fileSize = 3363450;
        mp.headerPosition = 0;
        mp.header = 0xFFFB9000; // MPEG 1 Layer 3, 128 kbps, 44100 Hz
        cat.setEntry(i, ref, FileState{}, v1, v2, mp);
    }
    cat.count = 3;
    cat.link();
    return cat;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> parts;
    size_t pos = 0;
    for (;;) {
        size_t tab = line.find('\t', pos);
        parts.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
        if (tab == std::string::npos)
            return parts;
        pos = tab + 1;
    }
}

TEST(ExportList, DefaultColumnsOfTheV1List) {
    TrackCatalogue cat = makeCatalogue();
    std::string text = ExportText(cat, ListId::v1, cat.v1ExportColumns, {0, 1});
    std::vector<std::string> lines = splitLines(text);
    ASSERT_EQ(lines.size(), 3u);
    std::vector<std::string> header = splitTabs(lines[0]);
    ASSERT_EQ(header.size(), 22u);
    EXPECT_EQ(header.front(), "\"FileName\"");
    EXPECT_EQ(header.back(), "\"Emphasis\"");
    for (const std::string& line : lines) {
        EXPECT_EQ(splitTabs(line).size(), 22u);
        EXPECT_NE(line.back(), '\t');
        EXPECT_EQ(line.back(), '"');
    }
    std::vector<std::string> first = splitTabs(lines[1]);
    EXPECT_EQ(first[colFileName], "\"b.mp3\"");
    EXPECT_EQ(first[colFileSize], "\"3,363,450 bytes\"");
    EXPECT_EQ(first[colTagInfo], "\"ID3v1.1 Tag\"");
    std::vector<std::string> second = splitTabs(lines[2]);
    EXPECT_EQ(second[colTitle], "\"\""); // an empty cell is two double quotes
    EXPECT_EQ(second[colTagInfo], "\"No ID3v1.1 Tag\"");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(ExportList, ChosenColumnsInTheirOrderAndV2Columns) {
    TrackCatalogue cat = makeCatalogue();
    EXPECT_EQ(ExportText(cat, ListId::v1, {colArtist, colTitle}, {0}),
              "\"Artist\"\t\"Title\"\r\n\"Band\"\t\"Bee\"\r\n");
    EXPECT_EQ(ExportText(cat, ListId::v2, {colLyrics, colPicture, colV2Status}, {0}),
              "\"Lyrics\"\t\"Picture\"\t\"Status\"\r\n\"No\"\t\"Yes\"\t\"\"\r\n");
    EXPECT_EQ(ExportText(cat, ListId::v1, {}, {0}), "");
    EXPECT_EQ(ExportLine(cat, ListId::v1, {}, 0), "");
}

TEST(ExportList, RowsFollowTheScreenOrderNotTheSelectionOrder) {
    TrackCatalogue cat = makeCatalogue();
    // Sort the list by name: a.mp3, b.mp3, c.mp3.
    cat.v1Rows = {1, 0, 2};
    std::string text = ExportText(cat, ListId::v1, {colFileName}, {2, 0, 2, 1});
    EXPECT_EQ(text, "\"FileName\"\r\n\"a.mp3\"\r\n\"b.mp3\"\r\n\"c.mp3\"\r\n");
}

TEST(ExportList, ValuesAreWrittenUnchanged) {
    TrackCatalogue cat = makeCatalogue();
    EXPECT_EQ(ExportLine(cat, ListId::v1, {colTitle, colArtist}, 2),
              "\"Say \"Ça\"\"\t\"Ünïcode\"\r\n");
}

class ExportFileTest : public ::testing::Test {
  protected:
    TempDir dir;
    TrackCatalogue cat = makeCatalogue();
    RecordingNotifier notifier;
};

TEST_F(ExportFileTest, WritesTheTextAsUtf8) {
    std::string path = dir.file("list.TXT");
    EXPECT_EQ(ExportToFile(cat, ListId::v1, {2}, path, true, notifier), ExportOutcome::written);
    EXPECT_EQ(ReadFileText(path), ExportText(cat, ListId::v1, cat.v1ExportColumns, {2}));
    EXPECT_TRUE(notifier.notices.empty());
    // Replacing an existing file.
    EXPECT_EQ(ExportToFile(cat, ListId::v1, {0}, path, true, notifier), ExportOutcome::written);
    EXPECT_EQ(ReadFileText(path), ExportText(cat, ListId::v1, cat.v1ExportColumns, {0}));
}

TEST_F(ExportFileTest, NothingIsWrittenWithoutSelectionColumnsOrTxtName) {
    std::string path = dir.file("list.txt");
    EXPECT_EQ(ExportToFile(cat, ListId::v1, {}, path, true, notifier), ExportOutcome::noSelection);
    ASSERT_EQ(notifier.texts(), std::vector<std::string>{"No items were selected!\n"});
    EXPECT_FALSE(std::filesystem::exists(path));

    notifier.notices.clear();
    cat.v2ExportColumns.clear();
    EXPECT_EQ(ExportToFile(cat, ListId::v2, {0}, path, true, notifier), ExportOutcome::noColumns);
    EXPECT_FALSE(std::filesystem::exists(path));

    cat = makeCatalogue();
    std::string other = dir.file("list.tsv");
    EXPECT_EQ(ExportToFile(cat, ListId::v1, {0}, other, true, notifier), ExportOutcome::notTxt);
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_TRUE(notifier.notices.empty());
    // The command line takes any name.
    EXPECT_EQ(ExportToFile(cat, ListId::v1, {0}, other, false, notifier), ExportOutcome::written);
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(ExportFileTest, AFailureKeepsTheOldFileAndIsReported) {
    std::string path = dir.file("list.txt");
    WriteFileText(path, "old contents");
    for (const char* step : {"write", "fsync", "rename", "mkstemp"}) {
        SCOPED_TRACE(step);
        notifier.notices.clear();
        {
            test::ScopedFault fault(test::FailStep(step, ENOSPC));
            EXPECT_EQ(ExportToFile(cat, ListId::v1, {0, 1}, path, true, notifier),
                      ExportOutcome::failed);
        }
        EXPECT_EQ(ReadFileText(path), "old contents");
        ASSERT_EQ(notifier.notices.size(), 1u);
        EXPECT_EQ(notifier.notices[0].kind, NoticeKind::error);
        EXPECT_NE(notifier.notices[0].text.find(path), std::string::npos);
        EXPECT_NE(notifier.notices[0].text.find("No space left on device"), std::string::npos);
        EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"list.txt"});
    }
    // A folder that does not exist.
    notifier.notices.clear();
    EXPECT_EQ(ExportToFile(cat, ListId::v1, {0}, dir.file("none/list.txt"), true, notifier),
              ExportOutcome::failed);
    EXPECT_EQ(notifier.notices.size(), 1u);
}

} // namespace
} // namespace tavrin
