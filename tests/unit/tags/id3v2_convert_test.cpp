// SPDX-License-Identifier: GPL-3.0-or-later
// Converting a tag between ID3v2.3 and ID3v2.4: dates map both ways, multi-value texts join,
// UTF-8 becomes UTF-16 in v2.3, frames without a form in the target version are kept and
// named, frames that need no change keep their data bytes, the audio stays byte-identical, a
// file already in the target version is not touched and a frame that cannot be carried
// refuses the file.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/file_error.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_frame_walk.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin::test {
namespace {

#define REQUIRE_MUTAGEN()                                                                          \
    if (!MutagenAvailable())                                                                       \
    GTEST_SKIP() << "python3-mutagen is not available"

bool Has(const std::string& dump, const std::string& line) {
    return dump.find(line + "\n") != std::string::npos;
}

// The bytes after the leading tag: the audio (and anything after it).
Bytes AfterTag(const std::string& path) {
    const Bytes file = ReadFileBytes(path);
    const uint64_t tag = Id3v2CompleteSize(file.data(), file.size());
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(tag), file.end());
}

// The data of the stored frame with `id` (after its 10-byte header), as hex; "" when none.
std::string StoredData(const std::string& path, const std::string& id) {
    for (const std::string& frame : StoredFrames(path))
        if (frame.compare(0, 5, id + " ") == 0)
            return frame.substr(5 + 20);
    return "";
}

TEST(Id3v2Convert, V24ToV23AndBackMapsDatesJoinsValuesAndKeepsOtherFrames) {
    REQUIRE_MUTAGEN();
    TempDir dir;
    const std::string path = WriteMp3(dir, "a.mp3", {});
    MutagenWrite(path, 4,
                 "[TIT2(encoding=3, text=['\\u041f\\u0440\\u0438\\u0432\\u0435\\u0442']),"
                 " TPE1(encoding=3, text=['Alpha', 'Beta']),"
                 " TDRC(encoding=3, text=['2004-05-06T12:00']),"
                 " TXXX(encoding=1, desc='mood', text=['calm']),"
                 " PRIV(owner='tool', data=b'\\x00\\x01\\xff'),"
                 " COMM(encoding=3, lang='eng', desc='', text='note \\u00e9')]");
    const Bytes audio = AfterTag(path);
    const std::string txxx = StoredData(path, "TXXX"), priv = StoredData(path, "PRIV");
    ASSERT_FALSE(txxx.empty());

    Id3v2Conversion done = ConvertId3v2Version(path, 3);
    EXPECT_TRUE(done.written);
    EXPECT_EQ(done.from, 4);
    EXPECT_TRUE(done.kept.empty());
    std::string dump = MutagenDump(path);
    EXPECT_TRUE(Has(dump, "version 2.3")) << dump;
    EXPECT_TRUE(Has(dump, "TYER\t0\t2004")) << dump;
    EXPECT_TRUE(Has(dump, "TDAT\t0\t0605")) << dump;
    EXPECT_TRUE(Has(dump, "TIME\t0\t1200")) << dump;
    EXPECT_TRUE(Has(dump, "TPE1\t1\tAlpha / Beta")) << dump;
    EXPECT_TRUE(Has(dump, "TIT2\t1\t\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82")) << dump;
    EXPECT_TRUE(Has(dump, "COMM\t1\teng\t\tnote \xC3\xA9")) << dump;
    EXPECT_EQ(dump.find("TDRC"), std::string::npos) << dump;
    EXPECT_EQ(StoredData(path, "TXXX"), txxx);
    EXPECT_EQ(StoredData(path, "PRIV"), priv);
    EXPECT_EQ(AfterTag(path), audio);

    done = ConvertId3v2Version(path, 4);
    EXPECT_TRUE(done.written);
    EXPECT_TRUE(done.kept.empty());
    dump = MutagenDump(path);
    EXPECT_TRUE(Has(dump, "version 2.4")) << dump;
    EXPECT_TRUE(Has(dump, "TDRC\t0\t2004-05-06 12:00")) << dump;
    for (const char* gone : {"TYER", "TDAT", "TIME"})
        EXPECT_EQ(dump.find(gone), std::string::npos) << dump;
    EXPECT_EQ(StoredData(path, "TXXX"), txxx);
    EXPECT_EQ(StoredData(path, "PRIV"), priv);
    EXPECT_EQ(AfterTag(path), audio);
    EXPECT_EQ(ReadId3v2Fields(path, false).year, "2004-05-06T12:00");
}

// Dates of a v2.4 tag in a v2.3 tag: only the exact forms replace TDRC / TDOR; any other
// timestamp keeps its frame (named) beside the year.
TEST(Id3v2Convert, V24DatesWithoutAnExactV23FormAreKeptBesideTheYear) {
    REQUIRE_MUTAGEN();
    struct Case {
        const char* id;
        const char* text;
        std::vector<std::string> want; // dump lines
        bool kept;
    };
    const Case cases[] = {
        {"TDRC", "2004", {"TYER\t0\t2004"}, false},
        {"TDRC", "2004-05-06", {"TYER\t0\t2004", "TDAT\t0\t0605"}, false},
        {"TDRC", "2004-05-06T12:00:30", {"TYER\t0\t2004", "TDRC\t0\t2004-05-06 12:00:30"}, true},
        {"TDRC", "2004-05", {"TYER\t0\t2004", "TDRC\t0\t2004-05"}, true},
        {"TDOR", "1999", {"TORY\t0\t1999"}, false},
        {"TDOR", "1999-02-03", {"TORY\t0\t1999", "TDOR\t0\t1999-02-03"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.text);
        TempDir dir;
        const std::string path =
            WriteMp3(dir, "d.mp3", RawTag(4, RawFrame(4, c.id, TextData(c.text)), 16));
        const Id3v2Conversion done = ConvertId3v2Version(path, 3);
        EXPECT_EQ(done.kept, c.kept ? std::vector<std::string>{c.id} : std::vector<std::string>{});
        const std::string dump = MutagenDump(path);
        for (const std::string& line : c.want)
            EXPECT_TRUE(Has(dump, line)) << dump;
        if (!c.kept) {
            EXPECT_EQ(dump.find(c.id), std::string::npos) << dump;
        }
    }
}

TEST(Id3v2Convert, V23ToV24MergesDatesRenamesAndKeepsFramesV24DoesNotKnow) {
    REQUIRE_MUTAGEN();
    TempDir dir;
    Bytes frames;
    Append(frames, RawFrame(3, "TYER", TextData("1987")));
    Append(frames, RawFrame(3, "TDAT", TextData("3112")));
    Append(frames, RawFrame(3, "TIME", TextData("2359")));
    Append(frames, RawFrame(3, "TORY", TextData("1980")));
    Append(frames, RawFrame(3, "IPLS", TextData(std::string("producer\0Ann", 12))));
    Append(frames, RawFrame(3, "RVAD", Bytes{0x03, 0x10, 0x00, 0x20, 0x00, 0x20}));
    Append(frames, RawFrame(3, "TRDA", TextData("May 1987")));
    Append(frames, RawFrame(3, "TCON", TextData("(17)Rock")));
    const std::string path = WriteMp3(dir, "v23.mp3", RawTag(3, frames, 8));
    const Bytes audio = AfterTag(path);

    const Id3v2Conversion done = ConvertId3v2Version(path, 4);
    EXPECT_TRUE(done.written);
    EXPECT_EQ(done.kept, (std::vector<std::string>{"RVAD", "TRDA"}));
    const std::string dump = MutagenDump(path);
    EXPECT_TRUE(Has(dump, "version 2.4")) << dump;
    EXPECT_TRUE(Has(dump, "TDRC\t0\t1987-12-31 23:59")) << dump;
    EXPECT_TRUE(Has(dump, "TDOR\t0\t1980")) << dump;
    EXPECT_NE(dump.find("TIPL\t0\t"), std::string::npos) << dump;
    EXPECT_EQ(StoredData(path, "TIPL"), "0070726f647563657200416e6e"); // as IPLS held it
    EXPECT_TRUE(Has(dump, "TCON\t0\t(17)Rock")) << dump;
    EXPECT_NE(dump.find("RVAD"), std::string::npos) << dump;
    for (const char* gone : {"TYER", "TDAT", "TIME", "TORY", "IPLS"})
        EXPECT_EQ(dump.find(std::string(gone) + "\t"), std::string::npos) << gone << dump;
    EXPECT_EQ(StoredData(path, "RVAD"), "031000200020");
    EXPECT_EQ(AfterTag(path), audio);
}

// In ID3v2.3: frames only ID3v2.4 defines are kept and named; a multi-value genre keeps its
// ID3v1 numbers in the v2.3 form; a frame's read-only flag moves to its v2.3 place.
TEST(Id3v2Convert, V24OnlyFramesGenresAndFlagsInV23) {
    REQUIRE_MUTAGEN();
    TempDir dir;
    Bytes frames;
    Append(frames, RawFrame(4, "TCON", TextData(std::string("17\0Jazz\0Blues", 13))));
    Append(frames, RawFrame(4, "TSOP", TextData("Band, The")));
    Append(frames, RawFrame(4, "TIPL", TextData(std::string("mix\0Bob", 7))));
    Append(frames, RawFrame(4, "RVA2", Bytes{'t', 0, 1, 0, 0, 0}));
    Append(frames, RawFrame(4, "TALB", TextData("Album"), 0x1000)); // read only
    const std::string path = WriteMp3(dir, "v24.mp3", RawTag(4, frames, 0));

    const Id3v2Conversion done = ConvertId3v2Version(path, 3);
    EXPECT_EQ(done.kept, (std::vector<std::string>{"TSOP", "RVA2"}));
    const std::string dump = MutagenDump(path);
    EXPECT_TRUE(Has(dump, "version 2.3")) << dump;
    EXPECT_TRUE(Has(dump, "TCON\t0\t(17)Jazz / Blues")) << dump;
    EXPECT_TRUE(Has(dump, "TSOP\t0\tBand, The")) << dump;
    EXPECT_NE(dump.find("IPLS"), std::string::npos) << dump;
    EXPECT_NE(dump.find("RVA2"), std::string::npos) << dump;
    bool found = false;
    for (const std::string& f : StoredFrames(path))
        if (f.compare(0, 5, "TALB ") == 0) {
            found = true;
            EXPECT_EQ(f.substr(5 + 16, 4), "2000") << f; // v2.3 read-only flag
        }
    EXPECT_TRUE(found);
}

TEST(Id3v2Convert, FileAlreadyInTheVersionOrWithoutTagIsUntouched) {
    TempDir dir;
    const std::string v23 =
        WriteMp3(dir, "v23.mp3", RawTag(3, RawFrame(3, "TIT2", TextData("t")), 4));
    const std::string none = WriteMp3(dir, "none.mp3", {});
    for (const auto& [path, from] : {std::pair{v23, 3}, std::pair{none, 0}}) {
        const Bytes before = ReadFileBytes(path);
        const Id3v2Conversion done = ConvertId3v2Version(path, 3);
        EXPECT_FALSE(done.written);
        EXPECT_EQ(done.from, from);
        EXPECT_EQ(ReadFileBytes(path), before);
    }
}

// A frame that must be rendered again but cannot be read (encrypted) refuses the file; a
// compressed frame is carried decompressed.
TEST(Id3v2Convert, EncryptedFrameRefusesTheFileCompressedFrameIsCarried) {
    REQUIRE_MUTAGEN();
    TempDir dir;
    Bytes frames = RawFrame(3, "TIT2", TextData("kept"));
    Append(frames, RawFrame(3, "TALB", Bytes{0x80, 1, 2, 3}, 0x0040)); // encrypted, method 0x80
    const std::string encrypted = WriteMp3(dir, "enc.mp3", RawTag(3, frames, 4));
    const Bytes before = ReadFileBytes(encrypted);
    try {
        ConvertId3v2Version(encrypted, 4);
        ADD_FAILURE() << "no refusal";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("TALB"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("encrypted"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFileBytes(encrypted), before);

    // zlib of "\0Compressed title" (ISO-8859-1 text), with its inflated size first.
    const std::string compressedPath = WriteMp3(dir, "z.mp3", {});
    MutagenWrite(compressedPath, 3, "[TIT2(encoding=0, text=['Compressed title'])]");
    Py("import sys, zlib\n"
       "p = sys.argv[1]; d = open(p, 'rb').read()\n"
       "data = b'\\x00Compressed title'\n"
       "z = zlib.compress(data)\n"
       "frame = b'TIT2' + (len(z) + 4).to_bytes(4, 'big') + b'\\x00\\x80' + len(data).to_bytes(4, "
       "'big') + z\n"
       "def ss(n): return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])\n"
       "size = ((d[6] << 21) | (d[7] << 14) | (d[8] << 7) | d[9])\n"
       "tag = b'ID3\\x03\\x00\\x00' + ss(len(frame) + 16) + frame + bytes(16)\n"
       "open(p, 'wb').write(tag + d[10 + size:])\n",
       {compressedPath});
    ASSERT_TRUE(ConvertId3v2Version(compressedPath, 4).written);
    EXPECT_TRUE(Has(MutagenDump(compressedPath), "TIT2\t0\tCompressed title"));
}

} // namespace
} // namespace tavrin::test
