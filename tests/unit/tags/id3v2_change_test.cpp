// SPDX-License-Identifier: GPL-3.0-or-later
// Changing an ID3v2 tag touches only what was asked: a write that would leave the field's
// frames as they are keeps every byte (one that would not writes, even the text a list shows),
// an edited frame keeps its place, language and description, the artist write leaves album
// artist, conductor and composer alone, and a refused write says why.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/file_error.h"
#include "tags/id3v2_access.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin::test {
namespace {

#define REQUIRE_MUTAGEN()                                                                          \
    if (!MutagenAvailable())                                                                       \
    GTEST_SKIP() << "python3-mutagen is not available"

// A tag as players leave them: duplicate and wide-encoded texts, the artist only in the album
// artist frame, a multi-value genre (v2.4), iTunes' technical comment before the user's one.
Bytes RealWorldTag(int version) {
    Bytes b;
    Append(b, RawFrame(version, "TIT2", TextData("Song", Enc::utf16)));
    Append(b, RawFrame(version, "TIT2", TextData("Second title")));
    Append(b, RawFrame(version, "TPE2", TextData("Band")));
    Append(b, RawFrame(version, "TCOM", TextData("Composer")));
    Append(b, RawFrame(version, "TALB",
                       TextData("Album \xC3\xBC", version == 4 ? Enc::utf8 : Enc::utf16)));
    if (version == 4) {
        Append(b, RawFrame(4, "TCON", TextData(std::string("17\0Jazz", 7))));
        Append(b, RawFrame(4, "TDRC", TextData("2004-05-06")));
    } else {
        Append(b, RawFrame(3, "TCON", TextData("(17)Jazz")));
        Append(b, RawFrame(3, "TYER", TextData("2004")));
    }
    Append(b, RawFrame(version, "TRCK", TextData("3/12")));
    Append(b, RawFrame(version, "COMM", CommentData("iTunNORM", " 00000A3F 00000B2C", "eng")));
    Append(b, RawFrame(version, "COMM", CommentData("", "Kommentar", "deu")));
    Append(b, RawFrame(version, "USLT", CommentData("", "la la\nla", "eng")));
    Append(b, RawFrame(version, "APIC", PictureData(3, "image/png", "", Bytes(40, 0x7F))));
    Append(b, RawFrame(version, "TXXX", Bytes{0, 'k', 0, 'v'}));
    return RawTag(version, b, 64);
}

const TagField kFields[] = {TagField::title,   TagField::artist, TagField::album, TagField::year,
                            TagField::comment, TagField::track,  TagField::genre};

std::string TextOf(const Id3v2Fields& f, TagField field) {
    return FieldText(f, field);
}

// The same kinds of frames with each field in one frame of its own id, the user's comment
// first: the texts the lists show are the texts the frames hold.
Bytes OneFramePerFieldTag(int version) {
    Bytes b;
    Append(b, RawFrame(version, "TIT2", TextData("Song", Enc::utf16)));
    Append(b, RawFrame(version, "TPE1", TextData("Artist")));
    Append(b, RawFrame(version, "TPE2", TextData("Band")));
    Append(b, RawFrame(version, "TCOM", TextData("Composer")));
    Append(b, RawFrame(version, "TALB",
                       TextData("Album \xC3\xBC", version == 4 ? Enc::utf8 : Enc::utf16)));
    Append(b, RawFrame(version, "TCON", TextData("(17)Jazz")));
    Append(b, RawFrame(version, version == 4 ? "TDRC" : "TYER",
                       TextData(version == 4 ? "2004-05-06" : "2004")));
    Append(b, RawFrame(version, "TRCK", TextData("3/12")));
    Append(b, RawFrame(version, "COMM", CommentData("", "Kommentar", "deu")));
    Append(b, RawFrame(version, "COMM", CommentData("iTunNORM", " 00000A3F 00000B2C", "eng")));
    Append(b, RawFrame(version, "USLT", CommentData("", "la la\nla", "eng")));
    Append(b, RawFrame(version, "APIC", PictureData(3, "image/png", "", Bytes(40, 0x7F))));
    Append(b, RawFrame(version, "TXXX", Bytes{0, 'k', 0, 'v'}));
    return RawTag(version, b, 64);
}

TEST(Id3v2Change, WritingTheTextsTheFramesHoldKeepsEveryByte) {
    TempDir dir;
    for (int version : {3, 4}) {
        SCOPED_TRACE("v2." + std::to_string(version));
        const std::string path = WriteMp3(dir, "a.mp3", OneFramePerFieldTag(version));
        const Bytes original = ReadFileBytes(path);
        const Id3v2Fields shown = ReadId3v2Fields(path, false);
        ASSERT_EQ(shown.artist, "Artist");
        ASSERT_EQ(shown.comment, "Kommentar");

        // Write Tags of the tag box (all fields and the lyrics, one write) ...
        Id3v2Changes all;
        for (TagField field : kFields)
            all.setField(field, TextOf(shown, field));
        all.setLyrics(GetLyrics(path));
        EXPECT_FALSE(ApplyId3v2Changes(path, all));
        // ... field by field, and the adders of tag-from-name.
        for (TagField field : kFields) {
            EXPECT_FALSE(SetId3v2TextField(path, field, TextOf(shown, field)));
            EXPECT_FALSE(
                ApplyId3v2Changes(path, Id3v2Changes().addField(field, TextOf(shown, field))));
        }
        EXPECT_EQ(ReadFileBytes(path), original);
    }
}

// A write of the text a list shows still writes when the frames do not hold it as the write
// would leave it: the lists show the artist from TPE2 and the comment from a described frame,
// and a field's duplicate frames go. Checked against mutagen; the frames the write does not
// touch keep their bytes, and so does the audio.
TEST(Id3v2Change, AWriteOfTheShownTextLeavesWhatAWriteLeaves) {
    REQUIRE_MUTAGEN();
    struct Case {
        std::string name;
        int version;
        Bytes frames;
        Id3v2Changes changes;
        // The frames after the write as MutagenDump lists them (without the version line);
        // empty: the file is not written.
        std::vector<std::string> after;
        std::vector<std::string> kept; // ids of frames that keep their stored bytes
    };
    auto frames = [](int version, std::vector<std::pair<std::string, Bytes>> list) {
        Bytes b;
        for (const auto& [id, data] : list)
            Append(b, RawFrame(version, id, data));
        return b;
    };
    const std::vector<Case> cases = {
        {"the artist shown from TPE2 gets its TPE1",
         3,
         frames(3, {{"TIT2", TextData("Song")}, {"TPE2", TextData("Band")}}),
         Id3v2Changes().setField(TagField::artist, "Band"),
         {"TIT2\t0\tSong", "TPE1\t0\tBand", "TPE2\t0\tBand"},
         {"TIT2", "TPE2"}},
        {"the adder of tag-from-name too",
         4,
         frames(4, {{"TIT2", TextData("Song")}, {"TPE2", TextData("Band")}}),
         Id3v2Changes().addField(TagField::artist, "Band"),
         {"TIT2\t0\tSong", "TPE1\t0\tBand", "TPE2\t0\tBand"},
         {"TIT2", "TPE2"}},
        {"two titles: the first one's text leaves one frame",
         3,
         frames(3, {{"TIT2", TextData("One")}, {"TIT2", TextData("Two")}, {"TALB", TextData("A")}}),
         Id3v2Changes().setField(TagField::title, "One"),
         {"TALB\t0\tA", "TIT2\t0\tOne"},
         {"TALB"}},
        {"the comment shown from a described frame gets a frame of its own",
         3,
         frames(3, {{"TIT2", TextData("Song")},
                    {"COMM", CommentData("iTunNORM", " 00000A3F", "eng")}}),
         Id3v2Changes().setField(TagField::comment, " 00000A3F"),
         {"COMM\t0\tXXX\t\t 00000A3F", "COMM\t0\teng\tiTunNORM\t 00000A3F", "TIT2\t0\tSong"},
         {"TIT2", "COMM"}},
        {"a comment in another language holds the text already",
         3,
         frames(3, {{"COMM", CommentData("", "Kommentar", "deu")}}),
         Id3v2Changes().setField(TagField::comment, "Kommentar"),
         {},
         {}},
        {"two comments without description: the first keeps its language",
         4,
         frames(4, {{"COMM", CommentData("", "Eins", "deu")},
                    {"COMM", CommentData("", "Zwei", "eng")}}),
         Id3v2Changes().setField(TagField::comment, "Eins"),
         {"COMM\t0\tdeu\t\tEins"},
         {}},
        {"a track 3 over 3/12",
         3,
         frames(3, {{"TIT2", TextData("Song")}, {"TRCK", TextData("3/12")}}),
         Id3v2Changes().setField(TagField::track, "3"),
         {"TIT2\t0\tSong", "TRCK\t0\t3"},
         {"TIT2"}},
        {"a track 3/12 over 3/12",
         3,
         frames(3, {{"TRCK", TextData("3/12")}}),
         Id3v2Changes().setField(TagField::track, "3/12"),
         {},
         {}},
        {"the year in TDRC and TYER leaves one frame",
         4,
         frames(
             4,
             {{"TIT2", TextData("Song")}, {"TDRC", TextData("2004")}, {"TYER", TextData("2004")}}),
         Id3v2Changes().setField(TagField::year, "2004"),
         {"TDRC\t0\t2004", "TIT2\t0\tSong"},
         {"TIT2"}},
        {"a wide title with the same text keeps its encoding",
         4,
         frames(4, {{"TIT2", TextData("Song \xC3\xBC", Enc::utf16)}}),
         Id3v2Changes().setField(TagField::title, "Song \xC3\xBC"),
         {},
         {}},
        {"an empty text where the field has no frame",
         3,
         frames(3, {{"TALB", TextData("A")}}),
         Id3v2Changes().setField(TagField::title, ""),
         {},
         {}},
    };
    TempDir dir;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string path =
            WriteMp3(dir, "w" + std::to_string(i) + ".mp3", RawTag(c.version, c.frames, 32));
        const Bytes original = ReadFileBytes(path);
        const std::vector<std::string> before = StoredFrames(path);
        const bool written = ApplyId3v2Changes(path, c.changes);
        if (c.after.empty()) {
            EXPECT_FALSE(written);
            EXPECT_EQ(ReadFileBytes(path), original);
            continue;
        }
        EXPECT_TRUE(written);
        std::string expected = "version 2." + std::to_string(c.version) + "\n";
        for (const std::string& line : c.after)
            expected += line + "\n";
        EXPECT_EQ(MutagenDump(path), expected);
        const std::vector<std::string> now = StoredFrames(path);
        for (const std::string& id : c.kept)
            for (const std::string& frame : before)
                if (frame.compare(0, 5, id + " ") == 0)
                    EXPECT_NE(std::find(now.begin(), now.end(), frame), now.end()) << frame;
        const Bytes after = ReadFileBytes(path);
        const Bytes audio = Audio();
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), after.end() - long(audio.size())));
    }
}

// Frame ids in stored order, and how many frames kept their bytes.
struct FrameChange {
    std::vector<std::string> ids;
    size_t kept = 0;
};
FrameChange Compare(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    FrameChange c;
    for (const std::string& f : after) {
        c.ids.push_back(f.substr(0, 4));
        c.kept += std::count(before.begin(), before.end(), f) > 0;
    }
    return c;
}

TEST(Id3v2Change, AnEditedFrameKeepsItsPlaceAndLanguageAndTheOthersTheirBytes) {
    REQUIRE_MUTAGEN();
    struct Case {
        std::string name;
        Id3v2Changes changes;
        std::vector<std::string> ids; // after the change, in stored order
        size_t edited;                // frames new or rewritten
        std::string line;             // the new frame as mutagen reads it
    };
    const std::vector<std::string> ids = {"TIT2", "TIT2", "TPE2", "TCOM", "TALB", "TCON", "TDRC",
                                          "TRCK", "COMM", "COMM", "USLT", "APIC", "TXXX"};
    auto without = [&](size_t i) {
        std::vector<std::string> v = ids;
        v.erase(v.begin() + long(i));
        return v;
    };
    auto plus = [&](const std::string& id) {
        std::vector<std::string> v = ids;
        v.push_back(id);
        return v;
    };
    const std::vector<Case> cases = {
        {"title: the first frame takes it, the second goes",
         Id3v2Changes().setField(TagField::title, "New"), without(1), 1, "TIT2\t0\tNew"},
        {"artist: a lead artist frame joins album artist and composer",
         Id3v2Changes().setField(TagField::artist, "Lead"), plus("TPE1"), 1, "TPE1\t0\tLead"},
        {"comment: the user's comment keeps its language, iTunes' stays",
         Id3v2Changes().setField(TagField::comment, "Neu"), ids, 1, "COMM\t0\tdeu\t\tNeu"},
        {"lyrics keep their language", Id3v2Changes().setLyrics("new words\n"), ids, 1,
         "USLT\t0\teng\t\tnew words"},
        {"genre as given", Id3v2Changes().setField(TagField::genre, "Rock"), ids, 1,
         "TCON\t0\tRock"},
    };
    TempDir dir;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string path = WriteMp3(dir, "c" + std::to_string(i) + ".mp3", RealWorldTag(4));
        const auto before = StoredFrames(path);
        ASSERT_TRUE(ApplyId3v2Changes(path, c.changes));
        const FrameChange got = Compare(before, StoredFrames(path));
        EXPECT_EQ(got.ids, c.ids);
        EXPECT_EQ(got.kept, c.ids.size() - c.edited);
        EXPECT_NE(MutagenDump(path).find("\n" + c.line + "\n"), std::string::npos)
            << MutagenDump(path);
    }
}

TEST(Id3v2Change, NewCommentAndLyricsFramesGetLanguageXXX) {
    REQUIRE_MUTAGEN();
    TempDir dir;
    const std::string path =
        WriteMp3(dir, "a.mp3", RawTag(3, RawFrame(3, "TIT2", TextData("Song")), 32));
    ASSERT_TRUE(ApplyId3v2Changes(
        path, Id3v2Changes().setField(TagField::comment, "note").setLyrics("words")));
    const std::string dump = MutagenDump(path);
    EXPECT_NE(dump.find("COMM\t0\tXXX\t\tnote\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("USLT\t0\tXXX\t\twords\n"), std::string::npos) << dump;
}

TEST(Id3v2Change, ARefusedWriteSaysWhy) {
    struct Case {
        std::string name;
        Bytes tag;
        std::string reason;
    };
    Bytes crm;
    Append(crm, RawFrame(2, "TT2", TextData("Title")));
    Append(crm, RawFrame(2, "CRM", ToBytes(std::string("owner\0x\0data", 12))));
    Bytes encrypted;
    Append(encrypted, RawFrame(4, "TIT2", TextData("Title")));
    Append(encrypted, RawFrame(4, "PRIV", {0x01, 'a', 0, 1, 2}, 0x0004)); // encrypted, method 1
    const std::vector<Case> cases = {
        {"an ID3v2.2 frame without an ID3v2.3 form", RawTag(2, crm, 10),
         "Tag left unchanged: frame CRM cannot be written as ID3v2.3"},
        {"an encrypted frame in a tag that must be rendered again", RawTag(4, encrypted, 10, 0x80),
         "Tag left unchanged: frame PRIV cannot be written as ID3v2.4 (it is encrypted)"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteMp3(dir, "a.mp3", c.tag);
        const Bytes original = ReadFileBytes(path);
        try {
            SetId3v2TextField(path, TagField::title, "New");
            ADD_FAILURE() << "the write was not refused";
        } catch (const FileError& e) {
            EXPECT_EQ(e.cause(), causeInvalidFile);
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_EQ(std::string(e.what()), "\"" + path + "\": " + c.reason);
        }
        EXPECT_EQ(ReadFileBytes(path), original);
    }
}

} // namespace
} // namespace tavrin::test
