// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli replace end to end: a regular expression with capture groups over titles and
// file names (a name another file holds is never replaced), --dry-run, usage errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_fixture.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

// Runs replace on three tagged files and checks the exit status, the printed lines and what is
// then on disk. Two of the files want each other's name once their words are swapped, so the batch
// holds a conflict, while the third can be renamed freely. The main test gives the same arguments
// twice, first with --dry-run to read the plan and then for real, so the second half relies on the
// first having changed nothing. The usage test looks only at the exit status.
class CliReplace : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        // Each title is the file's name plus " (live)", which shows whether text behind the match
        // survives the replacement.
        for (const char* name : {"Band - One", "Band - Two", "Two - Band"})
            WriteFileBytes(file(std::string(name) + ".mp3"),
                           Mp3(Id3v2Tag(3, Text23("TIT2", std::string(name) + " (live)"), 16)));
    }
};

TEST_F(CliReplace, CaptureGroupsOnTitlesAndNames) {
    const Bytes held = ReadFileBytes(file("Two - Band.mp3"));
    // The pattern is tied to the start only and each group takes one word. In "Band - One (live)"
    // the groups are "Band" and "One", the match becomes "One - Band" and " (live)" stays.
    const std::vector<std::string> swap = {"replace", "--field",  "Title,FileName",
                                           "--regex", "--find",   "^(\\w+) - (\\w+)",
                                           "--with",  "\\2 - \\1"};
    std::vector<std::string> dry = swap;
    dry.insert(dry.end(), {"--dry-run", music});
    ProcessResult plan = run(dry);
    // A planned skip does not fail the dry run; the same conflict gives status 1 in the real run
    // below.
    EXPECT_EQ(plan.exitStatus, 0) << plan.err;
    const std::vector<std::string> lines = OutputLines(plan.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "SET\t" + file("Band - One.mp3") +
                            "\tID3v2 Title\tBand - One (live)\tOne - Band (live)"),
              lines.end())
        << plan.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "RENAME\t" + file("Band - One.mp3") + "\t" + file("One - Band.mp3")),
              lines.end())
        << plan.out;
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "SKIP\t" + file("Band - Two.mp3") + "\ttarget exists: " + file("Two - Band.mp3")),
        lines.end())
        << plan.out;
    EXPECT_TRUE(std::filesystem::exists(file("Band - One.mp3"))) << "--dry-run renames nothing";

    std::vector<std::string> real = swap;
    real.push_back(music);
    ProcessResult r = run(real);
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err; // one name was taken
    // After a rename the OK line carries the new path, while the ERROR line below ends with the
    // path the file still has.
    EXPECT_NE(r.out.find("OK\t" + file("One - Band.mp3")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ERROR: target exists: " + file("Two - Band.mp3") + "\t" +
                         file("Band - Two.mp3")),
              std::string::npos)
        << r.out;
    EXPECT_EQ(GetPictureOfType(file("One - Band.mp3"), 3).found, false);
    EXPECT_EQ(ReadId3v2Fields(file("One - Band.mp3"), false).title, "One - Band (live)");
    // The file whose name was taken got its title; the file holding the name kept... its
    // own title swapped, never its bytes replaced by another file.
    EXPECT_EQ(ReadId3v2Fields(file("Band - Two.mp3"), false).title, "Two - Band (live)");
    EXPECT_EQ(ReadId3v2Fields(file("Two - Band.mp3"), false).title, "Band - Two (live)");
    // Equal bytes would mean that this file's own title was not written.
    EXPECT_NE(ReadFileBytes(file("Two - Band.mp3")), held);
}

TEST_F(CliReplace, UsageErrors) {
    // In turn: no --with, an unknown field name, an empty search text, and an unclosed group that
    // is an error only as a regular expression.
    const std::vector<std::vector<std::string>> cases = {
        {"replace", "--field", "Title", "--find", "x", music},
        {"replace", "--field", "Titel", "--find", "x", "--with", "y", music},
        {"replace", "--field", "Title", "--find", "", "--with", "y", music},
        {"replace", "--field", "Title", "--find", "(x", "--with", "y", "--regex", music},
    };
    for (const auto& args : cases) {
        ProcessResult r = run(args);
        EXPECT_EQ(r.exitStatus, 2) << args[2] << " " << r.err;
    }
}

// What the engine does not run is a usage error naming the pattern and the reason, before
// any file is read or written.
TEST_F(CliReplace, UnsupportedExpressionsAreUsageErrors) {
    const Bytes before = ReadFileBytes(file("Band - One.mp3"));
    const struct {
        const char* find;
        const char* with;
        const char* message;
    } cases[] = {
        {"(Band)\\1", "x",
         "--find: not a supported regular expression: \"(Band)\\1\" (invalid escape sequence: \\1; "
         "a pattern cannot refer back to a group"},
        {"Band(?= -)", "x",
         "--find: not a supported regular expression: \"Band(?= -)\" (invalid perl operator: (?=; "
         "lookahead and lookbehind are not supported)"},
        {"a{2147483648}", "x",
         "--find: not a supported regular expression: \"a{2147483648}\" (bad repetition operator: "
         "{2147483648}; a count of repeats is at most 1000)"},
        {"a**b", "x",
         "--find: not a valid regular expression: \"a**b\" (bad repetition operator: **)"},
        {"(Band)", "$2",
         "--find: the replacement names the group $2 but the expression has 1 group"},
    };
    for (const auto& c : cases) {
        ProcessResult r = run(
            {"replace", "--field", "Title", "--regex", "--find", c.find, "--with", c.with, music});
        EXPECT_EQ(r.exitStatus, 2) << c.find << " " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.find;
    }
    EXPECT_EQ(ReadFileBytes(file("Band - One.mp3")), before);
}

} // namespace
} // namespace tavrin
