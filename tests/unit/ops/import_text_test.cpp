// SPDX-License-Identifier: GPL-3.0-or-later
// Import tags from text: lines split by a format or by an export header, the count check,
// and the operation (the n-th file gets the n-th line; ID3v1.1 values checked).
#include <gtest/gtest.h>

#include "ops/custom_format_ops.h"
#include "ops/import_text.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

using Fields = std::vector<std::pair<TagField, std::string>>;

// A format that does not parse fails the calling test and prints the format, but does not stop it.
CFormatPattern Format(const std::string& text) {
    RecordingNotifier notifier;
    CFormatPattern format;
    EXPECT_TRUE(ParseFilenameFormat(text, notifier, format)) << text;
    return format;
}

// FileName and FilePath are valid header names but stand for no tag field, so their columns give
// no values.
const std::vector<std::string> kColumns = {"FileName", "Title", "Artist", "Album",   "Year",
                                           "Comment",  "Track", "Genre",  "FilePath"};

TEST(ImportText, LinesByFormat) {
    const CFormatPattern format = Format("<Track>. <Artist> - <Title>");
    // The byte order mark is a literal of its own because "\xBF1" would be read as one longer hex
    // escape. The parser must drop the mark, or the first track would not be "1".
    const ImportText text = ParseImportText(
        "\xEF\xBB\xBF"
        "1. Band - Song\r\n02. Other - B - Side\nno match here\n. Solo - Intro\n\n\n",
        &format, kColumns);
    EXPECT_FALSE(text.isExport);
    // The empty lines at the end are not counted, while the one that does not match keeps its
    // place.
    ASSERT_EQ(text.lines.size(), 4u);
    EXPECT_EQ(
        text.lines[0].fields,
        (Fields{{TagField::track, "1"}, {TagField::artist, "Band"}, {TagField::title, "Song"}}));
    EXPECT_TRUE(text.lines[1].matched);
    // The artist ends at the first " - ", so "Other - B - Side" leaves "B - Side" for the title.
    EXPECT_EQ(text.lines[1].fields[2], std::make_pair(TagField::title, std::string("B - Side")));
    EXPECT_FALSE(text.lines[2].matched);
    EXPECT_EQ(text.lines[2].number, 3);
    // An empty part gives no field, as in tagging from names.
    EXPECT_EQ(text.lines[3].fields,
              (Fields{{TagField::artist, "Solo"}, {TagField::title, "Intro"}}));
    EXPECT_EQ(ImportCountProblem(text, 4), "line 3 does not match the format: no match here");
    EXPECT_EQ(ImportCountProblem(text, 3), "4 lines for 3 files");
}

TEST(ImportText, EachLineIsUtf8OrReadInTheCodePage) {
    // Lines are read one by one: a Latin-1 line among UTF-8 lines is read in Windows-1252,
    // a line with a byte it lacks is not read (and does not match), an export header too.
    const CFormatPattern format = Format("<Artist> - <Title>");
    const ImportText text =
        ParseImportText("Caf\xC3\xA9 - One\nCaf\xE9 - Two\r\nBad\x81 - Three\n", &format, kColumns);
    ASSERT_EQ(text.lines.size(), 3u);
    struct Want {
        std::string text;
        bool decoded;
        bool matched;
        Fields fields;
    };
    const Want want[] = {
        {"Caf\xC3\xA9 - One", false, true, {{TagField::artist, "Café"}, {TagField::title, "One"}}},
        {"Caf\xC3\xA9 - Two", true, true, {{TagField::artist, "Café"}, {TagField::title, "Two"}}},
        {"Bad? - Three", true, false, {}},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text.lines[i].text, want[i].text);
        EXPECT_EQ(text.lines[i].decoded, want[i].decoded);
        EXPECT_EQ(text.lines[i].matched, want[i].matched);
        EXPECT_EQ(text.lines[i].fields, want[i].fields);
    }
    EXPECT_EQ(text.lines[2].problem, "neither UTF-8 nor CP1252 (byte 0x81)");
    EXPECT_EQ(ImportCountProblem(text, 3),
              "line 3 is neither UTF-8 nor CP1252 (byte 0x81): Bad? - Three");
    EXPECT_EQ(ReadInputLines("Caf\xE9\r\nok\xC3\xA9\n\xE9"), "Caf\xC3\xA9\r\nok\xC3\xA9\n\xC3\xA9");

    const ImportText exported = ParseImportText(
        "\"FileName\"\t\"Title\"\r\n\"a.mp3\"\t\"Cr\xE8me\"\r\n", nullptr, kColumns);
    EXPECT_TRUE(exported.isExport);
    ASSERT_EQ(exported.lines.size(), 1u);
    EXPECT_EQ(exported.lines[0].fields, (Fields{{TagField::title, "Crème"}}));
    EXPECT_TRUE(exported.lines[0].decoded);
}

TEST(ImportText, AnExportHeaderNamesTheFields) {
    const ImportText text = ParseImportText(
        "\"FileName\"\t\"Title\"\t\"Track\"\t\"Genre\"\r\n\"a.mp3\"\t\"A\"\t\"7/12\"\t\"\"\r\n"
        "\"b.mp3\"\t\"B\"\r\n",
        nullptr, kColumns);
    EXPECT_TRUE(text.isExport);
    ASSERT_EQ(text.lines.size(), 2u);
    // Numbers are those of the text itself, so the line after the header is 2.
    EXPECT_EQ(text.lines[0].number, 2);
    // Unlike an empty part in a format, an empty column gives a field with empty text. "7/12" is
    // passed on as it stands.
    EXPECT_EQ(text.lines[0].fields,
              (Fields{{TagField::title, "A"}, {TagField::track, "7/12"}, {TagField::genre, ""}}));
    EXPECT_FALSE(text.lines[1].matched);
    EXPECT_EQ(ImportCountProblem(text, 2),
              "line 3 does not have the header's columns: \"b.mp3\"\t\"B\"");
    // A first line that is not all column names is a line of a file.
    EXPECT_FALSE(ParseImportText("Title\tNot a column\n", nullptr, kColumns).isExport);
    // Both are column names, but neither is a tag field, so there would be nothing to import.
    EXPECT_FALSE(ParseImportText("FileName\tFilePath\n", nullptr, kColumns).isExport);
}

class Import : public OpsTest {};

TEST_F(Import, TheNthFileGetsTheNthLine) {
    put("a.mp3", Mp3(Id3v2Tag(3, Text23("TIT2", "old"), 16), Id3v1Trailer({.title = "x"})));
    put("b.mp3", Mp3({}, Id3v1Trailer({.title = "y"})));
    put("c.mp3", Mp3({}));
    load();
    const CFormatPattern format = Format("<Track> <Genre> <Title>");
    const ImportText text =
        ParseImportText("5 Rock First\nnot\n300 Rock Third\n", &format, kColumns);
    RunTagOperation(ctx, ImportOperation(ListId::v1, text, allRows(ListId::v1)),
                    allRows(ListId::v1));
    EXPECT_EQ(cell(ListId::v1, "a.mp3", colTitle), "First");
    EXPECT_EQ(cell(ListId::v1, "a.mp3", colTrack), "5");
    EXPECT_EQ(cell(ListId::v1, "a.mp3", colGenre), "Rock");
    EXPECT_EQ(status(ListId::v1, "b.mp3"), "ERROR: line 2 does not match the format: not");
    EXPECT_EQ(cell(ListId::v1, "b.mp3", colTitle), "y");
    // The error for b.mp3 did not end the batch. ID3v1.1 keeps the track in one byte, so 300 does
    // not fit.
    EXPECT_EQ(status(ListId::v1, "c.mp3"), "ERROR: \"300\" is not an ID3v1.1 track (0..255)");
    // A refused value must not leave a new trailer on a file that had none.
    EXPECT_EQ(ReadFileBytes(dir.file("c.mp3")), Mp3({}));
}

} // namespace
} // namespace tavrin
