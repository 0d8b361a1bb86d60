// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli convert and frames: v2.4 files written as v2.3 as mutagen reads them and back, a
// file already in the version untouched, --dry-run writes nothing, undo restores the bytes,
// frames kept without a v2.3 form named in the Status; every frame of a file listed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "unit/tags/id3v2_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

class CliConvert : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = dir.file("setup.ini");
        WriteFileText(settings, "[Preferences]\n");
        music = dir.mkdir("music");
        state = dir.mkdir("state");
    }
    ProcessResult run(std::vector<std::string> args) {
        std::vector<std::string> argv{TavrinCliPath(), "--settings", settings};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.env = {"XDG_STATE_HOME=" + state};
        return RunProcess(argv, options);
    }
    std::map<std::string, Bytes> files() const {
        std::map<std::string, Bytes> out;
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
            out[name] = ReadFileBytes(music + "/" + name);
        return out;
    }
    // a, b: v2.4 tags as the issue describes them (b also holds TSOP); c: a v2.3 tag.
    void makeFiles() {
        for (const char* name : {"a.mp3", "b.mp3"}) {
            const std::string path = music + "/" + name;
            WriteFileBytes(path, Audio());
            MutagenWrite(
                path, 4,
                std::string("[TIT2(encoding=3, text=['\\u00c4rger \\u0416']),"
                            " TPE1(encoding=3, text=['One', 'Two']),"
                            " TDRC(encoding=3, text=['2004-05-06T12:00']),"
                            " TXXX(encoding=0, desc='k', text=['v']),"
                            " PRIV(owner='o', data=b'\\x01\\x02')") +
                    (std::string(name) == "b.mp3" ? ", TSOP(encoding=0, text=['S'])]" : "]"));
        }
        WriteFileBytes(music + "/c.mp3",
                       Concat(RawTag(3, RawFrame(3, "TIT2", TextData("old")), 16), Audio()));
    }
    TempDir dir;
    std::string settings, music, state;
};

TEST_F(CliConvert, ToV23AndBackAsMutagenReadsIt) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not available";
    makeFiles();
    // Kept from before the run, because "already ID3v2.3" has to mean that not one byte of c.mp3
    // changed.
    const Bytes c = ReadFileBytes(music + "/c.mp3");
    ProcessResult r = run({"convert", "--to", "2.3", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "OK\t" + music + "/a.mp3\n" + "OK: kept TSOP (no ID3v2.3 form)\t" + music +
                         "/b.mp3\n" + "OK: already ID3v2.3\t" + music + "/c.mp3\n");
    EXPECT_EQ(ReadFileBytes(music + "/c.mp3"), c);
    for (const char* name : {"a.mp3", "b.mp3"}) {
        SCOPED_TRACE(name);
        const std::string dump = MutagenDump(music + "/" + name);
        // The single v2.4 date 2004-05-06T12:00 is split into a year, a day and month (0605) and a
        // time (1200). The two artists are joined with " / ". TIT2 and TPE1 move from encoding 3
        // to 1, as v2.3 has no UTF-8. The newline added to each expected line makes the match run
        // to the line's end, so a year of "2004-05" would not pass as "2004".
        for (const char* line : {"version 2.3", "TYER\t0\t2004", "TDAT\t0\t0605", "TIME\t0\t1200",
                                 "TPE1\t1\tOne / Two", "TIT2\t1\t\xC3\x84rger \xD0\x96",
                                 "TXXX\t0\tv", "PRIV\t-1\tPRIV(owner='o', data=b'\\x01\\x02')"})
            EXPECT_NE(dump.find(std::string(line) + "\n"), std::string::npos) << line << dump;
    }
    // TSOP belongs to v2.4, yet it must still be in the v2.3 tag with its text, as the OK line
    // reported.
    EXPECT_NE(MutagenDump(music + "/b.mp3").find("TSOP\t0\tS\n"), std::string::npos);

    r = run({"convert", "--to", "2.4", music + "/a.mp3"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    r = run({"frames", music + "/a.mp3"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The three v2.3 date frames have to come back as one TDRC. Its size of 17 is one encoding
    // byte plus the 16 characters of the date.
    EXPECT_NE(r.out.find("\nFRAME\tTDRC\t\t\tISO-8859-1\t17\t\t2004-05-06T12:00\n"),
              std::string::npos)
        << r.out;
}

TEST_F(CliConvert, DryRunWritesNothingAndUndoRestores) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not available";
    makeFiles();
    const std::map<std::string, Bytes> before = files();
    ProcessResult r = run({"convert", "--to", "2.3", "--dry-run", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(files(), before);
    const std::string b = music + "/b.mp3";
    for (const std::string& line : {"SET\t" + b + "\tID3v2 Artist\tOne Two\tOne / Two",
                                    "SET\t" + b + "\tID3v2 Year\t2004-05-06T12:00\t2004",
                                    "SET\t" + b + "\tID3v2 Version\tID3v2.4\tID3v2.3",
                                    "NOTE\t" + b + "\tkept TSOP (no ID3v2.3 form)",
                                    "SKIP\t" + music + "/c.mp3\talready ID3v2.3"})
        EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;

    r = run({"convert", "--to", "2.3", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(files(), before);
    r = run({"undo"});
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(files(), before);
}

// A missing --to and an unsupported version must both end with status 2 and a message naming the
// two accepted values. The music folder can stay empty.
TEST_F(CliConvert, UsageErrors) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", music}, {"convert", "--to", "2.2", music}}) {
        ProcessResult r = run(args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_NE(r.err.find("--to 2.3 or --to 2.4"), std::string::npos) << r.err;
    }
}

TEST_F(CliConvert, FramesListsEveryFrameOfEachFile) {
    Bytes frames;
    Append(frames, RawFrame(3, "TIT2", TextData("Song")));
    Append(frames, RawFrame(3, "COMM", CommentData("", "line one\nline two", "eng")));
    Append(frames, RawFrame(3, "APIC", PictureData(3, "image/jpeg", "front", Bytes(1234, 0xFF))));
    // Laid out by hand: an encoding byte, the description "mood", a zero that ends it, then the
    // value "calm" up to the frame's end.
    Append(frames, RawFrame(3, "TXXX", Bytes{0, 'm', 'o', 'o', 'd', 0, 'c', 'a', 'l', 'm'}));
    Append(frames, RawFrame(3, "PRIV", Bytes{'W', 'M', '/', 'X', 0, 0x01, 0x02, 0x03}));
    // The counter is big-endian, so these four bytes read as 42.
    Append(frames, RawFrame(3, "PCNT", Bytes{0, 0, 0, 42}));
    const Bytes tag = RawTag(3, frames, 100);
    WriteFileBytes(music + "/a.mp3", Concat(tag, Audio()));
    // A file without a tag must still get a FILE line, with size 0 and 0 frames.
    WriteFileBytes(music + "/b.mp3", Audio());
    const Bytes a = ReadFileBytes(music + "/a.mp3");

    ProcessResult r = run({"frames", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The sizes are those of the frame bodies. COMM is 1 encoding byte, 3 for the language, 1
    // ending the empty description and 17 of text, 22 in all. APIC is 1 + 11 + 1 + 6 bytes before
    // the 1234 of the picture, so 1253. The line break inside the comment is printed as a space,
    // which keeps one frame on one line.
    EXPECT_EQ(r.out, "FILE\t" + music + "/a.mp3\tID3v2.3\t" + std::to_string(tag.size()) +
                         "\t6\n"
                         "FRAME\tTIT2\t\t\tISO-8859-1\t5\t\tSong\n"
                         "FRAME\tCOMM\t\teng\tISO-8859-1\t22\t\tline one line two\n"
                         "FRAME\tAPIC\tfront\t\tISO-8859-1\t1253\t\tFront Cover (3), "
                         "image/jpeg, 1234 bytes\n"
                         "FRAME\tTXXX\tmood\t\tISO-8859-1\t10\t\tcalm\n"
                         "FRAME\tPRIV\tWM/X\t\t\t8\t\t01 02 03\n"
                         "FRAME\tPCNT\t\t\t\t4\t\t42\n"
                         "FILE\t" +
                         music + "/b.mp3\tNo ID3v2 tag\t0\t0\n");
    // Listing must only read the file.
    EXPECT_EQ(ReadFileBytes(music + "/a.mp3"), a);
}

} // namespace
} // namespace tavrin
