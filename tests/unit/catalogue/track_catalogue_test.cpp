// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/track_catalogue.h"
#include "tags/tag_fields.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include <memory>

#include "platform/file_error.h"

namespace tavrin {
namespace {

// A file's values, every text distinct and tagged with `tag` so that rows can be told apart.
struct Entry {
    FileRef ref;
    FileState state;
    Id3v1Fields v1;
    Id3v2Fields v2;
    MpegFields mp;
};

// The state keeps its default, so the Status cell of a loaded file stays empty until a result is
// stored. Year and track are texts rather than numbers, which shows that cells pass them on as
// stored.
Entry makeEntry(const std::string& tag) {
    Entry e;
    e.ref = {tag + ".mp3", "/music/" + tag + ".mp3"};
    e.v1.title = "v1title-" + tag;
    e.v1.artist = "v1artist-" + tag;
    e.v1.album = "v1album-" + tag;
    e.v1.year = "v1year-" + tag;
    e.v1.comment = "v1comment-" + tag;
    e.v1.track = "v1track-" + tag;
    e.v1.genre = "v1genre-" + tag;
    e.v2.title = "v2title-" + tag;
    e.v2.artist = "v2artist-" + tag;
    e.v2.album = "v2album-" + tag;
    e.v2.year = "v2year-" + tag;
    e.v2.comment = "v2comment-" + tag;
    e.v2.track = "v2track-" + tag;
    e.v2.genre = "v2genre-" + tag;
    SetFieldText(e.v2, TagField::disc, "v2disc-" + tag);
    SetFieldText(e.v2, TagField::url, "v2url-" + tag);
    // MPEG 2 Layer II, 40 kbps, 24000 Hz, dual channel, CRC, copyright, emphasis 50/15 ms.
    e.mp = {.fileSize = 1234567, .headerPosition = 321, .header = 0xFFF45489};
    return e;
}

// A load as the folder scan runs it: empty, size to the counted files, fill, shrink, link.
void load(TrackCatalogue& cat, const std::vector<std::string>& tags, int counted) {
    cat.resize(0);
    cat.count = 0;
    cat.countedFiles = counted;
    cat.resize(counted);
    for (const auto& tag : tags) {
        Entry e = makeEntry(tag);
        // count is both the number of entries stored so far and the next free index, so it goes up
        // only after the entry is in place.
        cat.setEntry(cat.count, e.ref, e.state, e.v1, e.v2, e.mp);
        ++cat.count;
    }
    // Slots that were counted but never filled are cut off before link, or they would stay as
    // entries with empty names: 5 counted and 3 read leave 3.
    cat.resize(cat.count);
    cat.link();
}

TEST(TrackCatalogue, StartsEmptyWithColumnNamesAndDefaultExportColumns) {
    TrackCatalogue cat;
    EXPECT_EQ(cat.count, 0);
    EXPECT_TRUE(cat.refs.empty());
    EXPECT_EQ(cat.rowCount(ListId::v1), 0);
    EXPECT_EQ(cat.rowCount(ListId::v2), 0);

    const char* shared[] = {"FileName",  "Title",          "Artist", "Album",       "Year",
                            "Comment",   "Track",          "Genre",  "FilePath",    "TagInfo",
                            "FileSize",  "HeaderPosition", "Length", "MPEGVersion", "Bitrate",
                            "Frequency", "Mode",           "Frames", "CRC",         "Copyright",
                            "Original",  "Emphasis"};
    for (int c = 0; c < 22; ++c) {
        EXPECT_EQ(cat.columnName(ListId::v1, c), shared[c]);
        EXPECT_EQ(cat.columnName(ListId::v2, c), shared[c]);
    }
    EXPECT_EQ(cat.columnName(ListId::v1, 22), "Status");
    EXPECT_EQ(cat.columnName(ListId::v2, 22), "Lyrics");
    EXPECT_EQ(cat.columnName(ListId::v2, 23), "Picture");
    EXPECT_EQ(cat.columnName(ListId::v2, 24), "Status");
    EXPECT_EQ(cat.columnName(ListId::v1, 23), "Stream");
    EXPECT_EQ(cat.columnName(ListId::v1, 24), "AudioHash");
    EXPECT_EQ(cat.columnName(ListId::v1, 25), "");
    EXPECT_EQ(cat.columnName(ListId::v2, 36), "Stream");
    EXPECT_EQ(cat.columnName(ListId::v2, 37), "AudioHash");
    EXPECT_EQ(cat.columnName(ListId::v2, 38), "");
    EXPECT_EQ(cat.columnName(ListId::v2, -1), "");
    EXPECT_EQ(cat.columnCount(ListId::v1), 25);
    EXPECT_EQ(cat.columnCount(ListId::v2), 38);
    EXPECT_EQ(cat.columnName(ListId::v2, colTrackGain), "Track Gain");
    EXPECT_EQ(cat.columnName(ListId::v2, colAlbumGain), "Album Gain");
    // The added ID3v2 fields follow Status, so stored column settings keep their meaning.
    const char* added[] = {
        "Album Artist",      "Disc",       "Composer", "BPM", "Publisher", "Original Artist",
        "Copyright Message", "Encoded By", "URL"};
    for (int c = 25; c < 34; ++c)
        EXPECT_EQ(cat.columnName(ListId::v2, c), added[c - 25]);
    EXPECT_EQ(cat.columnOfName(ListId::v2, "album artist"), colAlbumArtist);
    EXPECT_EQ(cat.columnOfName(ListId::v2, "FILENAME"), colFileName);
    EXPECT_EQ(cat.columnOfName(ListId::v2, "AlbumArtist"), -1);
    EXPECT_EQ(cat.columnOfName(ListId::v1, "Album Artist"), -1);
    EXPECT_EQ(cat.columnOfName(ListId::v2, "Copyright"), colCopyright); // the MPEG bit

    std::vector<int> v1(22), v2(24);
    for (int i = 0; i < 24; ++i) {
        if (i < 22)
            v1[i] = i;
        v2[i] = i;
    }
    EXPECT_EQ(cat.v1ExportColumns, v1);
    EXPECT_EQ(cat.v2ExportColumns, v2);
}

TEST(TrackCatalogue, ResizeKeepsExistingEntriesAndAddsDefaults) {
    TrackCatalogue cat;
    load(cat, {"a", "b"}, 2);
    cat.resize(4);
    EXPECT_EQ(cat.refs.size(), 4u);
    EXPECT_EQ(cat.mpeg.size(), 4u);
    EXPECT_EQ(cat.v1Rows.size(), 4u);
    EXPECT_EQ(cat.refs[1].name, "b.mp3");
    EXPECT_EQ(cat.refs[3].name, "");
    EXPECT_EQ(cat.states[3].osError, 0);
    // The flags are negative, so a default entry counts as having its tags, lyrics and picture
    // until they are set to 1.
    EXPECT_EQ(cat.v1Tags[3].noTag, 0);
    EXPECT_EQ(cat.v2Tags[3].noPicture, 0);
    // The default is -1 because 0 is a real position, that of a header at the very start of a
    // file.
    EXPECT_EQ(cat.mpeg[3].headerPosition, -1);

    cat.resize(1);
    EXPECT_EQ(cat.refs.size(), 1u);
    EXPECT_EQ(cat.v2Rows.size(), 1u);
    EXPECT_EQ(cat.refs[0].name, "a.mp3");
    // count was 2 and must come down with the vectors, or a loop up to count would run past their
    // end.
    EXPECT_LE(cat.count, 1);

    cat.clear();
    EXPECT_EQ(cat.count, 0);
    EXPECT_TRUE(cat.refs.empty() && cat.states.empty() && cat.v1Tags.empty() &&
                cat.v2Tags.empty() && cat.mpeg.empty() && cat.v1Rows.empty() && cat.v2Rows.empty());
    EXPECT_EQ(cat.columnName(ListId::v1, 0), "FileName") << "column names survive clear";
}

TEST(TrackCatalogue, LinkMakesRowOrderTheCatalogueOrder) {
    TrackCatalogue cat;
    load(cat, {"a", "b", "c"}, 5); // two counted files vanished before they were read
    ASSERT_EQ(cat.count, 3);
    EXPECT_EQ(cat.refs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cat.v1Rows[i], i);
        EXPECT_EQ(cat.v2Rows[i], i);
        EXPECT_EQ(cat.v1Tags[i].index, i);
        EXPECT_EQ(cat.v2Tags[i].index, i);
        // Comparing addresses shows that refOfRow gives the stored entry itself and not a copy.
        EXPECT_EQ(&cat.refOfRow(ListId::v2, i), &cat.refs[i]);
    }
    EXPECT_EQ(cat.v1Record(2).title, "v1title-c");
    EXPECT_EQ(cat.v2Record(2).title, "v2title-c");
}

TEST(TrackCatalogue, EmptyFolderGivesNoRows) {
    TrackCatalogue cat;
    load(cat, {"a"}, 1);
    load(cat, {}, 0);
    EXPECT_EQ(cat.count, 0);
    EXPECT_TRUE(cat.refs.empty() && cat.v1Rows.empty() && cat.v2Rows.empty());
    EXPECT_EQ(cat.cellText(ListId::v1, 0, colFileName), "");
}

TEST(TrackCatalogue, SecondLoadReplacesEveryEntryOfTheFirst) {
    // Two files are fewer than the three loaded before and five are more, so a shrinking and a
    // growing reload are both covered.
    for (int second : {2, 5}) {
        SCOPED_TRACE(second);
        TrackCatalogue cat;
        load(cat, {"old1", "old2", "old3"}, 3);
        cat.states[1].osError = EIO;
        std::vector<std::string> tags;
        for (int i = 0; i < second; ++i)
            tags.push_back("new" + std::to_string(i));
        load(cat, tags, second);
        ASSERT_EQ(cat.count, second);
        ASSERT_EQ(cat.rowCount(ListId::v1), second);
        for (int row = 0; row < second; ++row) {
            for (ListId list : {ListId::v1, ListId::v2}) {
                for (int col = 0; col < cat.columnCount(list); ++col) {
                    // Only the first load's texts contain "old", so finding it in a cell means
                    // that a value outlived the reload.
                    EXPECT_EQ(cat.cellText(list, row, col).find("old"), std::string::npos)
                        << "row " << row << " column " << col;
                }
            }
            EXPECT_EQ(cat.states[row].osError, 0);
        }
    }
}

TEST(TrackCatalogue, CellTextOfEveryColumn) {
    TrackCatalogue cat;
    load(cat, {"x"}, 1);
    const std::string v1Texts[] = {"x.mp3",
                                   "v1title-x",
                                   "v1artist-x",
                                   "v1album-x",
                                   "v1year-x",
                                   "v1comment-x",
                                   "v1track-x",
                                   "v1genre-x",
                                   "/music/x.mp3",
                                   "ID3v1.1 Tag",
                                   "1,234,567 bytes",
                                   "321 bytes",
                                   "04:06",
                                   "MPEG 2.0 Layer 2",
                                   "40 kbps",
                                   "24000 Hz",
                                   "Dual Channel",
                                   "5142",
                                   "Yes",
                                   "Yes",
                                   "No",
                                   "50/15 ms",
                                   "", // no operation ran yet
                                   "",
                                   ""}; // no check of the stream ran yet
    for (int c = 0; c < kV1Columns; ++c)
        EXPECT_EQ(cat.cellText(ListId::v1, 0, c), v1Texts[c]) << "v1 column " << c;
    const std::string v2Texts[] = {"x.mp3",
                                   "v2title-x",
                                   "v2artist-x",
                                   "v2album-x",
                                   "v2year-x",
                                   "v2comment-x",
                                   "v2track-x",
                                   "v2genre-x",
                                   "/music/x.mp3",
                                   "ID3v2.x Tag",
                                   "1,234,567 bytes",
                                   "321 bytes",
                                   "04:06",
                                   "MPEG 2.0 Layer 2",
                                   "40 kbps",
                                   "24000 Hz",
                                   "Dual Channel",
                                   "5142",
                                   "Yes",
                                   "Yes",
                                   "No",
                                   "50/15 ms",
                                   "Yes",
                                   "Yes",
                                   "",
                                   "",
                                   "v2disc-x",
                                   "",
                                   "",
                                   "",
                                   "",
                                   "",
                                   "",
                                   "v2url-x",
                                   "+5.00 dB",
                                   "-1.20 dB (APEv2)",
                                   "",
                                   ""};
    cat.v2Tags[0].gains = {500, -120, GainSource::txxx, GainSource::ape};
    for (int c = 0; c < kV2Columns; ++c)
        EXPECT_EQ(cat.cellText(ListId::v2, 0, c), v2Texts[c]) << "v2 column " << c;

    cat.v1Tags[0].noTag = 1;
    cat.v2Tags[0].noTag = 1;
    cat.v2Tags[0].noLyrics = 1;
    cat.v2Tags[0].noPicture = 1;
    EXPECT_EQ(cat.cellText(ListId::v1, 0, colTagInfo), "No ID3v1.1 Tag");
    EXPECT_EQ(cat.cellText(ListId::v2, 0, colTagInfo), "No ID3v2.x Tag");
    EXPECT_EQ(cat.cellText(ListId::v2, 0, colLyrics), "No");
    EXPECT_EQ(cat.cellText(ListId::v2, 0, colPicture), "No");

    EXPECT_EQ(cat.cellText(ListId::v1, 0, kV1Columns), "");
    EXPECT_EQ(cat.cellText(ListId::v2, 1, 0), "");
    EXPECT_EQ(cat.cellText(ListId::v2, -1, 0), "");
}

TEST(TrackCatalogue, ACheckedStreamShowsItsFindingsHashAndTrueLength) {
    TrackCatalogue cat;
    load(cat, {"x"}, 1);
    StreamReport report;
    report.summary = "no VBR header; 2 resyncs";
    report.lengthMs = 3725900; // 01:02:05, the fast reading says 04:06
    report.averageBitrate = 187;
    report.vbr = true;
    report.frames = 142000;
    report.audioHash = "0123456789abcdef";
    cat.mpeg[0].stream = std::make_shared<const StreamReport>(report);
    for (ListId list : {ListId::v1, ListId::v2}) {
        const bool v1 = list == ListId::v1;
        EXPECT_EQ(cat.cellText(list, 0, v1 ? colV1Stream : colStream), report.summary);
        EXPECT_EQ(cat.cellText(list, 0, v1 ? colV1AudioHash : colAudioHash), report.audioHash);
        EXPECT_EQ(cat.cellText(list, 0, colLength), "01:02:05");
        EXPECT_EQ(cat.cellText(list, 0, colBitrate), "187 kbps VBR");
        EXPECT_EQ(cat.cellText(list, 0, colFrames), "5142") << "the fast reading's count";
        EXPECT_EQ(cat.columnOfName(list, "audiohash"), v1 ? colV1AudioHash : colAudioHash);
    }
    report.vbr = false;
    report.averageBitrate = 128;
    cat.mpeg[0].stream = std::make_shared<const StreamReport>(report);
    EXPECT_EQ(cat.cellText(ListId::v2, 0, colBitrate), "128 kbps");
    // A walk that found no frame keeps the fast reading's numbers.
    report.frames = 0;
    cat.mpeg[0].stream = std::make_shared<const StreamReport>(report);
    EXPECT_EQ(cat.cellText(ListId::v2, 0, colLength), "04:06");
    EXPECT_EQ(cat.cellText(ListId::v2, 0, colBitrate), "40 kbps");
    EXPECT_EQ(cat.cellText(ListId::v2, -1, 0), "");
}

TEST(TrackCatalogue, SetRowStateFollowsTheRowOrderAndShowsInBothLists) {
    TrackCatalogue cat;
    load(cat, {"a", "b", "c"}, 3);
    // The ID3v2.x list sorted descending: row 0 shows catalogue index 2.
    cat.v2Rows = {2, 1, 0};
    FileState failed;
    failed.osError = EACCES;
    failed.fileError = causeAccessDenied;
    // Row 0 leads through v2Rows to index 2. The ID3v1 list still has its loaded order, so there
    // the same file is row 2.
    cat.setRowState(ListId::v2, 0, failed);
    EXPECT_EQ(cat.states[2].osError, EACCES);
    EXPECT_EQ(cat.states[2].fileError, causeAccessDenied);
    EXPECT_EQ(cat.states[0].osError, 0);
    std::string status = "ERROR: " + std::string(std::strerror(EACCES));
    EXPECT_EQ(cat.cellText(ListId::v2, 0, colV2Status), status);
    EXPECT_EQ(cat.cellText(ListId::v1, 2, colV1Status), status) << "same file, other list";

    // A default state has an empty status text by itself, so the OK below means that setRowState
    // also marks the file as having been worked on.
    cat.setRowState(ListId::v2, 0, FileState{});
    EXPECT_EQ(cat.cellText(ListId::v1, 2, colV1Status), "OK");
}

TEST(StatusText, OkSystemMessageOrCauseMessage) {
    FileState fresh; // as loaded: no operation has run on the file
    EXPECT_EQ(statusText(fresh), "");
    fresh.ran = true;
    EXPECT_EQ(statusText(fresh), "OK");

    FileState os;
    // ran stays false here and the error still shows, so an error does not depend on it.
    os.osError = 5;
    EXPECT_EQ(statusText(os), "ERROR: " + std::string(std::strerror(5)));

    FileState both;
    both.osError = ENOENT;
    both.fileError = causeDiskFull;
    EXPECT_EQ(statusText(both), "ERROR: " + std::string(std::strerror(ENOENT)))
        << "the system's message comes first";

    FileState notFound;
    notFound.fileError = causeFileNotFound;
    EXPECT_EQ(statusText(notFound), "ERROR: The file could not be found.");
    // Each cause from 1 to causeEndOfFile needs a message without the words "an unnamed ". A cause
    // with a higher number is tested only if the bound is raised.
    for (int cause = 1; cause <= causeEndOfFile; ++cause) {
        FileState s;
        s.fileError = cause;
        std::string text = statusText(s);
        EXPECT_EQ(text.rfind("ERROR: ", 0), 0u) << text;
        EXPECT_EQ(text.find("an unnamed "), std::string::npos) << text;
    }
}

} // namespace
} // namespace tavrin
