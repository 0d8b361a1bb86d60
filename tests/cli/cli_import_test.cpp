// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli import end to end: three lines set three files' tracks, artists and titles
// (read back by mutagen); a count that differs is refused with nothing written; Tavrin's own
// export read back gives the same tags.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

// Runs the import command over three small tagged files and judges it by exit status, printed
// lines and what is then in the files. SetUp builds the same three files for every test, so each
// starts from known titles. A test first keeps what it needs of the old state, writes a list or an
// export into the temporary folder, runs the command on the music folder and compares. Lists are
// matched to files by position, so the order x1, x2, x3 matters throughout.
class CliImport : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        // The name without its extension is also the title, which lets the last test tell from the
        // title alone that each file got its own values back.
        for (const char* name : {"x1", "x2", "x3"}) {
            Bytes frames = Text23("TIT2", name);
            Put(frames, Text23("TALB", "Album"));
            // Album and picture are frames the import format does not mention, so they show
            // whether an import leaves the rest of the tag alone.
            Put(frames, Apic23(3, "image/png", "", Bytes(20, 3)));
            WriteFileBytes(file(std::string(name) + ".mp3"), Mp3(Id3v2Tag(3, frames, 16)));
        }
    }
    // Whole files in the order x1, x2, x3; element 2 is therefore x3.mp3, which the partial import
    // must leave as it was.
    std::vector<Bytes> files() {
        return {ReadFileBytes(file("x1.mp3")), ReadFileBytes(file("x2.mp3")),
                ReadFileBytes(file("x3.mp3"))};
    }
};

TEST_F(CliImport, ThreeLinesSetThreeFiles) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not installed";
    // Taken before the import, because the expected frames are these with the old title out and
    // three new ones in; another frame lost or altered fails the comparison.
    const std::vector<std::string> before = MutagenFrames(file("x2.mp3"));
    const Bytes audio = AudioBytes(file("x2.mp3"));
    const std::string list = dir.file("list.txt");
    WriteFileText(list, "1. Alpha - Morning Song\n2. Bravo - Día\n3. Charlie - Night\n");
    ProcessResult r =
        run({"import", "--format", "<Track>. <Artist> - <Title>", "--file", list, music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(OutputLines(r.out),
              (std::vector<std::string>{"OK\t" + file("x1.mp3"), "OK\t" + file("x2.mp3"),
                                        "OK\t" + file("x3.mp3")}));
    EXPECT_EQ(MutagenFrames(file("x2.mp3")),
              Edited(before, {"TIT2="}, {"TIT2=Día", "TPE1=Bravo", "TRCK=2"}));
    const std::vector<std::string> third = MutagenFrames(file("x3.mp3"));
    for (const char* frame : {"TIT2=Night", "TPE1=Charlie", "TRCK=3", "TALB=Album"})
        EXPECT_NE(std::find(third.begin(), third.end(), frame), third.end()) << frame;
    EXPECT_EQ(AudioBytes(file("x2.mp3")), audio);
}

TEST_F(CliImport, AMismatchedCountIsRefusedAndNothingWritten) {
    const std::vector<Bytes> before = files();
    const std::string list = dir.file("list.txt");
    WriteFileText(list, "1. Alpha - One\n2. Bravo - Two\n");
    ProcessResult r =
        run({"import", "--format", "<Track>. <Artist> - <Title>", "--file", list, music});
    EXPECT_EQ(r.exitStatus, 1);
    // Empty output shows that the two files which do have a line were not imported either.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Nothing was imported: 2 lines for 3 files"), std::string::npos) << r.err;
    EXPECT_EQ(files(), before);
    // A line that does not match is refused the same way.
    WriteFileText(list, "1. Alpha - One\nTwo\n3. C - Three\n");
    // Now the count is right, three lines for three files, so only the second line, which has
    // neither a number nor a separator, can cause the refusal.
    r = run({"import", "--format", "<Track>. <Artist> - <Title>", "--file", list, music});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("line 2 does not match the format: Two"), std::string::npos) << r.err;
    EXPECT_EQ(files(), before);
    // --partial: the files with a line are imported.
    WriteFileText(list, "1. Alpha - One\n2. Bravo - Two\n");
    r = run(
        {"import", "--format", "<Track>. <Artist> - <Title>", "--file", list, "--partial", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadId3v2Fields(file("x2.mp3"), false).title, "Two");
    EXPECT_EQ(ReadFileBytes(file("x3.mp3")), before[2]);
    // Without --format a text that is not an export is a usage error.
    EXPECT_EQ(run({"import", "--file", list, music}).exitStatus, 2);
    // The reverse case: a format with no text file to read is a usage error too.
    EXPECT_EQ(run({"import", "--format", "<Title>", music}).exitStatus, 2);
}

TEST_F(CliImport, TheOwnExportReadsBackToIdenticalTags) {
    // Fills many columns, with a non-ASCII artist and a track with a total, so the round trip has
    // more than titles to carry.
    ASSERT_EQ(run({"write", "--list", "v2", "--artist", "Ünïcode Artist", "--year", "1999",
                   "--genre", "Jazz", "--track", "4/9", "--comment", "c", music})
                  .exitStatus,
              0);
    const std::string exported = dir.file("export.txt");
    ProcessResult e = run({"export", "--list", "v2", "--output", exported, music});
    ASSERT_EQ(e.exitStatus, 0) << e.err;
    // Change the tags, then read the export back.
    ASSERT_EQ(
        run({"write", "--list", "v2", "--title", "changed", "--artist", "", music}).exitStatus, 0);
    ProcessResult r = run({"import", "--file", exported, music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    ProcessResult again = run({"export", "--list", "v2", music});
    // The second export goes to stdout and must equal the first one's file text, so every exported
    // column has to be back, not just the two that were changed.
    EXPECT_EQ(again.out, ReadFileText(exported));
    // Two equal exports could both be wrong, so the titles are also read from the files: x1.mp3
    // must say "x1" again and not "changed".
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ReadId3v2Fields(file("x" + std::to_string(i + 1) + ".mp3"), false).title,
                  "x" + std::to_string(i + 1));
}

} // namespace
} // namespace tavrin
