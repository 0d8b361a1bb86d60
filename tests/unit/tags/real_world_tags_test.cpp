// SPDX-License-Identifier: GPL-3.0-or-later
// Tags as real writers leave them: v2.4 frame sizes stored as plain integers, an
// extended-header flag with no extended header, a declared tag size that runs into the audio, a
// v2.4 year held in TYER, and the MIME type of pictures. Each is read as TagLib and mutagen read
// it; after `tavrin-cli write --list v2 --album X` mutagen sees every other frame with the same
// payload, and the audio bytes are the same and follow the tag directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "catalogue/folder_scan.h"
#include "mpeg/mpeg_audio_info.h"
#include "platform/file_error.h"
#include "support/foreign_frames.h"
#include "support/image_fixture.h"
#include "support/process.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_frame_walk.h"
#include "tags/image_type.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin::test {
namespace {

#define REQUIRE_MUTAGEN()                                                                          \
    if (!MutagenAvailable())                                                                       \
    GTEST_SKIP() << "python3-mutagen is not available"

// mutagen's frames of the file (MutagenDump, one line each, sorted).
std::multiset<std::string> MutagenFrames(const std::string& path) {
    std::multiset<std::string> out;
    std::string text = MutagenDump(path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.rfind("version ", 0) != 0)
            out.insert(line);
        start = end + 1;
    }
    return out;
}

// `frames` with every line of the frame id removed and `added` put in.
std::multiset<std::string> Replaced(std::multiset<std::string> frames, const std::string& id,
                                    const std::string& added) {
    for (auto it = frames.begin(); it != frames.end();)
        it = it->rfind(id + "\t", 0) == 0 ? frames.erase(it) : std::next(it);
    frames.insert(added);
    return frames;
}

// Runs tavrin-cli with an empty settings file in the file's folder.
ProcessResult Cli(const TempDir& dir, std::vector<std::string> args) {
    const std::string settings = dir.file("setup.ini");
    WriteFileBytes(settings, ToBytes("[Preferences]\n"));
    std::vector<std::string> argv{TavrinCliPath(), "--settings", settings};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

// Writes the album with the command line and checks what every reader must see after it: the
// frames mutagen saw before (or `frames`, where mutagen cannot read the tag) with only TALB
// changed, and the audio right after the new tag.
void ExpectAlbumWrittenAndNothingElseChanged(const TempDir& dir, const std::string& path,
                                             const Bytes& audio,
                                             std::multiset<std::string> frames = {}) {
    const std::multiset<std::string> before = frames.empty() ? MutagenFrames(path) : frames;
    ProcessResult r = Cli(dir, {"write", "--list", "v2", "--album", "X", path});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(MutagenFrames(path), Replaced(before, "TALB", "TALB\t0\tX"));
    const Bytes now = ReadFileBytes(path);
    const uint64_t tagSize = PrependedTagSize(path);
    ASSERT_EQ(tagSize + audio.size(), now.size()) << "bytes between the tag and the audio";
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), now.begin() + long(tagSize)));
    // The new header declares exactly the tag's bytes.
    EXPECT_EQ(Id3v2TagSizeNeeds(now.data(), now.size()), tagSize + kId3v2AudioCheckBytes);
}

// A v2.4 frame whose size is stored as a plain 32-bit integer.
Bytes PlainSizedFrame(const std::string& id, const Bytes& data) {
    Bytes f = RawFrame(4, id, data);
    Bytes size = Be32(static_cast<uint32_t>(data.size()));
    std::copy(size.begin(), size.end(), f.begin() + 4);
    return f;
}

// Picture bytes with zeros and frame-id-like letters in them, as real JPEG data has.
Bytes PictureBytes(size_t n) {
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE0};
    for (size_t i = b.size(); i < n; ++i)
        b.push_back(static_cast<uint8_t>(i % 7 == 0 ? 0 : (i * 37 + 11) & 0xFF));
    return b;
}

size_t Find(const Bytes& hay, const std::string& needle) {
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    return static_cast<size_t>(it - hay.begin());
}

// ---- v2.4 frame sizes stored as plain integers ------------------------------------------------

TEST(RealWorldTags, PlainV24FrameSizesAreReadAndWrittenBackSynchsafe) {
    REQUIRE_MUTAGEN();
    const Bytes picture = PictureBytes(5141 - 14);
    const Bytes apic = PictureData(3, "image/jpeg", "", picture); // 5,141 bytes
    ASSERT_EQ(apic.size(), 5141u);
    // Padding 0: the album makes the tag grow; padding 300: it is written in place.
    for (size_t padding : {size_t(0), size_t(300)}) {
        SCOPED_TRACE(padding);
        Bytes body = PlainSizedFrame("APIC", apic);
        Append(body, PlainSizedFrame("TIT2", TextData("Title")));
        Append(body, PlainSizedFrame("TPE1", TextData("Artist")));
        TempDir dir;
        const std::string path = WriteMp3(dir, "plain.mp3", RawTag(4, body, padding));

        Id3v2Fields f = ReadId3v2Fields(path, false);
        EXPECT_EQ(f.title, "Title");
        EXPECT_EQ(f.artist, "Artist");
        EXPECT_EQ(f.noPicture, 0);
        EXPECT_EQ(GetPictureOfType(path, 3).data, picture);
        ASSERT_EQ(MutagenFrames(path).size(), 3u); // mutagen reads the tag too

        ExpectAlbumWrittenAndNothingElseChanged(dir, path, Audio());
        const Bytes now = ReadFileBytes(path);
        const size_t at = Find(now, "APIC");
        ASSERT_LT(at + 8, now.size());
        EXPECT_EQ(Bytes(now.begin() + long(at) + 4, now.begin() + long(at) + 8), Synchsafe(5141));
        f = ReadId3v2Fields(path, false);
        EXPECT_EQ(f.title, "Title");
        EXPECT_EQ(f.album, "X");
    }
}

TEST(RealWorldTags, AfterAWriteEveryFrameOfAPlainSizedV24TagHasASynchsafeSize) {
    // Readers take one rule for every frame size of a tag (mutagen tries synchsafe and plain
    // for the whole tag): a frame written synchsafe among frames kept plain loses the frames
    // after them. Sizes from 0x80 on read differently both ways: 0x97 has a byte above 0x7F
    // (read plain by every reader), 0x100 is 128 read synchsafe.
    REQUIRE_MUTAGEN();
    const std::string album(150, 'a'), artist(255, 'p'), longAlbum(300, 'b');
    const std::vector<std::pair<std::string, std::string>> frames = {
        {"TIT2", "Title"}, {"TALB", album},  {"TPE1", artist},
        {"TCON", "Rock"},  {"TDRC", "2001"}, {"TRCK", "3"}};
    struct Case {
        std::string name;
        size_t padding;
        std::string id; // the frame written, and its new text
        std::string text;
    };
    const std::vector<Case> cases = {
        {"the title, in place", 40, "TIT2", "Other"},
        {"a longer album, in place", 400, "TALB", longAlbum},
        {"a longer album, the tag grows", 0, "TALB", longAlbum},
        {"the track, the last frame, in place", 40, "TRCK", "4/9"},
    };
    const Bytes audio = Audio();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body;
        for (const auto& [id, text] : frames)
            Append(body, PlainSizedFrame(id, TextData(text)));
        TempDir dir;
        const std::string path = WriteMp3(dir, "plain.mp3", RawTag(4, body, c.padding));
        ASSERT_EQ(MutagenFrames(path).size(), frames.size()); // mutagen reads the tag

        const TagField field = c.id == "TIT2"   ? TagField::title
                               : c.id == "TALB" ? TagField::album
                                                : TagField::track;
        const uint64_t spaceBefore = PrependedTagSize(path);
        ASSERT_TRUE(SetId3v2TextField(path, field, c.text));
        EXPECT_EQ(PrependedTagSize(path) == spaceBefore, c.padding > 0) << "in place or not";

        std::multiset<std::string> expected;
        for (const auto& [id, text] : frames)
            expected.insert(id + "\t0\t" + (id == c.id ? c.text : text));
        EXPECT_EQ(MutagenFrames(path), expected);
        const Id3v2Fields f = ReadId3v2Fields(path, false);
        EXPECT_EQ(f.title, c.id == "TIT2" ? c.text : "Title");
        EXPECT_EQ(f.album, c.id == "TALB" ? c.text : album);
        EXPECT_EQ(f.artist, artist);
        EXPECT_EQ(f.genre, "Rock");
        EXPECT_EQ(f.year, "2001");
        EXPECT_EQ(f.track, c.id == "TRCK" ? c.text : "3");
        // The frames not written keep their data; their sizes are synchsafe now.
        const Bytes now = ReadFileBytes(path);
        for (const auto& [id, text] : frames) {
            if (id != c.id) {
                EXPECT_TRUE(Contains(now, RawFrame(4, id, TextData(text)))) << id;
            }
        }
        const uint64_t tagSize = PrependedTagSize(path);
        ASSERT_EQ(tagSize + audio.size(), now.size());
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), now.begin() + long(tagSize)));
    }
}

TEST(RealWorldTags, ASynchsafeSizeThatEndsOnAFrameIsNeverReadPlain) {
    // 0x00000100 read synchsafe is 128; read plain 256. Both are tried only when the synchsafe
    // reading does not end on the next frame, the padding or the end of the tag.
    Bytes data = TextData(std::string(127, 'a'));
    Bytes body = RawFrame(4, "TIT2", data); // synchsafe 00 00 01 00
    Append(body, RawFrame(4, "TPE1", TextData("Artist")));
    Bytes tag = RawTag(4, body, 200);
    Id3v2Fields f = ParseId3v2Fields(tag.data(), tag.size(), false);
    EXPECT_EQ(f.title, std::string(127, 'a'));
    EXPECT_EQ(f.artist, "Artist");
}

// ---- An extended-header flag without an extended header ---------------------------------------

Bytes EightFrames(int version) {
    Bytes body;
    Append(body, RawFrame(version, "TIT2", TextData("Title")));
    Append(body, RawFrame(version, "TPE1", TextData("Artist")));
    Append(body, RawFrame(version, "TALB", TextData("Album")));
    Append(body, RawFrame(version, version == 4 ? "TDRC" : "TYER", TextData("2001")));
    Append(body, RawFrame(version, "TRCK", TextData("3/9")));
    Append(body, RawFrame(version, "TCON", TextData("(17)")));
    Append(body, RawFrame(version, "COMM", CommentData("", "Comment")));
    Append(body, RawFrame(version, "APIC", PictureData(3, "image/png", "", PictureBytes(600))));
    return body;
}

TEST(RealWorldTags, AnExtendedHeaderFlagWithFramesRightAfterTheHeaderKeepsEveryFrame) {
    REQUIRE_MUTAGEN();
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        TempDir dir;
        const std::string path =
            WriteMp3(dir, "ext.mp3", RawTag(version, EightFrames(version), 40, 0x40));
        Id3v2Fields f = ReadId3v2Fields(path, false);
        EXPECT_EQ(f.title, "Title");
        EXPECT_EQ(f.artist, "Artist");
        EXPECT_EQ(f.album, "Album");
        EXPECT_EQ(f.year, "2001");
        EXPECT_EQ(f.track, "3/9");
        EXPECT_EQ(f.genre, "(17)");
        EXPECT_EQ(f.comment, "Comment");
        EXPECT_EQ(f.noPicture, 0);
        ASSERT_EQ(MutagenFrames(path).size(), 8u);
        ExpectAlbumWrittenAndNothingElseChanged(dir, path, Audio());
    }
}

TEST(RealWorldTags, AnExtendedHeaderLargerThanTheTagRefusesTheWrite) {
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        Bytes body = {0, 0x40, 0, 0}; // no frame id, and a size far beyond the tag
        Append(body, RawFrame(version, "TIT2", TextData("Title")));
        TempDir dir;
        const std::string path = WriteMp3(dir, "big.mp3", RawTag(version, body, 10, 0x40));
        const Bytes original = ReadFileBytes(path);
        try {
            SetId3v2TextField(path, TagField::album, "X");
            ADD_FAILURE() << "the write was not refused";
        } catch (const FileError& e) {
            EXPECT_EQ(e.cause(), causeInvalidFile);
        }
        EXPECT_EQ(ReadFileBytes(path), original);
    }
}

// ---- A declared tag size that runs into the audio ---------------------------------------------

TEST(RealWorldTags, ADeclaredSizeThatRunsIntoTheAudioEndsWhereTheAudioStarts) {
    REQUIRE_MUTAGEN();
    const FrameSpec spec{};
    const int frame = FrameLength(spec);
    struct Case {
        std::string name;
        uint32_t over;       // bytes declared beyond the tag's own
        bool unsync = false; // v2.3 tag unsynchronised as a whole
    };
    const std::vector<Case> cases = {
        {"the header counted", 10},
        {"one whole frame", uint32_t(frame)},
        {"into the third frame", uint32_t(2 * frame + 100)},
        {"unsynchronised tag", 10, true},
    };
    const Bytes audio = Mp3Builder().frames(spec, 8).build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body = RawFrame(3, "TIT2", TextData("Title \xC3\xBF"));
        Append(body, RawFrame(3, "TPE1", TextData("Artist")));
        Append(body, RawFrame(3, "TALB", TextData("Album")));
        if (c.unsync)
            body = Unsynchronise(body);
        Bytes tag = RawTag(3, body, 16, c.unsync ? 0x80 : 0);
        const size_t realSize = tag.size();
        Bytes declared = Synchsafe(static_cast<uint32_t>(realSize - 10 + c.over));
        std::copy(declared.begin(), declared.end(), tag.begin() + 6);
        Bytes file = Concat(tag, audio);
        TempDir dir;
        const std::string path = dir.file("over.mp3");
        WriteFileBytes(path, file);

        // The load, the MPEG analysis and the writers agree where the audio starts.
        EXPECT_EQ(Id3v2TagSize(file.data(), file.size()), realSize);
        EXPECT_EQ(PrependedTagSize(path), realSize);
        CMpegAudioInfo info;
        info.Analyze(path);
        EXPECT_EQ(info.headerPosition(), static_cast<long long>(realSize));
        FileRef ref;
        FileState state;
        Id3v1Fields v1;
        Id3v2Fields v2;
        MpegFields mpeg;
        ReadTrackFile(path, ref, state, v1, v2, mpeg);
        EXPECT_EQ(MpegText(mpeg, MpegItem::headerPosition), std::to_string(realSize) + " bytes");
        EXPECT_EQ(MpegText(mpeg, MpegItem::frames), "8");
        EXPECT_EQ(v2.title, "Title \xC3\xBF");

        // In place, then growing (a picture). mutagen reads the frames of an unsynchronised
        // tag only when the declared size is right.
        ExpectAlbumWrittenAndNothingElseChanged(
            dir, path, audio, {"TIT2\t0\tTitle \xC3\xBF", "TPE1\t0\tArtist", "TALB\t0\tAlbum"});
        EXPECT_EQ(PrependedTagSize(path), realSize);
        EXPECT_TRUE(AddPicture(path, PictureBytes(4000), "image/jpeg", 3, ""));
        const Bytes now = ReadFileBytes(path);
        const uint64_t tagSize = PrependedTagSize(path);
        ASSERT_EQ(tagSize + audio.size(), now.size());
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), now.begin() + long(tagSize)));
    }
}

TEST(RealWorldTags, AudioFramesThatStopInsideTheTagAreTagBytes) {
    // MPEG frames in the padding, followed by zeros up to the declared end: the tag keeps its
    // declared size (the audio is not contiguous with them).
    const FrameSpec spec{};
    Bytes tag = RawTag(3, RawFrame(3, "TIT2", TextData("Title")), 2000);
    Bytes inside = Mp3Builder().frames(spec, 2).build();
    std::copy(inside.begin(), inside.end(), tag.begin() + 40);
    Bytes file = Concat(tag, Mp3Builder().frames(spec, 4).build());
    EXPECT_EQ(Id3v2TagSize(file.data(), file.size()), tag.size());
}

// ---- The year of a tag ------------------------------------------------------------------------

TEST(RealWorldTags, TheYearIsTdrcElseTyerInEveryVersion) {
    struct Case {
        int version;
        std::vector<std::pair<std::string, std::string>> frames;
        std::string year;
    };
    const std::vector<Case> cases = {
        {4, {{"TYER", "1999"}}, "1999"},
        {4, {{"TYER", "1999"}, {"TDRC", "2005-03"}}, "2005-03"},
        {4, {{"TDRC", "2005"}, {"TYER", "1999"}}, "2005"},
        {3, {{"TYER", "1999"}}, "1999"},
        {3, {{"TYER", "1999"}, {"TDRC", "2005"}}, "2005"},
        {4, {{"TIT2", "No year"}}, ""},
    };
    for (const Case& c : cases) {
        Bytes body;
        for (const auto& [id, text] : c.frames)
            Append(body, RawFrame(c.version, id, TextData(text)));
        Bytes tag = RawTag(c.version, body, 20);
        EXPECT_EQ(ParseId3v2Fields(tag.data(), tag.size(), false).year, c.year)
            << "v2." << c.version << " " << c.frames.front().first;
    }
}

TEST(RealWorldTags, AV24TagWithTyerKeepsItUntilTheYearIsWritten) {
    REQUIRE_MUTAGEN();
    Bytes body = RawFrame(4, "TIT2", TextData("Title"));
    Append(body, RawFrame(4, "TYER", TextData("1999")));
    TempDir dir;
    const std::string path = WriteMp3(dir, "tyer.mp3", RawTag(4, body, 30));
    ExpectAlbumWrittenAndNothingElseChanged(dir, path, Audio());
    EXPECT_EQ(ReadId3v2Fields(path, false).year, "1999");
    // Writing the year replaces both kinds of year frame with one TDRC.
    const std::multiset<std::string> before = MutagenFrames(path);
    EXPECT_TRUE(SetId3v2TextField(path, TagField::year, "2020"));
    EXPECT_EQ(MutagenFrames(path), Replaced(before, "TYER", "TDRC\t0\t2020"));
    EXPECT_EQ(Find(ReadFileBytes(path), "TYER"), ReadFileBytes(path).size());
}

TEST(RealWorldTags, TheYearOfAV24TyerIsWhatACopyToId3v1Takes) {
    Bytes body = RawFrame(4, "TIT2", TextData("Title"));
    Append(body, RawFrame(4, "TYER", TextData("1999")));
    TempDir dir;
    const std::string path = WriteMp3(dir, "tyer.mp3", RawTag(4, body, 30));
    ProcessResult r = Cli(dir, {"copy", "--to", "v1", "--fields", "year", path});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const Bytes all = ReadFileBytes(path);
    ASSERT_GE(all.size(), 128u);
    EXPECT_EQ(ToString(Bytes(all.end() - 128, all.end() - 125)), "TAG");
    EXPECT_EQ(ToString(Bytes(all.end() - 128 + 93, all.end() - 128 + 97)), "1999");
}

// ---- The MIME type of a picture ---------------------------------------------------------------

TEST(RealWorldTags, PictureMimeTypeFromTheNameElseFromTheBytes) {
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
    const Bytes gif = ToBytes("GIF89a....");
    const Bytes webp = {'R', 'I', 'F', 'F', 0x10, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '};
    const Bytes nothing = Bytes(16, 0x11);
    struct Case {
        std::string ext; // the last four characters of the name, or a stored MIME type
        Bytes data;
        std::string mime;
    };
    const std::vector<Case> cases = {
        {".jpg", nothing, "image/jpeg"},      {"jpeg", nothing, "image/jpeg"},
        {".JPG", nothing, "image/jpeg"},      {".png", nothing, "image/png"},
        {".gif", nothing, "image/gif"},       {"webp", nothing, "image/webp"},
        {".jpg", png, "image/jpeg"},  // the name decides when it says something
        {"over", jpeg, "image/jpeg"}, // "cover": no extension
        {"over", png, "image/png"},           {".dat", gif, "image/gif"},
        {"_art", webp, "image/webp"},         {".xyz", nothing, "image/xyz"},
        {"image/png", jpeg, "image/png"}, // a stored type is kept
        {"image/jpg", nothing, "image/jpeg"}, {"image/webp", nothing, "image/webp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureMimeType(c.ext, c.data), c.mime) << c.ext;
}

TEST(RealWorldTags, PicturesLoadedFromFilesAreStoredWithTheirRegisteredType) {
    REQUIRE_MUTAGEN();
    const Bytes jpeg = JpegImage(4, 4);
    std::string hex;
    for (uint8_t b : jpeg)
        hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    struct Case {
        std::string image;
        std::string mime;
    } cases[] = {
        {"cover.jpg", "image/jpeg"}, {"cover.jpeg", "image/jpeg"}, {"cover", "image/jpeg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        TempDir dir;
        const std::string path =
            WriteMp3(dir, "a.mp3", RawTag(3, RawFrame(3, "TIT2", TextData("T"))));
        WriteFileBytes(dir.file(c.image), jpeg);
        ProcessResult r = Cli(dir, {"picture", "--image", dir.file(c.image), path});
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        const std::multiset<std::string> frames = MutagenFrames(path);
        EXPECT_EQ(frames.count("APIC\t0\t3\t" + c.mime + "\t\t" + hex), 1u);
    }
}

} // namespace
} // namespace tavrin::test
