// SPDX-License-Identifier: GPL-3.0-or-later
// Mass tagging several files at once: a field the box shows as "<keep>" is never written,
// whatever its tick; the status line names the fields written; the texts common to a
// selection.
#include <gtest/gtest.h>

#include <optional>

#include "ops/write_tags.h"
#include "ops_fixtures.h"
#include "support/fault_injection.h"

namespace tavrin {
namespace {

using namespace test;

// Comment and track are left out. Artist and genre are fixed, so files built here differ at most
// in title, album and year.
Bytes TagOf(const std::string& title, const std::string& album, const std::string& year) {
    Bytes frames;
    Put(frames, Text23("TIT2", title));
    Put(frames, Text23("TPE1", "Artist"));
    Put(frames, Text23("TALB", album));
    Put(frames, Text23("TYER", year));
    Put(frames, Text23("TCON", "Rock"));
    return Id3v2Tag(3, frames, 128);
}

TEST_F(OpsTest, AKeptFieldIsNeverWrittenWhateverItsTick) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    put("a.mp3", Mp3(TagOf("One", "Old", "1999")));
    put("b.mp3", Mp3(TagOf("Two", "Old", "2000")));
    load();
    const std::vector<std::string> before[] = {MutagenFrames(dir.file("a.mp3")),
                                               MutagenFrames(dir.file("b.mp3"))};

    // Every box ticked; the titles and years differ, so they show "<keep>"; only the album
    // was typed.
    TagBoxValues box;
    box.texts[TagField::title] = "typed nowhere";
    box.texts[TagField::artist] = "Artist";
    box.texts[TagField::album] = "New";
    box.texts[TagField::genre] = "Rock";
    box.ticked =
        FieldSet::Classic() & ~FieldSet::Of(TagField::comment) & ~FieldSet::Of(TagField::track);
    box.kept = FieldSet::Of(TagField::title).with(TagField::year);
    ASSERT_TRUE(MassTag(ctx, ListId::v2, allRows(ListId::v2), box));

    const char* names[] = {"a.mp3", "b.mp3"};
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(MutagenFrames(dir.file(names[i])), Edited(before[i], {"TALB="}, {"TALB=New"}))
            << names[i];
    EXPECT_EQ(progress.lastStatus(), "Status: Mass Tagged 2 of 2 Files: Artist, Album, Genre");
}

TEST_F(OpsTest, MassTagStatusNamesTheFieldsAndCountsTheFilesDone) {
    put("a.mp3", Mp3(TagOf("One", "Old", "1999")));
    put("b.mp3", Mp3(TagOf("Two", "Old", "2000")));
    load();
    struct Case {
        FieldSet ticked, kept;
        bool failB;
        const char* status;
    };
    const Case cases[] = {
        {FieldSet::Of(TagField::album).with(TagField::year).with(TagField::genre),
         {},
         false,
         "Status: Mass Tagged 2 of 2 Files: Album, Year, Genre"},
        {FieldSet::Of(TagField::title), FieldSet::Of(TagField::title), false,
         "Status: Mass Tagged 2 of 2 Files: no field"},
        {FieldSet::Of(TagField::album), {}, true, "Status: Mass Tagged 1 of 2 Files: Album"},
    };
    for (const Case& c : cases) {
        TagBoxValues box;
        box.texts[TagField::album] = "New";
        box.texts[TagField::year] = "2024";
        box.texts[TagField::genre] = "Jazz";
        box.ticked = c.ticked;
        box.kept = c.kept;
        std::optional<ScopedFault> fault;
        if (c.failB)
            fault.emplace(FailStep("open", EIO, 0, "/b.mp3"));
        ASSERT_TRUE(MassTag(ctx, ListId::v2, allRows(ListId::v2), box));
        EXPECT_EQ(progress.lastStatus(), c.status);
    }
}

TEST_F(OpsTest, CommonTextsOfRowsKeepWhatAllShareAndMarkTheRest) {
    put("a.mp3", Mp3(TagOf("One", "Same", "1999")));
    put("b.mp3", Mp3(TagOf("Two", "Same", "1999")));
    put("c.mp3", Mp3(TagOf("Three", "Same", "2000")));
    load();
    struct Case {
        std::vector<int> rows;
        FieldSet differ;
        std::string title, year;
    };
    // Rows are in name order: 0 and 1 share the year 1999, and row 2 brings in 2000. A single row
    // differs from nothing, and an empty selection gives empty texts with no field marked.
    const Case cases[] = {
        {{0, 1, 2}, FieldSet::Of(TagField::title).with(TagField::year), "", ""},
        {{0, 1}, FieldSet::Of(TagField::title), "", "1999"},
        {{2}, {}, "Three", "2000"},
        {{}, {}, "", ""},
    };
    for (const Case& c : cases) {
        CommonFieldTexts common = CommonTextsOfRows(cat, ListId::v2, c.rows);
        EXPECT_EQ(common.differ, c.differ) << c.rows.size();
        // A differing field has an empty text, so an empty text alone does not tell "all empty"
        // from "not the same"; differ does.
        EXPECT_EQ(common.text[size_t(TagField::title)], c.title);
        EXPECT_EQ(common.text[size_t(TagField::year)], c.year);
        EXPECT_EQ(common.text[size_t(TagField::album)], c.rows.empty() ? "" : "Same");
        EXPECT_EQ(common.text[size_t(TagField::genre)], c.rows.empty() ? "" : "Rock");
    }
    EXPECT_EQ(FieldLabels(FieldSet::Classic()),
              "Title, Artist, Album, Year, Comment, Genre, Track");
    // The URL is added to the set first but named last: labels come in a fixed order, not in the
    // order of adding.
    EXPECT_EQ(FieldLabels(FieldSet::Of(TagField::url).with(TagField::albumArtist)),
              "Album Artist, URL");
}

} // namespace
} // namespace tavrin
