// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli fix-encoding and remove --what extra-v2, end to end: CP1251 bytes marked
// ISO-8859-1 come out as UTF-16 frames python3-mutagen reads as Cyrillic and the export shows;
// a Unicode file stays byte-identical; --dry-run prints and writes nothing; an unknown code
// page is a usage error naming the known ones. Stacked tags show in TagInfo and go, the first
// tag and the audio byte-identical.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "support/mutagen.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

// The tests put Cyrillic text into ID3v2 frames as single CP1251 bytes, run the program on the
// files, and check the result through its own export, through mutagen and by comparing bytes. The
// constants here hold the raw input bytes and the text they look like before conversion. A further
// test stacks two tags in one file and removes the second. Where --dry-run is used, it goes before
// the real run on the same files, so the real run still finds the work to do.
const std::string kReaction1251 = "\xD0\xE5\xE0\xEA\xF6\xE8\xFF";
const std::string kKino1251 = "\xCA\xE8\xED\xEE";
// The UTF-8 form of kReaction1251 read as ISO-8859-1, two bytes for each input byte: 0xD0 is
// U+00D0, which is C3 90. The dry run prints this as the old value.
const std::string kShownAsLatin1 = "\xC3\x90\xC3\xA5\xC3\xA0\xC3\xAA\xC3\xB6\xC3\xA8\xC3\xBF";

// A whole TIT2 frame built by hand. Its size of 9 is one encoding byte, two bytes of byte order
// mark and three letters of two bytes, so a longer text needs a new size. FF FE means low byte
// first: U+041A is stored as 1A 04.
Bytes Utf16Title() {
    Bytes d{'T', 'I', 'T', '2', 0, 0, 0, 9, 0, 0, 1, 0xFF, 0xFE};
    for (char16_t c : std::u16string(u"Кин"))
        d.insert(d.end(), {uint8_t(c & 0xFF), uint8_t(c >> 8)});
    return d;
}

class CliFixEncoding : public CliTest {
  protected:
    // A skip raised in SetUp keeps the test body from running, so without mutagen even the tests
    // that start no Python are skipped.
    void SetUp() override {
        CliTest::SetUp();
        if (!MutagenAvailable())
            GTEST_SKIP() << "python3-mutagen is not installed";
    }
    // Runs a fresh export on each call, so it shows the files as they are on disk at that moment.
    // It uses EXPECT because ASSERT can't be used in a function that returns a value.
    std::string exportTitles() {
        ProcessResult r = run({"export", "--list", "v2", "--columns", "0,1,2,9", music});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return r.out;
    }
};

TEST_F(CliFixEncoding, Cp1251BecomesUnicodeAndUnicodeFilesStayAsTheyAre) {
    const std::string bad =
        put("bad.mp3", std::nullopt,
            Concat(Id3v2TextFrame("TIT2", kReaction1251), Id3v2TextFrame("TPE1", kKino1251)));
    const std::string good = put("good.mp3", std::nullopt, Utf16Title());
    const Bytes badBefore = ReadFileBytes(bad);
    const Bytes goodBefore = ReadFileBytes(good);

    ProcessResult dry = run({"fix-encoding", "--from", "CP1251", "--dry-run", music});
    EXPECT_EQ(dry.exitStatus, 0) << dry.err;
    EXPECT_EQ(dry.out, "SET\t" + bad + "\tID3v2 Title\t" + kShownAsLatin1 + "\tРеакция\n" +
                           "SET\t" + bad +
                           "\tID3v2 Artist\t\xC3\x8A\xC3\xA8\xC3\xAD\xC3\xAE\tКино\n");
    EXPECT_EQ(ReadFileBytes(bad), badBefore);

    ProcessResult r = run({"fix-encoding", "--from", "cp1251", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "OK\t" + bad + "\nOK\t" + good + "\n");
    EXPECT_EQ(ReadFileBytes(good), goodBefore);
    EXPECT_NE(exportTitles().find("\"bad.mp3\"\t\"Реакция\"\t\"Кино\""), std::string::npos)
        << exportTitles();
    ProcessResult m =
        RunPython("import sys\nfrom mutagen.id3 import ID3\nt = ID3(sys.argv[1])\n"
                  "for k in ('TIT2', 'TPE1'): print(k, int(t[k].encoding), t[k].text[0])\n",
                  {bad});
    EXPECT_EQ(m.out, "TIT2 1 Реакция\nTPE1 1 Кино\n") << m.err;
    // The audio after the tag is as it was.
    const Bytes after = ReadFileBytes(bad);
    const size_t audio = FrameLength(FrameSpec{}) * 4;
    EXPECT_TRUE(std::equal(after.end() - long(audio), after.end(), badBefore.end() - long(audio)));
}

TEST_F(CliFixEncoding, AnUnknownCodePageIsAUsageErrorNamingTheKnownOnes) {
    put("a.mp3", std::nullopt, Id3v2TextFrame("TIT2", kKino1251));
    // One name is unknown, the other is a real encoding that uses more than one byte for some
    // characters.
    for (const char* name : {"CP9999", "UTF-8"}) {
        ProcessResult r = run({"fix-encoding", "--from", name, music});
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_NE(r.err.find(std::string("\"") + name + "\" is not a single-byte code page"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("CP1250, CP1251, CP1252, CP1253"), std::string::npos) << r.err;
    }
    EXPECT_EQ(run({"fix-encoding", music}).exitStatus, 2);
    ProcessResult help = run({"fix-encoding", "--help"});
    EXPECT_NE(help.out.find("KOI8-R"), std::string::npos);
}

TEST_F(CliFixEncoding, RemoveExtraV2KeepsTheFirstTagAndTheAudio) {
    const Bytes first = Id3v2Tag(3, Id3v2TextFrame("TIT2", "First"), 16);
    const Bytes second = Id3v2Tag(3, Id3v2TextFrame("TIT2", "Second"), 4);
    const Bytes audio = Mp3Builder().frames(FrameSpec{}, 4).build();
    const std::string path = music + "/s.mp3";
    Mp3Builder().raw(first).raw(second).raw(audio).writeTo(path);

    EXPECT_NE(exportTitles().find("\"s.mp3\"\t\"First\"\t\"\"\t\"ID3v2.x Tag + 1 more\""),
              std::string::npos)
        << exportTitles();
    ProcessResult dry = run({"remove", "--what", "extra-v2", "--dry-run", music});
    EXPECT_NE(dry.out.find("REMOVE\t" + path + "\tExtra ID3v2\n"), std::string::npos) << dry.out;
    ProcessResult r = run({"remove", "--what", "extra-v2", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "OK\t" + path + "\n");
    EXPECT_EQ(ReadFileBytes(path), Concat(first, audio));
    EXPECT_NE(exportTitles().find("\"s.mp3\"\t\"First\"\t\"\"\t\"ID3v2.x Tag\""),
              std::string::npos);
}

} // namespace
} // namespace tavrin
