// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli end to end: the framework (usage, help, exit codes, PATH handling) and export.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/mp3_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

std::string cliPath() {
    return TavrinCliPath();
}

// Only "\r\n" ends a line, so a lone "\n" stays inside its element. Text that ends in "\r\n" gives
// no empty last element: "a\r\nb\r\n" gives {a, b}. A last line without an ending is kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            out.push_back(text.substr(pos));
            break;
        }
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

class CliExport : public ::testing::Test {
  protected:
    // The files are written as b, A, c, so a list in name order can't come from creation order.
    // c.mp3 lies in a subfolder and is reached only with --recurse or by its own path.
    void SetUp() override {
        settings = dir.file("setup.ini");
        WriteFileText(settings, "[Preferences]\n");
        music = dir.mkdir("music");
        dir.mkdir("music/sub");
        put("music/b.mp3", "Bravo", 3);
        put("music/A.mp3", "Alpha", 1);
        put("music/sub/c.mp3", "Charlie", 2);
        WriteFileText(dir.file("music/notes.txt"), "not an mp3");
    }
    // The two tags hold different titles, "Alpha" in ID3v1 and "Alpha v2" in ID3v2, so the
    // exported text shows which tag was read.
    void put(const std::string& name, const std::string& title, int track) {
        Mp3Builder()
            .raw(Id3v2Tag(3, Id3v2TextFrame("TIT2", title + " v2"), 50))
            .frames(FrameSpec{}, 5)
            .id3v1({.title = title, .artist = "Band", .track = track})
            .writeTo(dir.file(name));
    }
    ProcessResult run(std::vector<std::string> args, bool withSettings = true) {
        std::vector<std::string> argv{cliPath()};
        if (withSettings) {
            argv.push_back("--settings");
            argv.push_back(settings);
        }
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv);
    }

    TempDir dir;
    std::string settings;
    std::string music;
};

TEST_F(CliExport, ToStdoutInFileNameOrder) {
    ProcessResult r = run({"export", "--list", "v1", "--columns", "0,1,6", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "\"FileName\"\t\"Title\"\t\"Track\"\r\n"
                     "\"A.mp3\"\t\"Alpha\"\t\"1\"\r\n"
                     "\"b.mp3\"\t\"Bravo\"\t\"3\"\r\n");

    r = run({"export", "--list", "v1", "--recurse", "--columns=0,1", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{"\"FileName\"\t\"Title\"", "\"A.mp3\"\t\"Alpha\"",
                                        "\"b.mp3\"\t\"Bravo\"", "\"c.mp3\"\t\"Charlie\""}));
}

TEST_F(CliExport, DefaultColumnsOfBothLists) {
    ProcessResult v1 = run({"export", "--list", "v1", music});
    ASSERT_EQ(v1.exitStatus, 0) << v1.err;
    std::vector<std::string> l1 = lines(v1.out);
    ASSERT_EQ(l1.size(), 3u);
    EXPECT_EQ(l1[0].rfind("\"FileName\"\t\"Title\"", 0), 0u);
    EXPECT_NE(l1[0].find("\"Emphasis\""), std::string::npos);
    EXPECT_EQ(l1[0].find("Status"), std::string::npos);
    EXPECT_NE(l1[1].find("\"ID3v1.1 Tag\""), std::string::npos);
    EXPECT_NE(l1[1].find("\"MPEG 1.0 Layer 3\""), std::string::npos);

    ProcessResult v2 = run({"export", "--list", "v2", "--columns", "1,22,23,24", music});
    ASSERT_EQ(v2.exitStatus, 0) << v2.err;
    EXPECT_EQ(lines(v2.out),
              (std::vector<std::string>{"\"Title\"\t\"Lyrics\"\t\"Picture\"\t\"Status\"",
                                        "\"Alpha v2\"\t\"No\"\t\"No\"\t\"\"",
                                        "\"Bravo v2\"\t\"No\"\t\"No\"\t\"\""}));
}

TEST_F(CliExport, ColumnsFromTheSettingsFile) {
    WriteFileText(settings, "[Preferences]\nID3v1Export=2,1,\nID3v1nExport=2\n");
    ProcessResult r = run({"export", "--list", "v1", dir.file("music/b.mp3")});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "\"Artist\"\t\"Title\"\r\n\"Band\"\t\"Bravo\"\r\n");
}

TEST_F(CliExport, ToAFileOfAnyName) {
    std::string out = dir.file("list.csv");
    ProcessResult r = run({"export", "--output", out, "--columns", "0", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFileText(out), "\"FileName\"\r\n\"A.mp3\"\r\n\"b.mp3\"\r\n");

    // A folder that does not exist for the output: the system's message, exit 1.
    r = run({"export", "--output", dir.file("none/list.txt"), music});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("none/list.txt"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

TEST_F(CliExport, FilesAndFoldersTogetherFormOneList) {
    // c.mp3 is given first but comes out last, because the gathered files are sorted as one list
    // and not argument by argument.
    ProcessResult r = run({"export", "--columns", "0", dir.file("music/sub/c.mp3"),
                           dir.file("music/notes.txt"), music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "\"FileName\"\r\n\"A.mp3\"\r\n\"b.mp3\"\r\n\"c.mp3\"\r\n");
    EXPECT_NE(r.err.find("notes.txt"), std::string::npos); // skipped, with a note
}

TEST_F(CliExport, AFileReachedTwiceIsListedOnce) {
    // b.mp3 is reached three times: through the folder, by its own path, and through the folder
    // spelled with a trailing slash.
    ProcessResult r =
        run({"export", "--columns", "0", music, dir.file("music/b.mp3"), music + "/"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "\"FileName\"\r\n\"A.mp3\"\r\n\"b.mp3\"\r\n");
}

TEST_F(CliExport, UsageErrorsExitWithTwo) {
    // Each message is the part of the command line, or the missing argument, that stderr has to
    // name.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"export", dir.file("missing")}, "missing"},
        {{"export", "--columns", "0,99", music}, "99"},
        {{"export", "--columns", "1,,2", music}, "--columns"},
        {{"export", "--list", "v3", music}, "v3"},
        {{"export", "--bogus", music}, "--bogus"},
        {{"export", "--output"}, "--output"},
        {{"export"}, "PATH"},
        {{"no-such-command", music}, "no-such-command"},
    };
    for (const Case& c : cases) {
        // Names the failing case in the test output. {"export"} has no second argument, hence the
        // size check.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        ProcessResult r = run(c.args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Started without run(), which would put the fixture's valid settings file on the command
    // line.
    ProcessResult missingSettings =
        RunProcess({cliPath(), "--settings", dir.file("nope.ini"), "export", music});
    EXPECT_EQ(missingSettings.exitStatus, 2);
    EXPECT_NE(missingSettings.err.find("nope.ini"), std::string::npos);
    ProcessResult none = RunProcess({cliPath()});
    EXPECT_EQ(none.exitStatus, 2);
    EXPECT_NE(none.err.find("Usage"), std::string::npos);
}

TEST_F(CliExport, HelpOnTheProgramAndTheCommand) {
    // Help that is asked for goes to stdout with status 0, while a bare call prints its usage on
    // stderr with status 2.
    ProcessResult all = RunProcess({cliPath(), "--help"});
    EXPECT_EQ(all.exitStatus, 0);
    EXPECT_NE(all.out.find("export"), std::string::npos);
    ProcessResult one = RunProcess({cliPath(), "export", "--help"});
    EXPECT_EQ(one.exitStatus, 0);
    EXPECT_NE(one.out.find("--columns"), std::string::npos);
    EXPECT_NE(one.out.find("--recurse"), std::string::npos);
}

TEST_F(CliExport, EmptyFilesAreListed) {
    WriteFileText(dir.file("music/sub/empty.mp3"), "");
    ProcessResult r = run({"export", "--list", "v1", "--recurse", "--columns", "0,10,22", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Read well, and no operation has run on it: an empty Status.
    EXPECT_NE(r.out.find("\"empty.mp3\"\t\"0 bytes\"\t\"\""), std::string::npos) << r.out;
}

// An empty result is a result: the header alone (or an empty JSON array), exit status 0.
TEST_F(CliExport, NoFilesGivesTheHeaderAlone) {
    std::string empty = dir.mkdir("empty");
    ProcessResult r = run({"export", "--columns", "0,1", empty});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "\"FileName\"\t\"Title\"\r\n");
    r = run({"export", "--columns", "0", "--filter", "Title:nothing-like-this", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "\"FileName\"\r\n");
    r = run({"export", "--json", empty});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "[\n]\n");
}

} // namespace
} // namespace tavrin
