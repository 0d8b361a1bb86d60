// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the leading ID3v2 tag: texts in every version and encoding (files made by
// python3-mutagen, and hand-made frames mutagen cannot write, checked against mutagen's reading),
// the field rules, the lyrics and picture flags, and hostile bytes.
#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

#include "catalogue/track_catalogue.h"
#include "platform/file_error.h"
#include "tags/appended_tags.h"
#include "tags/id3v2_access.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin::test {
namespace {

Id3v2Fields Parse(const Bytes& tag, bool lyricsAfterAudio = false) {
    return ParseId3v2Fields(tag.data(), tag.size(), lyricsAfterAudio);
}

// mutagen's first text of a frame id, or "" (frames as stored).
std::string MutagenText(const std::string& path, const std::string& id) {
    return Py("import sys\nfrom mutagen.id3 import ID3\n"
              "t = ID3(sys.argv[1])\n"
              "f = t.getall(sys.argv[2])\n"
              "sys.stdout.write(str(f[0]) if f else '')\n",
              {path, id});
}

// ---- Files made by mutagen --------------------------------------------------------------------

struct EncodingCase {
    int version;
    int encoding; // mutagen's encoding number
    std::string text;
};

TEST(Id3v2Read, TextsOfMutagenFilesInEveryVersionAndEncoding) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not available";
    const std::vector<EncodingCase> cases = {
        {3, 0, "Caf\xC3\xA9 Ol\xC3\xA9"},                           // ISO-8859-1
        {3, 1, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}, // UTF-16, Cyrillic
        {3, 1, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},             // UTF-16, CJK
        {4, 0, "Caf\xC3\xA9"},
        {4, 1, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xD0\xAF"},    // UTF-16
        {4, 2, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}, // UTF-16BE
        {4, 3, "\xD0\xAF \xE6\x97\xA5 \xC3\xA9"},                   // UTF-8
    };
    TempDir dir;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE("v2." + std::to_string(c.version) + " encoding " + std::to_string(c.encoding) +
                     " " + c.text);
        std::string path = WriteMp3(dir, "enc" + std::to_string(i) + ".mp3", {});
        std::string e = std::to_string(c.encoding);
        MutagenWrite(path, c.version,
                     "[TIT2(encoding=" + e + ", text=sys.argv[4]), TPE1(encoding=" + e +
                         ", text=sys.argv[4]), TALB(encoding=" + e +
                         ", text=sys.argv[4]), COMM(encoding=" + e +
                         ", lang='eng', desc='', text=sys.argv[4])]",
                     {c.text});
        Id3v2Fields f = ReadId3v2Fields(path, false);
        EXPECT_EQ(f.noTag, 0);
        EXPECT_EQ(f.title, c.text);
        EXPECT_EQ(f.artist, c.text);
        EXPECT_EQ(f.album, c.text);
        EXPECT_EQ(f.comment, c.text);
    }
}

TEST(Id3v2Read, FieldRulesOnMutagenFiles) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not available";
    TempDir dir;
    struct Case {
        std::string name;
        int version;
        std::string frames;
        Id3v2Fields want; // title, artist, album, year, comment, track, genre, noLyrics, noPicture
    };
    auto fields = [](std::string artist, std::string year, std::string track, std::string genre,
                     int noLyrics, int noPicture) {
        Id3v2Fields f;
        f.artist = std::move(artist);
        f.year = std::move(year);
        f.track = std::move(track);
        f.genre = std::move(genre);
        f.noLyrics = noLyrics;
        f.noPicture = noPicture;
        return f;
    };
    const std::vector<Case> cases = {
        {"tcom", 3, "[TCOM(encoding=0, text='Composer')]", fields("Composer", "", "", "", 1, 1)},
        {"tpe3", 3, "[TCOM(encoding=0, text='C'), TPE3(encoding=0, text='Conductor')]",
         fields("Conductor", "", "", "", 1, 1)},
        {"tpe2", 4,
         "[TCOM(encoding=0, text='C'), TPE2(encoding=0, text='Band'), TPE3(encoding=0, text='X')]",
         fields("Band", "", "", "", 1, 1)},
        {"tpe1", 3, "[TPE2(encoding=0, text='Band'), TPE1(encoding=0, text='Lead')]",
         fields("Lead", "", "", "", 1, 1)},
        {"stored", 3,
         "[TCON(encoding=0, text='(17)Rock'), TRCK(encoding=0, text='3/12'), TYER(encoding=0, "
         "text='1999')]",
         fields("", "1999", "3/12", "(17)Rock", 1, 1)},
        {"number", 3, "[TCON(encoding=0, text='(17)')]", fields("", "", "", "(17)", 1, 1)},
        {"v24date", 4, "[TDRC(encoding=0, text='2004-05-06'), TCON(encoding=0, text='Rock')]",
         fields("", "2004-05-06", "", "Rock", 1, 1)},
        {"lyrics", 3, "[USLT(encoding=0, lang='eng', desc='', text='la la')]",
         fields("", "", "", "", 0, 1)},
        {"picture", 4, "[APIC(encoding=0, mime='image/png', type=3, desc='', data=b'PNGDATA')]",
         fields("", "", "", "", 1, 0)},
        {"emptypicture", 3, "[APIC(encoding=0, mime='image/png', type=3, desc='', data=b'')]",
         fields("", "", "", "", 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = WriteMp3(dir, c.name + ".mp3", {});
        MutagenWrite(path, c.version, c.frames);
        Id3v2Fields f = ReadId3v2Fields(path, true);
        EXPECT_EQ(f.artist, c.want.artist);
        EXPECT_EQ(f.year, c.want.year);
        EXPECT_EQ(f.track, c.want.track);
        EXPECT_EQ(f.genre, c.want.genre);
        EXPECT_EQ(f.noLyrics, c.want.noLyrics);
        EXPECT_EQ(f.noPicture, c.want.noPicture);
        EXPECT_EQ(f.noTag, 0);
    }
}

// ---- Hand-made frames mutagen cannot write, checked against mutagen's reading ---------------

TEST(Id3v2Read, HandMadeVersionsEncodingsAndFrameFlags) {
    const std::string cyr = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
    const std::string yy = "\xC3\xBF\xC3\xBF x"; // "ÿÿ x": 0xFF bytes in Latin-1
    Bytes plain = TextData("Compressed title", Enc::latin1);
    Bytes v23compressed = Be32(static_cast<uint32_t>(plain.size()));
    Append(v23compressed, Deflate(plain));
    Bytes v24compressed = Synchsafe(static_cast<uint32_t>(plain.size()));
    Append(v24compressed, Deflate(plain));
    Bytes yyData = TextData(yy, Enc::latin1);
    Bytes v24unsync = Synchsafe(static_cast<uint32_t>(yyData.size()));
    Append(v24unsync, Unsynchronise(yyData));

    struct Case {
        std::string name;
        Bytes tag;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"v22 latin1", RawTag(2, RawFrame(2, "TT2", TextData("Old style"))), "Old style"},
        {"v22 utf16", RawTag(2, RawFrame(2, "TT2", TextData(cyr, Enc::utf16))), cyr},
        {"v23 utf16 big-endian BOM",
         RawTag(3, RawFrame(3, "TIT2", TextData(cjk, Enc::utf16, true))), cjk},
        {"v23 utf16 little-endian BOM", RawTag(3, RawFrame(3, "TIT2", TextData(cyr, Enc::utf16))),
         cyr},
        {"v24 utf16be", RawTag(4, RawFrame(4, "TIT2", TextData(cjk, Enc::utf16be))), cjk},
        {"v23 compressed", RawTag(3, RawFrame(3, "TIT2", v23compressed, 0x0080)),
         "Compressed title"},
        {"v24 compressed", RawTag(4, RawFrame(4, "TIT2", v24compressed, 0x0009)),
         "Compressed title"},
        {"v23 unsynchronised tag", RawTag(3, Unsynchronise(RawFrame(3, "TIT2", yyData)), 0, 0x80),
         yy},
        {"v24 unsynchronised frame", RawTag(4, RawFrame(4, "TIT2", v24unsync, 0x0003)), yy},
    };
    TempDir dir;
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.tag).title, c.title);
        std::string path = WriteMp3(dir, "hand" + std::to_string(i++) + ".mp3", c.tag);
        EXPECT_EQ(ReadId3v2Fields(path, false).title, c.title);
        if (MutagenAvailable()) {
            EXPECT_EQ(MutagenText(path, "TIT2"), c.title);
        }
    }
}

TEST(Id3v2Read, PictureFlagInEveryLayoutOfThePictureFrame) {
    auto apic = [](Enc enc, const std::string& desc, const Bytes& data) {
        Bytes d = {uint8_t(enc)};
        Append(d, ToBytes("image/png"));
        d.push_back(0);
        d.push_back(3);
        Append(d, EncodeText(desc, enc));
        d.resize(d.size() + (enc == Enc::utf16 || enc == Enc::utf16be ? 2 : 1), 0);
        Append(d, data);
        return d;
    };
    auto pic22 = [](const Bytes& data) {
        Bytes d = {0, 'P', 'N', 'G', 3, 'd', 0};
        Append(d, data);
        return d;
    };
    Bytes packedData = apic(Enc::latin1, "d", {1, 2, 3});
    Bytes packed = Be32(static_cast<uint32_t>(packedData.size()));
    Append(packed, Deflate(packedData));
    struct Case {
        std::string name;
        Bytes tag;
        int noPicture;
    };
    const std::vector<Case> cases = {
        {"latin1 with data", RawTag(3, RawFrame(3, "APIC", apic(Enc::latin1, "d", {1}))), 0},
        {"latin1 without data", RawTag(3, RawFrame(3, "APIC", apic(Enc::latin1, "d", {}))), 1},
        {"utf16 with data", RawTag(3, RawFrame(3, "APIC", apic(Enc::utf16, "\xC3\xA9", {0}))), 0},
        {"utf16 without data", RawTag(3, RawFrame(3, "APIC", apic(Enc::utf16, "\xC3\xA9", {}))), 1},
        {"utf16be with data", RawTag(4, RawFrame(4, "APIC", apic(Enc::utf16be, "x", {0, 0}))), 0},
        {"utf8 without data", RawTag(4, RawFrame(4, "APIC", apic(Enc::utf8, "x", {}))), 1},
        {"v2.2 with data", RawTag(2, RawFrame(2, "PIC", pic22({7}))), 0},
        {"v2.2 without data", RawTag(2, RawFrame(2, "PIC", pic22({}))), 1},
        {"compressed", RawTag(3, RawFrame(3, "APIC", packed, 0x0080)), 0},
        {"no end of MIME type", RawTag(3, RawFrame(3, "APIC", ToBytes(std::string("\0image", 6)))),
         1},
    };
    TempDir dir;
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.tag).noPicture, c.noPicture);
        // TagLib's reading of the same frame agrees.
        std::string path = WriteMp3(dir, "p" + std::to_string(i++) + ".mp3", c.tag);
        Id3v2Picture p = GetPictureOfType(path, 3);
        EXPECT_EQ(p.found && !p.data.empty() ? 0 : 1, c.noPicture);
    }
}

TEST(Id3v2Read, PictureSizeOfTheFrontCoverElseTheFirstPicture) {
    // A GIF header: "GIF89a", then the width and height (little-endian).
    auto gif = [](int w, int h) {
        Bytes d = ToBytes("GIF89a");
        Append(d, Bytes{uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0});
        return d;
    };
    auto apic = [](int type, const Bytes& data) {
        Bytes d = {0};
        Append(d, ToBytes("image/gif"));
        d.push_back(0);
        d.push_back(uint8_t(type));
        d.push_back(0); // empty description
        Append(d, data);
        return d;
    };
    auto tag = [&](std::vector<std::pair<int, Bytes>> pictures, uint16_t flags = 0) {
        Bytes body;
        for (const auto& [type, data] : pictures) {
            Bytes frame = apic(type, data);
            if (flags) { // compressed: read by TagLib
                Bytes packed = Be32(static_cast<uint32_t>(frame.size()));
                Append(packed, Deflate(frame));
                frame = packed;
            }
            Append(body, RawFrame(3, "APIC", frame, flags));
        }
        return RawTag(3, body);
    };
    const struct {
        const char* what;
        Bytes tag;
        int width, height;
        const char* cell;
    } cases[] = {
        {"a front cover", tag({{3, gif(640, 480)}}), 640, 480, "Yes (640\u00D7480)"},
        {"the front cover after a back cover", tag({{4, gif(10, 10)}, {3, gif(300, 200)}}), 300,
         200, "Yes (300\u00D7200)"},
        {"no front cover: the first picture", tag({{4, gif(12, 34)}, {5, gif(1, 1)}}), 12, 34,
         "Yes (12\u00D734)"},
        {"bytes of no known image", tag({{3, ToBytes("JUNKJUNK")}}), 0, 0, "Yes"},
        {"a front cover without data, then another picture", tag({{3, Bytes{}}, {0, gif(5, 6)}}), 5,
         6, "Yes (5\u00D76)"},
        {"compressed (TagLib reads it)", tag({{3, gif(800, 600)}}, 0x0080), 800, 600,
         "Yes (800\u00D7600)"},
        {"larger than 65535 is shown as 65535", tag({{3, gif(65535, 2)}}), 65535, 2,
         "Yes (65535\u00D72)"},
        {"no picture", RawTag(3, RawFrame(3, "TIT2", TextData("t"))), 0, 0, "No"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrackCatalogue cat;
        cat.resize(1);
        cat.count = 1;
        cat.v2Tags[0] = Parse(c.tag);
        cat.link();
        EXPECT_EQ(cat.v2Tags[0].pictureWidth, c.width);
        EXPECT_EQ(cat.v2Tags[0].pictureHeight, c.height);
        EXPECT_EQ(cat.cellText(ListId::v2, 0, colPicture), c.cell);
    }
}

TEST(Id3v2Read, CommentIsTheFirstUnlessItIsTheId3v1Comment) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> comments; // description, text
        std::string want;
    };
    const std::vector<Case> cases = {
        {{{"ID3v1 Comment", "from v1"}, {"", "real"}}, "real"},
        {{{"ID3v1 Comment", "only one"}}, "only one"},
        {{{"", "first"}, {"ID3v1 Comment", "from v1"}}, "first"},
        {{{"other", "described"}, {"", "plain"}}, "described"},
        {{{"ID3v1 Comment", "v1"}, {"x", "next"}, {"", "third"}}, "next"},
        {{}, ""},
    };
    for (int version : {3, 4}) {
        for (const auto& c : cases) {
            Bytes body;
            for (const auto& [desc, text] : c.comments)
                Append(body, RawFrame(version, "COMM", CommentData(desc, text)));
            Append(body, RawFrame(version, "TIT2", TextData("t")));
            EXPECT_EQ(Parse(RawTag(version, body, 20)).comment, c.want) << "v2." << version;
        }
    }
}

// ---- Lyrics after the audio -----------------------------------------------------------------

TEST(Id3v2Read, Lyrics3LyricsCountAtLoadButNotAtRefresh) {
    TempDir dir;
    Bytes after = Lyrics3v2("Hello\r\nWorld");
    Append(after, Id3v1Trailer({.title = "T"}));
    std::string path = WriteMp3(dir, "l3.mp3", {}, after);

    Id3v2Fields load = ReadId3v2Fields(path, true);
    EXPECT_EQ(load.noTag, 1);
    EXPECT_EQ(load.noLyrics, 0);
    EXPECT_EQ(load.noPicture, 1);
    Id3v2Fields refresh = ReadId3v2Fields(path, false);
    EXPECT_EQ(refresh.noLyrics, 1);
    EXPECT_EQ(refresh.noTag, 1);

    // The in-memory form takes the appended reader's answer.
    EXPECT_EQ(Parse({}, true).noLyrics, 0);
    EXPECT_EQ(Parse({}, false).noLyrics, 1);
}

TEST(Id3v2Read, LyricsAndPicturesForTheirPages) {
    Bytes body;
    Append(body, RawFrame(4, "USLT", CommentData("", "first words")));
    Append(body, RawFrame(4, "USLT", CommentData("x", "second")));
    Append(body, RawFrame(4, "APIC", PictureData(6, "image/gif", "label", {9, 8})));
    TempDir dir;
    std::string path = WriteMp3(dir, "l.mp3", RawTag(4, body));
    EXPECT_EQ(GetLyrics(path), "first words");
    Id3v2Picture p = GetPictureOfType(path, 6);
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.mimeType, "image/gif");
    EXPECT_EQ(p.description, "label");
    EXPECT_EQ(p.data, (Bytes{9, 8}));
    std::string none = WriteMp3(dir, "n.mp3", {});
    EXPECT_EQ(GetLyrics(none), "");
    EXPECT_FALSE(GetPictureOfType(none, 6).found);
}

// ---- Sizes and hostile bytes ----------------------------------------------------------------

TEST(Id3v2Read, TagSizeFromTheFirstBytes) {
    struct Case {
        std::string name;
        Bytes head;
        uint64_t size;
    };
    Bytes v3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x02, 0x01}; // 257 bytes after the header
    Bytes footer = {'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 100};
    const std::vector<Case> cases = {
        {"v2.3", v3, 10 + 257},
        {"v2.4 with footer", footer, 10 + 100 + 10},
        {"v2.2", {'I', 'D', '3', 2, 0, 0, 0, 0, 0, 5}, 15},
        {"empty tag", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}, 10},
        {"not ID3", {'I', 'D', '4', 3, 0, 0, 0, 0, 0, 5}, 0},
        {"version 5", {'I', 'D', '3', 5, 0, 0, 0, 0, 0, 5}, 0},
        {"revision FF", {'I', 'D', '3', 3, 0xFF, 0, 0, 0, 0, 5}, 0},
        {"size not synchsafe", {'I', 'D', '3', 3, 0, 0, 0, 0, 0x80, 5}, 0},
        {"short", {'I', 'D', '3', 3, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Id3v2TagSize(c.head.data(), c.head.size()), c.size) << c.name;

    TempDir dir;
    Bytes tag = RawTag(3, RawFrame(3, "TIT2", TextData("x")), 100);
    std::string path = WriteMp3(dir, "a.mp3", tag);
    EXPECT_EQ(PrependedTagSize(path), tag.size());
    EXPECT_TRUE(HasId3v2Tag(path));
    EXPECT_EQ(PrependedTagSize(WriteMp3(dir, "b.mp3", {})), 0u);
    // A size beyond the file ends at the file's end.
    Bytes cut(tag.begin(), tag.begin() + 20);
    WriteFileBytes(dir.file("c.mp3"), cut);
    EXPECT_EQ(PrependedTagSize(dir.file("c.mp3")), 20u);
}

TEST(Id3v2Read, MissingFilesAndFoldersThrowFileError) {
    TempDir dir;
    try {
        ReadId3v2Fields(dir.file("none.mp3"), true);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.cause(), causeFileNotFound);
    }
    std::string folder = dir.mkdir("folder.mp3");
    EXPECT_THROW(ReadId3v2Fields(folder, false), FileError);
    EXPECT_THROW(PrependedTagSize(folder), FileError);
}

Bytes RichTag(int version) {
    Bytes body;
    Append(body, RawFrame(version, "TIT2", TextData("Title", Enc::utf16)));
    Append(body, RawFrame(version, "TPE1", TextData("Artist")));
    Append(body, RawFrame(version, "COMM", CommentData("", "Comment")));
    Append(body, RawFrame(version, "TCON", TextData("(17)Rock")));
    Append(body, RawFrame(version, "USLT", CommentData("", "Lyrics")));
    Append(body, RawFrame(version, "APIC", PictureData(3, "image/png", "d", Bytes(40, 0xFF))));
    Bytes plain = TextData("Packed");
    Bytes packed = version == 3 ? Be32(static_cast<uint32_t>(plain.size()))
                                : Synchsafe(static_cast<uint32_t>(plain.size()));
    Append(packed, Deflate(plain));
    Append(body, RawFrame(version, "TALB", packed, version == 3 ? 0x0080 : 0x0009));
    return RawTag(version, body, 16);
}

TEST(Id3v2Read, DamagedTagsNeverCrashAndReadWhatIsSound) {
    for (int version : {3, 4}) {
        Bytes tag = RichTag(version);
        Id3v2Fields whole = Parse(tag);
        EXPECT_EQ(whole.title, "Title");
        EXPECT_EQ(whole.album, "Packed");
        EXPECT_EQ(whole.genre, "(17)Rock");
        // Cut at every length: what is whole is read, nothing beyond the bytes is touched.
        for (size_t n = 0; n <= tag.size(); ++n) {
            Bytes cut(tag.begin(), tag.begin() + static_cast<ptrdiff_t>(n));
            cut.shrink_to_fit();
            Id3v2Fields f = Parse(cut);
            if (n >= 10) {
                EXPECT_EQ(f.noTag, 0);
            }
        }
        // Random damage.
        std::mt19937 rng(1234 + version);
        for (int round = 0; round < 3000; ++round) {
            Bytes bad = tag;
            int flips = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < flips; ++k)
                bad[10 + rng() % (bad.size() - 10)] = static_cast<uint8_t>(rng());
            Parse(bad);
        }
    }
}

TEST(Id3v2Read, FrameSizesThatRunPastTheTagEndTheWalk) {
    Bytes body = RawFrame(3, "TIT2", TextData("Good"));
    Bytes bad = RawFrame(3, "TALB", TextData("Album"));
    bad[4] = 0x7F; // a size of about 2 GB
    Append(body, bad);
    Id3v2Fields f = Parse(RawTag(3, body));
    EXPECT_EQ(f.title, "Good");
    EXPECT_EQ(f.album, "");
}

} // namespace
} // namespace tavrin::test
