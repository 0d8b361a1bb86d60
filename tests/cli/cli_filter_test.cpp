// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli --filter: export lists exactly the matching files, a changing command changes only
// them (the others byte-identical), a bad expression is a usage error naming its position.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "support/bytes.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

class CliFilter : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        a = put("a.mp3", Id3v1Spec{.title = "Alpha", .album = "First"});
        b = put("b.mp3", Id3v1Spec{.title = "Bravo"});
        c = put("c.mp3", Id3v1Spec{.title = "Charlie", .album = "Third"});
        d = put("d.mp3", Id3v1Spec{.title = "Delta"}, Id3v2TextFrame("TALB", "Delta Album"));
    }
    std::string a, b, c, d;
};

TEST_F(CliFilter, ExportListsExactlyTheFilesWithAnEmptyAlbum) {
    ProcessResult r =
        run({"export", "--list", "v1", "--columns", "0,3", "--filter", "Album:\"\"", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "\"FileName\"\t\"Album\"\r\n\"b.mp3\"\t\"\"\r\n\"d.mp3\"\t\"\"\r\n");

    // Judged on the list exported: d's ID3v2 tag has an album, a and c have no ID3v2 tag.
    r = run({"export", "--list", "v2", "--columns", "0", "--filter=Album:\"\"", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "\"FileName\"\r\n\"a.mp3\"\r\n\"b.mp3\"\r\n\"c.mp3\"\r\n");

    r = run(
        {"export", "--list", "v1", "--columns", "0", "--filter", "version:2.3", music}); // as read
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "\"FileName\"\r\n\"d.mp3\"\r\n");

    r = run({"export", "--list", "v1", "--columns", "0", "--filter", "-Album:\"\" -has:v2", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "\"FileName\"\r\n\"a.mp3\"\r\n\"c.mp3\"\r\n");
}

TEST_F(CliFilter, WriteChangesOnlyTheMatchingFiles) {
    const Bytes before[] = {ReadFileBytes(a), ReadFileBytes(b), ReadFileBytes(c), ReadFileBytes(d)};
    ProcessResult r = run(
        {"write", "--list", "v1", "--comment", "filtered", "--filter", "title:a -delta", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Alpha, Bravo and Charlie contain an "a"; Delta is excluded.
    EXPECT_EQ(r.out, "OK\t" + a + "\nOK\t" + b + "\nOK\t" + c + "\n");
    EXPECT_NE(ReadFileBytes(a), before[0]);
    EXPECT_EQ(ReadFileBytes(d), before[3]);

    r = run({"write", "--list", "v2", "--title", "New", "--filter", "has:v2", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "OK\t" + d + "\n");
    EXPECT_NE(ReadFileBytes(d), before[3]);
    EXPECT_NE(ReadFileBytes(a), before[0]); // from the first write, untouched by the second

    // Nothing matches: nothing is selected, nothing is written.
    const Bytes bNow = ReadFileBytes(b);
    r = run({"write", "--list", "v1", "--comment", "x", "--filter", "Title:=nobody", music});
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFileBytes(b), bNow);
}

TEST_F(CliFilter, ABadExpressionIsAUsageErrorAndNothingIsRead) {
    const Bytes before = ReadFileBytes(a);
    ProcessResult r =
        run({"write", "--list", "v1", "--comment", "x", "--filter", "Titel:x", music});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("--filter: position 1: no column is named \"Titel\""), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFileBytes(a), before);

    r = run({"export", "--filter", "\"open", music});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("position 1: the quote opened here is not closed"), std::string::npos)
        << r.err;
}

TEST_F(CliFilter, DryRunPlansOnlyTheMatchingFilesAndHelpDescribesTheGrammar) {
    ProcessResult r =
        run({"write", "--list", "v1", "--year", "1999", "--dry-run", "--filter", "Bravo", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "SET\t" + b + "\tID3v1 Year\t\t1999\n");

    r = run({"sync", "--help"});
    EXPECT_NE(r.out.find("--filter EXPR"), std::string::npos);
    EXPECT_NE(r.out.find("has:picture"), std::string::npos);
}

} // namespace
} // namespace tavrin
