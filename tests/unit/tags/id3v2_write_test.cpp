// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the leading ID3v2 tag: what each change does to the frames (checked with
// python3-mutagen), versions and encodings written, the bytes after the tag kept, crash safety
// under injected failures, and the TagLib pitfalls Tavrin works around.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sys/stat.h>
#include <zlib.h>

#include "platform/file_error.h"
#include "support/fault_injection.h"
#include "support/process.h"
#include "tags/id3v2_access.h"
#include "tags/image_type.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Lines of `a` that are not in `b`.
std::vector<std::string> Minus(const std::vector<std::string>& a,
                               const std::vector<std::string>& b) {
    std::multiset<std::string> rest(b.begin(), b.end());
    std::vector<std::string> out;
    for (const auto& l : a) {
        auto it = rest.find(l);
        if (it == rest.end())
            out.push_back(l);
        else
            rest.erase(it);
    }
    return out;
}

bool Contains(const Bytes& hay, const Bytes& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// The bytes after the leading tag.
Bytes AfterTag(const std::string& path) {
    Bytes all = ReadFileBytes(path);
    uint64_t n = PrependedTagSize(path);
    return Bytes(all.begin() + static_cast<ptrdiff_t>(n), all.end());
}

ino_t Inode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
}

#define REQUIRE_MUTAGEN()                                                                          \
    if (!MutagenAvailable())                                                                       \
    GTEST_SKIP() << "python3-mutagen is not available"

// ---- Versions and encodings -------------------------------------------------------------------

TEST(Id3v2Write, EveryFrameAndTheVersionSurviveAFieldWrite) {
    REQUIRE_MUTAGEN();
    TempDir dir;
    const std::string common =
        "TIT2(encoding=3, text='Old'), TPE1(encoding=1, text='\\u0416\\u0443\\u043a'), "
        "TPE2(encoding=0, text='Band'), TALB(encoding=0, text='Album'), "
        "TCON(encoding=0, text='(17)Rock'), TRCK(encoding=0, text='3/12'), "
        "COMM(encoding=0, lang='eng', desc='', text='plain'), "
        "COMM(encoding=1, lang='deu', desc='Notiz', text='\\u00fcber'), "
        "USLT(encoding=0, lang='eng', desc='', text='la la'), "
        "APIC(encoding=0, mime='image/png', type=3, desc='front', "
        "data=b'\\x89PNG\\xff\\x00\\xff'), "
        "TXXX(encoding=0, desc='MusicBrainz Album Id', text='abc'), "
        "PRIV(owner='tavrin', data=b'\\x00\\x01\\x02'), POPM(email='a@b', rating=200, count=3), "
        "WXXX(encoding=0, desc='', url='http://example.org/'), TSOP(encoding=0, text='Sort')";
    const std::vector<std::pair<int, std::string>> files = {
        {4, "[" + common +
                ", TDRC(encoding=0, text='2004-05-06'), TMOO(encoding=0, text='calm'), "
                "RVA2(desc='track', channel=1, gain=-3.5, peak=0.5), "
                "TIPL(encoding=0, people=[['producer', 'P']])]"},
        {3, "[" + common + ", TYER(encoding=0, text='1999'), TDAT(encoding=0, text='0605')]"},
    };
    for (const auto& [version, frames] : files) {
        SCOPED_TRACE("v2." + std::to_string(version));
        std::string path = WriteMp3(dir, "v" + std::to_string(version) + ".mp3", {},
                                    Id3v1Trailer({.title = "v1"}));
        MutagenWrite(path, version, frames);
        auto before = Lines(MutagenDump(path));
        ASSERT_EQ(before.front(), "version 2." + std::to_string(version));

        EXPECT_TRUE(SetId3v2TextField(path, TagField::title, "New"));
        auto after = Lines(MutagenDump(path));
        // mutagen stores UTF-8 text as UTF-16 in a v2.3 tag.
        EXPECT_EQ(Minus(before, after),
                  std::vector<std::string>{version == 3 ? "TIT2\t1\tOld" : "TIT2\t3\tOld"});
        EXPECT_EQ(Minus(after, before), std::vector<std::string>{"TIT2\t0\tNew"});
        EXPECT_EQ(ReadId3v2Fields(path, false).title, "New");
    }
}

TEST(Id3v2Write, TextsAreLatin1WhenTheyFitElseUtf16InV23AndUtf8InV24) {
    REQUIRE_MUTAGEN();
    const std::string cyr = "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xE6\x97\xA5";
    TempDir dir;
    struct Case {
        std::string name;
        Bytes tag;
        int newVersion; // setting for new tags
        std::string version;
        std::string wideEncoding;
    };
    const std::vector<Case> cases = {
        {"v2.3 tag", RawTag(3, RawFrame(3, "TIT2", TextData("x")), 64), 4, "version 2.3", "1"},
        {"v2.4 tag", RawTag(4, RawFrame(4, "TIT2", TextData("x")), 64), 3, "version 2.4", "3"},
        {"new tag, default", {}, 3, "version 2.3", "1"},
        {"new tag, v2.4 chosen", {}, 4, "version 2.4", "3"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        SetNewId3v2Version(c.newVersion);
        std::string path = WriteMp3(dir, "e" + std::to_string(i) + ".mp3", c.tag);
        EXPECT_TRUE(ApplyId3v2Changes(path, Id3v2Changes()
                                                .setField(TagField::title, cyr)
                                                .setField(TagField::artist, "Caf\xC3\xA9")
                                                .setField(TagField::comment, cyr)
                                                .setLyrics(cyr)));
        auto lines = Lines(MutagenDump(path));
        EXPECT_EQ(lines.front(), c.version);
        std::set<std::string> got(lines.begin(), lines.end());
        EXPECT_TRUE(got.count("TIT2\t" + c.wideEncoding + "\t" + cyr));
        EXPECT_TRUE(got.count("TPE1\t0\tCaf\xC3\xA9"));
        EXPECT_TRUE(got.count("COMM\t" + c.wideEncoding + "\tXXX\t\t" + cyr));
        EXPECT_TRUE(got.count("USLT\t" + c.wideEncoding + "\tXXX\t\t" + cyr));
        Id3v2Fields f = ReadId3v2Fields(path, false);
        EXPECT_EQ(f.title, cyr);
        EXPECT_EQ(f.comment, cyr);
    }
    SetNewId3v2Version(7); // ignored
    EXPECT_EQ(NewId3v2Version(), 4);
    SetNewId3v2Version(3);
}

TEST(Id3v2Write, AnId3v22TagIsWrittenAsId3v23) {
    REQUIRE_MUTAGEN();
    TempDir dir;
    Bytes pic = {0, 'P', 'N', 'G', 3, 'd', 0, 1, 2, 3};
    Bytes body;
    Append(body, RawFrame(2, "TT2", TextData("Title")));
    Append(body, RawFrame(2, "TP1", TextData("\xD0\xAF", Enc::utf16)));
    Append(body, RawFrame(2, "TCO", TextData("(17)")));
    Append(body, RawFrame(2, "TYE", TextData("1999")));
    Append(body, RawFrame(2, "COM", CommentData("", "Note")));
    Append(body, RawFrame(2, "PIC", pic));
    Append(body, RawFrame(2, "TIM", TextData("1230")));
    std::string path = WriteMp3(dir, "v22.mp3", RawTag(2, body, 32));
    Bytes audio = AfterTag(path);

    EXPECT_TRUE(SetId3v2TextField(path, TagField::album, "Album"));
    auto lines = Lines(MutagenDump(path));
    EXPECT_EQ(lines, (std::vector<std::string>{"version 2.3", "APIC\t0\t3\timage/png\td\t010203",
                                               "COMM\t0\teng\t\tNote", "TALB\t0\tAlbum",
                                               "TCON\t0\t(17)", "TIME\t0\t1230", "TIT2\t0\tTitle",
                                               "TPE1\t1\t\xD0\xAF", "TYER\t0\t1999"}));
    EXPECT_EQ(AfterTag(path), audio);
    Id3v2Fields f = ReadId3v2Fields(path, false);
    EXPECT_EQ(f.genre, "(17)");
    EXPECT_EQ(f.year, "1999");
    EXPECT_EQ(f.noPicture, 0);
}

TEST(Id3v2Write, ARealLameFileTaggedByMutagen) {
    REQUIRE_MUTAGEN();
    TempDir dir;
    std::string path = dir.file("lame.mp3");
    ProcessOptions silence;
    silence.input = std::string(44100 * 2, '\0'); // one second, 16-bit mono
    ProcessResult r;
    try {
        r = RunProcess({"lame", "--silent", "-r", "-s", "44.1", "--bitwidth", "16", "--signed",
                        "-m", "m", "--tt", "Lame title", "--ta", "Lame artist", "--add-id3v2", "-",
                        path},
                       silence);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "lame is not available";
    }
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    Id3v2Fields f = ReadId3v2Fields(path, true);
    EXPECT_EQ(f.title, "Lame title");
    EXPECT_EQ(f.artist, "Lame artist");
    Bytes audio = AfterTag(path);
    auto before = Lines(MutagenDump(path));
    EXPECT_TRUE(AddPicture(path, Bytes(20000, 3), "image/png", 3, "cover"));
    EXPECT_TRUE(SetId3v2TextField(path, TagField::title, "\xE6\x97\xA5"));
    EXPECT_EQ(AfterTag(path), audio);
    auto after = Lines(MutagenDump(path));
    auto removed = Minus(before, after);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].substr(0, 5), "TIT2\t");
    EXPECT_EQ(Minus(after, before).size(), 2u); // the new title and the picture
}

// ---- What each change does ----------------------------------------------------------------------

Bytes ManyFramesTag(int version) {
    Bytes b;
    Append(b, RawFrame(version, "TIT2", TextData("T1")));
    Append(b, RawFrame(version, "TIT2", TextData("T2")));
    Append(b, RawFrame(version, "TPE1", TextData("P1")));
    Append(b, RawFrame(version, "TPE2", TextData("P2")));
    Append(b, RawFrame(version, "TPE3", TextData("P3")));
    Append(b, RawFrame(version, "TCOM", TextData("C")));
    Append(b, RawFrame(version, "COMM", CommentData("ID3v1 Comment", "v1")));
    Append(b, RawFrame(version, "COMM", CommentData("", "plain")));
    Append(b, RawFrame(version, "COMM", CommentData("desc", "described")));
    Append(b, RawFrame(version, "COMM", CommentData("", "plain2", "fra")));
    Append(b, RawFrame(version, "TCON", TextData("(17)Rock")));
    Append(b, RawFrame(version, "TRCK", TextData("1")));
    Append(b, RawFrame(version, version == 3 ? "TYER" : "TDRC", TextData("1999")));
    Append(b, RawFrame(version, "USLT", CommentData("", "words")));
    return RawTag(version, b, 128);
}

TEST(Id3v2Write, EachFieldWriteRemovesItsFramesAndAttachesOne) {
    REQUIRE_MUTAGEN();
    struct Case {
        std::string name;
        Id3v2Changes changes;
        std::vector<std::string> removed; // lines gone (v2.3 dump)
        std::vector<std::string> added;
    };
    const std::vector<Case> cases = {
        {"artist: album artist, conductor and composer stay",
         Id3v2Changes().setField(TagField::artist, "New"),
         {"TPE1\t0\tP1"},
         {"TPE1\t0\tNew"}},
        {"empty artist", Id3v2Changes().setField(TagField::artist, ""), {"TPE1\t0\tP1"}, {}},
        {"title",
         Id3v2Changes().setField(TagField::title, "One"),
         {"TIT2\t0\tT1/T2"}, // mutagen shows the two frames as one
         {"TIT2\t0\tOne"}},
        {"genre name stays a name",
         Id3v2Changes().setField(TagField::genre, "Rock"),
         {"TCON\t0\t(17)Rock"},
         {"TCON\t0\tRock"}},
        {"genre number as given",
         Id3v2Changes().setField(TagField::genre, "(17)"),
         {"TCON\t0\t(17)Rock"},
         {"TCON\t0\t(17)"}},
        {"track as given",
         Id3v2Changes().setField(TagField::track, "3/12"),
         {"TRCK\t0\t1"},
         {"TRCK\t0\t3/12"}},
        {"year",
         Id3v2Changes().setField(TagField::year, "2001"),
         {"TYER\t0\t1999"},
         {"TYER\t0\t2001"}},
        {"empty comment from the tag box keeps described ones",
         Id3v2Changes().setField(TagField::comment, ""),
         {"COMM\t0\teng\t\tplain", "COMM\t0\tfra\t\tplain2"},
         {}},
        {"empty comment from the copy removes all",
         Id3v2Changes().setField(TagField::comment, "", CommentRemoval::all),
         {"COMM\t0\teng\t\tplain", "COMM\t0\tfra\t\tplain2", "COMM\t0\teng\tdesc\tdescribed",
          "COMM\t0\teng\tID3v1 Comment\tv1"},
         {}},
        {"comment replaces only the description-less, keeping the first one's language",
         Id3v2Changes().setField(TagField::comment, "new", CommentRemoval::all),
         {"COMM\t0\teng\t\tplain", "COMM\t0\tfra\t\tplain2"},
         {"COMM\t0\teng\t\tnew"}},
        {"adders with empty texts change nothing",
         Id3v2Changes().addField(TagField::title, "").addField(TagField::comment, ""),
         {},
         {}},
        {"adder", Id3v2Changes().addField(TagField::album, "A"), {}, {"TALB\t0\tA"}},
        {"lyrics trimmed at the end, language kept",
         Id3v2Changes().setLyrics("  la la \r\n\t "),
         {"USLT\t0\teng\t\twords"},
         {"USLT\t0\teng\t\t  la la"}},
        {"blank lyrics remove", Id3v2Changes().setLyrics(" \n"), {"USLT\t0\teng\t\twords"}, {}},
        {"several changes, one write",
         Id3v2Changes().setField(TagField::title, "").removeLyrics().removeField(TagField::track),
         {"TIT2\t0\tT1/T2", "USLT\t0\teng\t\twords", "TRCK\t0\t1"},
         {}},
    };
    TempDir dir;
    const Bytes tag = ManyFramesTag(3);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string path = WriteMp3(dir, "c" + std::to_string(i) + ".mp3", tag);
        auto before = Lines(MutagenDump(path));
        Bytes original = ReadFileBytes(path);
        bool wrote = ApplyId3v2Changes(path, c.changes);
        EXPECT_EQ(wrote, !c.removed.empty() || !c.added.empty());
        if (!wrote) {
            EXPECT_EQ(ReadFileBytes(path), original);
        }
        auto after = Lines(MutagenDump(path));
        auto removed = Minus(before, after), added = Minus(after, before);
        std::sort(removed.begin(), removed.end());
        std::sort(added.begin(), added.end());
        auto wantRemoved = c.removed, wantAdded = c.added;
        std::sort(wantRemoved.begin(), wantRemoved.end());
        std::sort(wantAdded.begin(), wantAdded.end());
        EXPECT_EQ(removed, wantRemoved);
        EXPECT_EQ(added, wantAdded);
    }
}

TEST(Id3v2Write, YearFrameFollowsTheVersion) {
    REQUIRE_MUTAGEN();
    TempDir dir;
    std::string path = WriteMp3(dir, "v4.mp3", ManyFramesTag(4));
    EXPECT_TRUE(SetId3v2TextField(path, TagField::year, "07"));
    std::string dump = MutagenDump(path);
    EXPECT_NE(dump.find("\nTDRC\t0\t"), std::string::npos);
    EXPECT_EQ(dump.find("TYER"), std::string::npos);
    EXPECT_EQ(ReadId3v2Fields(path, false).year, "07");
    // A year shorter than four digits survives a v2.3 write of another field.
    std::string p3 = WriteMp3(dir, "v3.mp3", RawTag(3, RawFrame(3, "TYER", TextData("99")), 64));
    EXPECT_TRUE(SetId3v2TextField(p3, TagField::title, "t"));
    EXPECT_EQ(ReadId3v2Fields(p3, false).year, "99");
}

TEST(Id3v2Write, PicturesByType) {
    REQUIRE_MUTAGEN();
    TempDir dir;
    Bytes body;
    Append(body, RawFrame(3, "APIC", PictureData(3, "image/png", "a", {1})));
    Append(body, RawFrame(3, "APIC", PictureData(3, "image/png", "b", {2})));
    Append(body, RawFrame(3, "APIC", PictureData(4, "image/jpeg", "c", {3})));
    std::string path = WriteMp3(dir, "p.mp3", RawTag(3, body, 64));

    Id3v2Picture first = GetPictureOfType(path, 3);
    EXPECT_TRUE(first.found);
    EXPECT_EQ(first.data, Bytes{1});
    EXPECT_EQ(first.mimeType, "image/png");
    EXPECT_EQ(first.description, "a");
    EXPECT_FALSE(GetPictureOfType(path, 7).found);

    Bytes big(5000, 0xAB);
    EXPECT_TRUE(AddPicture(path, big, PictureMimeType("cover.jpeg"), 3, "new"));
    auto lines = Lines(MutagenDump(path));
    std::vector<std::string> pics(lines.begin() + 1, lines.end());
    std::string bigHex;
    for (int i = 0; i < 5000; ++i)
        bigHex += "ab";
    EXPECT_EQ(pics, (std::vector<std::string>{"APIC\t0\t3\timage/jpeg\tnew\t" + bigHex,
                                              "APIC\t0\t3\timage/png\tb\t02",
                                              "APIC\t0\t4\timage/jpeg\tc\t03"}));
    EXPECT_TRUE(RemovePictureType(path, 4));
    EXPECT_FALSE(GetPictureOfType(path, 4).found);
    EXPECT_FALSE(RemovePictureType(path, 4)); // nothing of that type: no write
    EXPECT_EQ(GetPictureOfType(path, 3).description, "b");
    EXPECT_TRUE(RemovePictures(path));
    EXPECT_EQ(ReadId3v2Fields(path, false).noPicture, 1);
    EXPECT_EQ(Lines(MutagenDump(path)), std::vector<std::string>{"version 2.3"});

    EXPECT_EQ(PictureMimeType("x.png"), "image/png");
    EXPECT_EQ(PictureMimeType("image/jpeg"), "image/jpeg");
    EXPECT_EQ(PictureMimeType("C.JPEG"), "image/jpeg");
    EXPECT_EQ(PictureMimeType(".jpg"), "image/jpeg");
}

TEST(Id3v2Write, FileWithoutTagAndNothingToAttachIsLeftAlone) {
    TempDir dir;
    std::string path = WriteMp3(dir, "none.mp3", {});
    Bytes original = ReadFileBytes(path);
    EXPECT_FALSE(SetId3v2TextField(path, TagField::title, ""));
    EXPECT_FALSE(RemovePictures(path));
    EXPECT_FALSE(RemoveLyrics(path));
    EXPECT_FALSE(RemoveComments(path, CommentRemoval::all));
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_EQ(ReadId3v2Fields(path, false).noTag, 1);
    // A name without the .mp3 extension is never changed.
    std::string other = WriteMp3(dir, "song.wav", {});
    EXPECT_FALSE(SetId3v2TextField(other, TagField::title, "x"));
    EXPECT_EQ(ReadId3v2Fields(other, false).noTag, 1);
}

// ---- The bytes after the tag, in place and through a new file ---------------------------------

TEST(Id3v2Write, AudioAndAppendedTagsAreIdenticalAfterEveryWrite) {
    TempDir dir;
    Bytes after = ToBytes("LYRICSBEGININD0000210LYR00005words000034LYRICS200");
    Append(after, Id3v1Trailer({.title = "Trailer", .track = 4}));
    struct Case {
        std::string name;
        Bytes tag;
        Id3v2Changes changes;
        bool inPlace;
    };
    const Bytes small = RawTag(3, RawFrame(3, "TIT2", TextData("Title")), 200);
    const std::vector<Case> cases = {
        {"in place", small, Id3v2Changes().setField(TagField::album, "Album"), true},
        {"removal in place", small, Id3v2Changes().setField(TagField::title, ""), true},
        {"growing", small, Id3v2Changes().addPicture(Bytes(4000, 7), "image/png", 3, ""), false},
        {"new tag", {}, Id3v2Changes().setField(TagField::title, "T"), false},
        {"v2.4 with footer",
         [] {
             Bytes t = RawTag(4, RawFrame(4, "TIT2", TextData("x")), 0, 0x10);
             Append(t, {'3', 'D', 'I', 4, 0, 0x10});
             Append(t, Bytes(t.begin() + 6, t.begin() + 10));
             return t;
         }(),
         Id3v2Changes().setField(TagField::title, "y"), true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string path = WriteMp3(dir, "a" + std::to_string(i) + ".mp3", c.tag, after);
        Bytes audio = AfterTag(path);
        uint64_t tagSize = PrependedTagSize(path);
        ino_t inode = Inode(path);
        EXPECT_TRUE(ApplyId3v2Changes(path, c.changes));
        EXPECT_EQ(AfterTag(path), audio);
        EXPECT_EQ(Inode(path) == inode, c.inPlace);
        if (c.inPlace) {
            EXPECT_EQ(PrependedTagSize(path), tagSize);
        }
        EXPECT_EQ(ListFolder(dir.path()).size(), i + 1); // no temporary file left
    }
}

TEST(Id3v2Write, AnInjectedFailureAtAnyStepLeavesTheOldFileWhole) {
    TempDir dir;
    const Bytes tag = RawTag(3, RawFrame(3, "TIT2", TextData("Title")), 64);
    struct Case {
        std::string name;
        Id3v2Changes changes;
        bool inPlace;
    };
    const std::vector<Case> cases = {
        {"rewrite", Id3v2Changes().addPicture(Bytes(3000, 1), "image/png", 3, ""), false},
        {"in place", Id3v2Changes().setField(TagField::title, "Other"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = WriteMp3(dir, "f.mp3", tag, Id3v1Trailer({}));
        const Bytes original = ReadFileBytes(path);
        StepLog log;
        {
            ScopedFault record(log.hook());
            ASSERT_TRUE(ApplyId3v2Changes(path, c.changes));
        }
        const Bytes changed = ReadFileBytes(path);
        const size_t steps = log.steps->size();
        ASSERT_GT(steps, 0u);
        for (size_t k = 1; k <= steps; ++k) {
            SCOPED_TRACE("failing step " + std::to_string(k) + " " + (*log.steps)[k - 1].first);
            WriteFileBytes(path, original);
            {
                ScopedFault fault(FailNthStep(static_cast<int>(k), EIO));
                EXPECT_THROW(ApplyId3v2Changes(path, c.changes), FileError);
            }
            Bytes now = ReadFileBytes(path);
            // A rewrite leaves the old file; in place, a failure after the write (the sync)
            // may leave the new one, never a mix.
            if (c.inPlace) {
                EXPECT_TRUE(now == original || now == changed);
            } else {
                EXPECT_EQ(now, original);
            }
            EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"f.mp3"});
        }
    }
}

// ---- TagLib's pitfalls ------------------------------------------------------------------------

TEST(Id3v2Write, V23ExtendedHeaderIsReadAndNoFrameIsLost) {
    Bytes body = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0}; // extended header: size 6, no CRC, padding 0
    Append(body, RawFrame(3, "TIT2", TextData("Title")));
    Append(body, RawFrame(3, "TPE1", TextData("Artist")));
    Append(body, RawFrame(3, "TALB", TextData("Album")));
    TempDir dir;
    std::string path = WriteMp3(dir, "ext.mp3", RawTag(3, body, 40, 0x40));
    Id3v2Fields f = ReadId3v2Fields(path, false);
    EXPECT_EQ(f.title, "Title");
    EXPECT_EQ(f.artist, "Artist");
    EXPECT_TRUE(SetId3v2TextField(path, TagField::title, "New"));
    f = ReadId3v2Fields(path, false);
    EXPECT_EQ(f.title, "New");
    EXPECT_EQ(f.artist, "Artist");
    EXPECT_EQ(f.album, "Album");
    if (MutagenAvailable()) {
        EXPECT_EQ(Lines(MutagenDump(path)),
                  (std::vector<std::string>{"version 2.3", "TALB\t0\tAlbum", "TIT2\t0\tNew",
                                            "TPE1\t0\tArtist"}));
    }
}

TEST(Id3v2Write, FramesAfterAZeroSizeOrBadlyNamedFrameAreReadAndKept) {
    for (const Bytes& odd : {RawFrame(3, "TXXX", {}), RawFrame(3, "tit2", TextData("odd"))}) {
        Bytes body;
        Append(body, RawFrame(3, "TIT2", TextData("Title")));
        Append(body, odd);
        Append(body, RawFrame(3, "TPE1", TextData("Artist")));
        Append(body, RawFrame(3, "TALB", TextData("Album")));
        TempDir dir;
        std::string path = WriteMp3(dir, "z.mp3", RawTag(3, body, 30));
        EXPECT_EQ(ReadId3v2Fields(path, false).album, "Album");
        EXPECT_TRUE(SetId3v2TextField(path, TagField::title, "New"));
        Id3v2Fields f = ReadId3v2Fields(path, false);
        EXPECT_EQ(f.title, "New");
        EXPECT_EQ(f.artist, "Artist");
        EXPECT_EQ(f.album, "Album");
        if (odd.size() > 10) {
            EXPECT_TRUE(Contains(ReadFileBytes(path), odd)); // kept as it was
        }
    }
}

TEST(Id3v2Write, FramesTagLibDropsInV23AreKeptByteForByte) {
    const std::vector<Bytes> frames = {
        RawFrame(3, "RVAD", {0x03, 0x10, 0x01, 0x00, 0x02, 0x00}),
        RawFrame(3, "EQUA", {0x10, 0x80, 0x40, 0x05}),
        RawFrame(3, "TRDA", TextData("4th July")),
        RawFrame(3, "TSIZ", TextData("12345")),
        RawFrame(3, "TDAT", TextData("0407")),
        RawFrame(3, "TIME", TextData("1200")),
        RawFrame(3, "PRIV", ToBytes(std::string("owner\0data", 10)), 0x8000), // tag alter flag
        RawFrame(3, "TIT2", TextData("Old")),
    };
    Bytes body;
    for (const Bytes& f : frames)
        Append(body, f);
    TempDir dir;
    std::string path = WriteMp3(dir, "d.mp3", RawTag(3, body, 10));
    EXPECT_TRUE(SetId3v2TextField(path, TagField::title, "A much longer new title"));
    Bytes now = ReadFileBytes(path);
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        EXPECT_TRUE(Contains(now, frames[i])) << "frame " << i;
    EXPECT_EQ(ReadId3v2Fields(path, false).title, "A much longer new title");
}

TEST(Id3v2Write, CompressionBombsAreNeitherInflatedNorLost) {
    // Declared 1 GiB; and declared small but inflating to 17 MiB.
    Bytes declaredHuge = Be32(1u << 30);
    Append(declaredHuge, {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    Bytes zeros(17u << 20, 0);
    uLongf n = compressBound(zeros.size());
    Bytes packed(n);
    ASSERT_EQ(compress2(packed.data(), &n, zeros.data(), zeros.size(), 9), Z_OK);
    packed.resize(n);
    Bytes lying = Be32(16);
    Append(lying, packed);
    Bytes body;
    Bytes bomb1 = RawFrame(3, "TALB", declaredHuge, 0x0080);
    Bytes bomb2 = RawFrame(3, "COMM", lying, 0x0080);
    Append(body, bomb1);
    Append(body, bomb2);
    Append(body, RawFrame(3, "TIT2", TextData("Title")));
    Bytes tag = RawTag(3, body, 10);

    Id3v2Fields f = ParseId3v2Fields(tag.data(), tag.size(), false);
    EXPECT_EQ(f.title, "Title");
    EXPECT_EQ(f.album, "");
    EXPECT_EQ(f.comment, "");

    TempDir dir;
    std::string path = WriteMp3(dir, "bomb.mp3", tag);
    EXPECT_TRUE(SetId3v2TextField(path, TagField::title, "New"));
    Bytes now = ReadFileBytes(path);
    EXPECT_TRUE(Contains(now, bomb1));
    EXPECT_TRUE(Contains(now, bomb2));
    // A field write replaces the bomb like any frame of the field.
    EXPECT_TRUE(SetId3v2TextField(path, TagField::album, "Album"));
    EXPECT_FALSE(Contains(ReadFileBytes(path), bomb1));
    EXPECT_EQ(ReadId3v2Fields(path, false).album, "Album");
}

TEST(Id3v2Write, EncryptedFramesAreKept) {
    Bytes secret = {0x80, 1, 2, 3, 4, 5};
    Bytes enc = RawFrame(4, "TPE1", secret, 0x0004);
    Bytes body = enc;
    Append(body, RawFrame(4, "TIT2", TextData("T")));
    TempDir dir;
    std::string path = WriteMp3(dir, "enc.mp3", RawTag(4, body, 10));
    EXPECT_TRUE(SetId3v2TextField(path, TagField::album, "A long album name beyond padding"));
    EXPECT_TRUE(Contains(ReadFileBytes(path), enc));
}

TEST(Id3v2Write, TagsUnsynchronisedAsAWholeAreWrittenPlain) {
    // Tag flag 0x80: in v2.3 the whole body is unsynchronised; in v2.4 every frame is, though
    // the frames do not say so.
    const std::string yy = "\xC3\xBF\xC3\xBF"; // "ÿÿ": 0xFF bytes
    for (int version : {3, 4}) {
        SCOPED_TRACE("v2." + std::to_string(version));
        // v2.3: the frame size counts the decoded bytes; v2.4: the stored ones.
        Bytes body = version == 3 ? Bytes{'T', 'I', 'T', '2', 0, 0, 0, 3, 0, 0, 0, 0xFF, 0, 0xFF, 0}
                                  : RawFrame(4, "TIT2", {0, 0xFF, 0x00, 0xFF, 0x00});
        Append(body, RawFrame(version, "TPE1", TextData("Artist")));
        TempDir dir;
        std::string path = WriteMp3(dir, "u.mp3", RawTag(version, body, 20, 0x80));
        EXPECT_EQ(ReadId3v2Fields(path, false).title, yy);
        EXPECT_TRUE(SetId3v2TextField(path, TagField::album, "Album"));
        Bytes now = ReadFileBytes(path);
        EXPECT_EQ(now[5], 0); // no tag-wide flag any more
        Id3v2Fields f = ReadId3v2Fields(path, false);
        EXPECT_EQ(f.title, yy);
        EXPECT_EQ(f.artist, "Artist");
        EXPECT_EQ(f.album, "Album");
        if (MutagenAvailable()) {
            EXPECT_EQ(
                Lines(MutagenDump(path)),
                (std::vector<std::string>{"version 2." + std::to_string(version), "TALB\t0\tAlbum",
                                          "TIT2\t0\t" + yy, "TPE1\t0\tArtist"}));
        }
    }
}

TEST(Id3v2Write, UnreadableBytesAfterTheFramesStayAfterTheNewFrames) {
    Bytes body = RawFrame(3, "TIT2", TextData("Title"));
    Bytes junk = {0xFF, 0xEE, 0xDD, 0x01, 0x02};
    Append(body, junk);
    TempDir dir;
    std::string path = WriteMp3(dir, "j.mp3", RawTag(3, body, 8));
    EXPECT_TRUE(SetId3v2TextField(path, TagField::artist, "A new artist"));
    Bytes now = ReadFileBytes(path);
    EXPECT_TRUE(Contains(now, junk));
    Id3v2Fields f = ReadId3v2Fields(path, false);
    EXPECT_EQ(f.title, "Title");
    EXPECT_EQ(f.artist, "A new artist");
}

TEST(Id3v2Write, DamagedTagsAreWrittenOrRefusedNeverTorn) {
    auto tagOf = [](int version, uint8_t flags) {
        Bytes body;
        if (version == 2) {
            Append(body, RawFrame(2, "TT2", TextData("Title", Enc::utf16)));
            Append(body, RawFrame(2, "COM", CommentData("", "Comment")));
            Append(body, RawFrame(2, "PIC", {0, 'P', 'N', 'G', 3, 0, 0xFF, 0xFF, 0xFF}));
            Append(body, RawFrame(2, "TCO", TextData("(17)")));
        } else {
            Append(body, RawFrame(version, "TIT2", TextData("Title", Enc::utf16)));
            Append(body, RawFrame(version, "COMM", CommentData("", "Comment")));
            Append(body,
                   RawFrame(version, "APIC", PictureData(3, "image/png", "", Bytes(30, 0x7F))));
            Append(body, RawFrame(version, "TCON", TextData("(17)")));
        }
        return RawTag(version, body, 12, flags);
    };
    const std::vector<Bytes> tags = {tagOf(2, 0), tagOf(3, 0), tagOf(3, 0x80), tagOf(4, 0),
                                     tagOf(4, 0x80)};
    TempDir dir;
    std::mt19937 rng(99);
    for (const Bytes& tag : tags) {
        for (int round = 0; round < 150; ++round) {
            Bytes bad = tag;
            for (int k = 0; k < 3; ++k)
                bad[10 + rng() % (bad.size() - 10)] = static_cast<uint8_t>(rng());
            std::string path = WriteMp3(dir, "d.mp3", bad, Id3v1Trailer({}));
            Bytes after = AfterTag(path);
            try {
                SetId3v2TextField(path, TagField::album, "Album");
                EXPECT_EQ(ReadId3v2Fields(path, false).album, "Album");
                EXPECT_EQ(AfterTag(path), after);
            } catch (const FileError& e) {
                EXPECT_EQ(e.cause(), causeInvalidFile);
            }
        }
    }
}

TEST(Id3v2Write, AnId3v22FrameWithoutAV23FormIsNeverDropped) {
    Bytes body;
    Append(body, RawFrame(2, "TT2", TextData("Title")));
    Append(body, RawFrame(2, "CRM", ToBytes(std::string("owner\0x\0data", 12))));
    TempDir dir;
    std::string path = WriteMp3(dir, "crm.mp3", RawTag(2, body, 10));
    Bytes original = ReadFileBytes(path);
    try {
        SetId3v2TextField(path, TagField::title, "New");
        FAIL() << "the write was not refused";
    } catch (const FileError& e) {
        EXPECT_EQ(e.cause(), causeInvalidFile);
    }
    EXPECT_EQ(ReadFileBytes(path), original);
}

} // namespace
} // namespace tavrin::test
