// SPDX-License-Identifier: GPL-3.0-or-later
// Correct Case of Tags changes letter case only: each frame in place (encoding, language,
// description, every value kept), described comments and untouched frames byte for byte, no
// trailer for a file without one, and no letter the ID3v1 code page cannot hold.
#include <gtest/gtest.h>

#include "catalogue/folder_scan.h"
#include "catalogue/row_sort.h"
#include "ops/case_corrector.h"
#include "platform/codepage.h"
#include "support/recorders.h"
#include "tags/id3v1_file.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin {
namespace {

using namespace test;

// A folder of files loaded into a catalogue, both lists in file-name order.
class CaseOfTags : public ::testing::Test {
  protected:
    void TearDown() override { SetId3v1CodePage("WINDOWS-1252"); }

    TempDir dir;
    TrackCatalogue cat;
    RecordingNotifier notifier;
    RecordingProgress progress;
    bool ready = true;
    BatchContext ctx{cat, notifier, progress, &ready, false};

    void put(const std::string& name, const Bytes& bytes) { WriteFileBytes(dir.file(name), bytes); }
    void load() {
        NullProgress quiet;
        LoadFolder(cat, dir.path(), false, ScanHooks{}, quiet);
        SortRows(cat, ListId::v1, colFileName, true);
        SortRows(cat, ListId::v2, colFileName, true);
    }
    std::string status(ListId list, const std::string& name) {
        return cat.cellText(list, FindRowByPath(cat, list, dir.file(name)),
                            list == ListId::v1 ? colV1Status : colV2Status);
    }
};

Bytes Mp3(const Bytes& tag, const Bytes& trailer = {}) {
    Bytes b = tag;
    Append(b, Audio());
    Append(b, trailer);
    return b;
}

Bytes Text23(const std::string& id, const std::string& latin1) {
    return RawFrame(3, id, TextData(latin1));
}

TEST_F(CaseOfTags, Id3v2FramesChangeLetterCaseOnlyAndInPlace) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    auto tag = [](bool plainComment) {
        Bytes b;
        Append(b, RawFrame(4, "TIT2", TextData("the silver bells", Enc::utf16)));
        Append(b, RawFrame(4, "TPE1", TextData(std::string("dj blue\0mc red", 14), Enc::utf8)));
        Append(b, RawFrame(4, "TPE2", TextData("album band")));
        Append(b, RawFrame(4, "TPE3", TextData("conductor x")));
        Append(b, RawFrame(4, "TCOM", TextData("composer y")));
        Append(b, RawFrame(4, "TALB",
                           TextData("\xC3\xBF"
                                    "es sir"))); // y-diaeresis, ISO-8859-1
        Append(b, RawFrame(4, "TDRC", TextData("2004")));
        Append(b, RawFrame(4, "TCON", TextData(std::string("17\0jazz", 7))));
        Append(b, RawFrame(4, "TRCK", TextData("3/12")));
        if (plainComment)
            Append(b, RawFrame(4, "COMM", CommentData("", "a comment", "eng")));
        Append(b, RawFrame(4, "COMM", CommentData("iTunNORM", " 00000a3f 00000b2c", "eng")));
        Append(b, RawFrame(4, "USLT", CommentData("", "some words", "eng")));
        return RawTag(4, b, 64);
    };
    put("a.mp3", Mp3(tag(true)));
    put("b.mp3", Mp3(tag(false)));
    load();
    const auto before = StoredFrames(dir.file("a.mp3"));
    const std::string unchanged = MutagenDump(dir.file("b.mp3"));

    ASSERT_TRUE(CorrectCaseOfTags(ctx, ListId::v2, {0, 1}, CCaseCorrector()));
    EXPECT_EQ(status(ListId::v2, "a.mp3"), "OK");
    const Bytes a = ReadFileBytes(dir.file("a.mp3"));
    EXPECT_TRUE(std::equal(a.end() - long(Audio().size()), a.end(), Audio().begin()));

    // What changed, as an independent reader sees it: case only, encodings and language kept.
    const std::string dump = MutagenDump(dir.file("a.mp3"));
    for (const char* line :
         {"TIT2\t1\tThe Silver Bells", "TPE1\t3\tDJ Blue/MC Red",
          "TALB\t0\t\xC3\xBF"
          "es Sir",
          "TCON\t0\t17/Jazz", "COMM\t0\teng\t\tA Comment",
          "COMM\t0\teng\tiTunNORM\t 00000a3f 00000b2c", "USLT\t0\teng\t\tsome words"})
        EXPECT_NE(dump.find(std::string("\n") + line + "\n"), std::string::npos) << line << dump;
    // Every other frame keeps its bytes and every frame its place.
    const auto after = StoredFrames(dir.file("a.mp3"));
    ASSERT_EQ(after.size(), before.size());
    const std::vector<size_t> edited = {0, 1, 5, 7, 9}; // TIT2 TPE1 TALB TCON COMM
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(before[i].substr(0, 4));
        EXPECT_EQ(after[i].substr(0, 4), before[i].substr(0, 4));
        const bool isEdited = std::find(edited.begin(), edited.end(), i) != edited.end();
        EXPECT_EQ(after[i] == before[i], !isEdited);
    }

    // A file whose only comment is described: no plain comment is made from it.
    const std::string b = MutagenDump(dir.file("b.mp3"));
    EXPECT_EQ(b.find("COMM\t0\teng\t\t"), std::string::npos) << b;
    EXPECT_NE(b.find("COMM\t0\teng\tiTunNORM\t 00000a3f 00000b2c\n"), std::string::npos) << b;
    EXPECT_NE(b, unchanged);
}

TEST_F(CaseOfTags, Id3v2TagAlreadyInCaseIsNotWritten) {
    Bytes frames = Text23("TIT2", "The Silver Bells");
    Append(frames, Text23("TCON", "(17)Rock"));
    Append(frames, RawFrame(3, "COMM", CommentData("iTunNORM", " 00000a3f")));
    put("a.mp3", Mp3(RawTag(3, frames, 32)));
    load();
    const Bytes original = ReadFileBytes(dir.file("a.mp3"));
    ASSERT_TRUE(CorrectCaseOfTags(ctx, ListId::v2, {0}, CCaseCorrector()));
    EXPECT_EQ(status(ListId::v2, "a.mp3"), "OK");
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), original);
}

TEST_F(CaseOfTags, Id3v1ListWritesOnlyChangedFieldsAndNeverMakesATrailer) {
    const Bytes untagged = Mp3(RawTag(3, Text23("TIT2", "x"), 16));
    // Already in case, its texts padded with blanks (a rewrite would zero them).
    const Bytes inCase = Mp3({}, Id3v1Trailer({.title = "Hello World                   ",
                                               .artist = "DJ Blue",
                                               .comment = "Fine  "}));
    const Bytes lower = Mp3(
        {}, Id3v1Trailer(
                {.title = "hello world", .artist = "the band", .album = "Fine  ", .year = "abcd"}));
    put("a.mp3", untagged);
    put("b.mp3", inCase);
    put("c.mp3", lower);
    load();
    ASSERT_TRUE(CorrectCaseOfTags(ctx, ListId::v1, {0, 1, 2}, CCaseCorrector()));
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3"})
        EXPECT_EQ(status(ListId::v1, n), "OK") << n;
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), untagged);
    EXPECT_EQ(ReadFileBytes(dir.file("b.mp3")), inCase);
    const Bytes c = ReadFileBytes(dir.file("c.mp3"));
    const Bytes trailer(c.end() - 128, c.end());
    Bytes want = Id3v1Trailer(
        {.title = "Hello World", .artist = "The Band", .album = "Fine  ", .year = "abcd"});
    EXPECT_EQ(trailer, want); // the album was not rewritten: its blanks stay; the year untouched
}

TEST_F(CaseOfTags, Id3v1LettersTheCodePageCannotHoldKeepTheirCase) {
    struct Case {
        const char* codePage;
        std::string title; // code-page bytes
        std::string want;
    };
    const Case cases[] = {
        // y-diaeresis has no upper case in ISO-8859-1; Windows-1252's (0x9F) is no ISO-8859-1
        // letter, which other programs read ID3v1 as.
        {"ISO-8859-1",
         "\xFF"
         "es sir",
         "\xFF"
         "es Sir"},
        {"WINDOWS-1252",
         "\xFF"
         "es sir",
         "\xFF"
         "es Sir"},
        {"WINDOWS-1252", "\xE9mile zola", "\xC9mile Zola"},
        {"CP1251", "\xEF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0",
         "\xCF\xF0\xE8\xE2\xE5\xF2 \xCC\xE8\xF0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.want);
        ASSERT_TRUE(SetId3v1CodePage(c.codePage));
        put("a.mp3", Mp3({}, Id3v1Trailer({.title = c.title})));
        load();
        ASSERT_TRUE(CorrectCaseOfTags(ctx, ListId::v1, {0}, CCaseCorrector()));
        const Bytes file = ReadFileBytes(dir.file("a.mp3"));
        const Bytes title(file.end() - 125, file.end() - 125 + long(c.want.size()));
        EXPECT_EQ(ToString(title), c.want);
        EXPECT_EQ(file[file.size() - 125 + c.want.size()], 0); // no '?' or other byte after
    }
}

} // namespace
} // namespace tavrin
