// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli --dry-run: for every changing command the dry run leaves every file and folder as
// it was (bytes, names, modification and change times, no journal), prints the documented
// lines, and the plan it prints is what the real run then does: the renames, the fields that
// change (from the old texts to the new ones, every other field as it was), the tags removed,
// and the files skipped are the files the run refuses or leaves alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ops/export_list.h"
#include "unit/ops/rich_file.h"

namespace tavrin {
namespace {

using namespace tavrin::test;
namespace fs = std::filesystem;

// Every entry under `root` as a comparable text: its bytes, mode, size, inode, modification
// and change times.
std::map<std::string, std::string> TreeState(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        // lstat describes a link itself and not the file it points to.
        EXPECT_EQ(::lstat(e.path().c_str(), &st), 0);
        // The inode shows a file that was swapped for an identical copy, and the change time shows
        // a rewrite whose modification time was set back. Access time is left out because reading
        // the files can alter it.
        std::string text = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                           std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) +
                           "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                           std::to_string(st.st_ctim.tv_sec) + "." +
                           std::to_string(st.st_ctim.tv_nsec);
        if (e.is_regular_file()) {
            Bytes b = ReadFileBytes(e.path().string());
            text += " " + std::string(b.begin(), b.end());
        }
        out[fs::relative(e.path(), root).string()] = text;
    }
    return out;
}

// Empty fields are kept, since their position matters: "a\t\tb" gives three parts, and an empty
// text gives one empty part.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t pos = 0;
    for (;;) {
        size_t end = text.find(sep, pos);
        parts.push_back(text.substr(pos, end == std::string::npos ? end : end - pos));
        if (end == std::string::npos)
            return parts;
        pos = end + 1;
    }
}

// Drops a carriage return at a line's end and then leaves out empty lines, so "x\r\n\r\n" gives
// just "x".
std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    for (std::string& line : Split(out, '\n')) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// The tag columns of both lists as the export shows them, by file path.
const char* const kTagColumns[] = {"TagInfo", "Title",   "Artist", "Album",
                                   "Year",    "Comment", "Track",  "Genre"};
using ListRows = std::map<std::string, std::map<std::string, std::string>>; // path -> col -> text
// What both lists showed at one moment. A file is expected to have a row in each, even when it
// lacks that list's tag.
struct Shown {
    ListRows v1, v2;
};

// Keeps settings, state, cover and music under one temporary folder, so a snapshot of that folder
// also catches writes outside the music.
class CliDryRun : public ::testing::Test {
  protected:
    TempDir dir;
    std::string settings, music, state, cover;

    void SetUp() override {
        settings = dir.file("setup.ini");
        WriteFileText(settings, "[Preferences]\n");
        state = dir.mkdir("state");
        cover = dir.file("cover.png");
        // The 300 bytes reappear in the text expected for a planned picture, so the two must
        // change together.
        WriteFileBytes(cover, Bytes(300, 0xAB));
        // Links in the path are resolved once here, so that one file does not get two spellings
        // when paths are compared as text.
        music = fs::canonical(dir.mkdir("music")).string();
    }
    // The files of every case: tags of every kind, files with one tag each, two files whose
    // tags give one name, a name another file already holds, a file in a subfolder.
    void makeMusic() {
        // The folder is emptied first because the main test calls this once per command, and each
        // command has to start from the same files.
        fs::remove_all(music);
        fs::create_directories(music + "/sub");
        WriteFileBytes(music + "/Some Band - night song.mp3", RichFile("night song", "some band"));
        // The name holds an underscore and a %20 for clean-names to turn into spaces, and the file
        // has only an ID3v1 tag.
        WriteFileBytes(music + "/b_file%20two.mp3", Mp3({}, Id3v1Trailer({.title = "lower title",
                                                                          .artist = "an artist",
                                                                          .album = "an album",
                                                                          .track = 2})));
        // With only an ID3v2 tag, this file cannot be named from the v1 list and gives a copy to
        // v2 no source.
        WriteFileBytes(music + "/c.mp3", Mp3(Id3v2Tag(3, Text23("TIT2", "only v2"), 0)));
        auto twoFrames = [](const std::string& title, const std::string& artist) {
            Bytes frames = Text23("TIT2", title);
            Put(frames, Text23("TPE1", artist));
            return Id3v2Tag(3, frames, 0);
        };
        // Both files render to "twin - same" in either list, so a rename by tag makes them compete
        // for one name.
        for (const char* name : {"d1.mp3", "d2.mp3"})
            WriteFileBytes(
                music + "/" + name,
                Mp3(twoFrames("same", "twin"), Id3v1Trailer({.title = "same", .artist = "twin"})));
        // Cleaning this name gives "E F.mp3", which the next file already holds.
        WriteFileBytes(music + "/e_f.mp3", Mp3({}, Id3v1Trailer({.title = "ef"})));
        WriteFileBytes(music + "/E F.mp3", Mp3({}, Id3v1Trailer({.title = "taken"})));
        // Reached only because run adds --recurse.
        WriteFileBytes(music + "/sub/g h.mp3", Mp3(twoFrames("g title", "twin")));
    }
    ProcessResult run(std::vector<std::string> args) {
        std::vector<std::string> argv{TavrinCliPath(), "--settings", settings};
        // The shared command table is written before the temporary paths exist, so it uses the
        // words MUSIC and COVER. An argument is replaced only when it equals the word as a whole.
        for (std::string& a : args)
            a = a == "MUSIC" ? music : a == "COVER" ? cover : a;
        argv.insert(argv.end(), args.begin(), args.end());
        // Added to every command, the exports included, so the lists and the changes cover the
        // same files down to the subfolder.
        argv.push_back("--recurse");
        ProcessOptions options;
        options.env = {"XDG_STATE_HOME=" + state};
        return RunProcess(argv, options);
    }
    // Reads a list through the program's own export, so the comparison uses the text a user would
    // see. The first line names the columns, and each later line becomes a row filed under its
    // FilePath cell.
    ListRows exported(const std::string& list) {
        ProcessResult r = run({"export", "--list", list, "MUSIC"});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        std::vector<std::string> lines = Lines(r.out);
        ListRows rows;
        if (lines.empty())
            return rows;
        // Takes one character off each end, so "Title" in quotes becomes Title. A cell shorter
        // than two characters is left alone.
        auto unquote = [](std::vector<std::string> cells) {
            for (std::string& c : cells)
                c = c.size() >= 2 ? c.substr(1, c.size() - 2) : c;
            return cells;
        };
        const std::vector<std::string> header = unquote(Split(lines[0], '\t'));
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> cells = unquote(Split(lines[i], '\t'));
            std::map<std::string, std::string> row;
            // Stops at the shorter of header and line, so a short line leaves columns out. The
            // later at() calls then throw for a missing column instead of comparing an empty text.
            for (size_t c = 0; c < header.size() && c < cells.size(); ++c)
                row[header[c]] = cells[c];
            rows[row["FilePath"]] = row;
        }
        return rows;
    }
    Shown shown() { return {exported("v1"), exported("v2")}; }
};

// For each command the plan is treated as a set of edits: the lists are read, the dry run is
// printed, the command is run for real, and the printed edits are applied to the first reading.
// The outcome must equal what the lists show afterwards, which tests the plan's promises and its
// omissions together.
TEST_F(CliDryRun, TouchesNothingAndPrintsWhatTheRunThenDoes) {
    for (const CommandCase& c : ChangingCommands()) {
        SCOPED_TRACE(c.name);
        makeMusic();
        const Shown before = shown();
        // Taken after the exports, so nothing those runs leave behind can be blamed on the dry
        // run.
        const std::map<std::string, std::string> untouched = TreeState(dir.path());

        std::vector<std::string> args = c.args;
        args.push_back("--dry-run");
        ProcessResult dry = run(args);
        ASSERT_EQ(dry.exitStatus, 0) << dry.err;
        EXPECT_EQ(TreeState(dir.path()), untouched) << "the dry run changed a file or folder";
        const std::vector<std::string> plan = Lines(dry.out);
        // An empty plan would let most of the later checks pass without testing anything.
        ASSERT_FALSE(plan.empty()) << "no change planned";

        // The run, and what the lists show after it.
        std::map<std::string, Bytes> bytesBefore;
        // The bytes are filed under the paths from before the run, which are also the paths that
        // SKIP lines name.
        for (const auto& [path, row] : before.v1)
            bytesBefore[path] = ReadFileBytes(path);
        ProcessResult real = run(c.args);
        // Status 1 is let through, as a run may refuse some files; those are collected below and
        // must have been planned as skipped. Anything higher fails the test.
        ASSERT_LE(real.exitStatus, 1) << real.err;
        std::set<std::string> failed;
        for (const std::string& line : Lines(real.out)) {
            std::vector<std::string> parts = Split(line, '\t');
            ASSERT_EQ(parts.size(), 2u) << line;
            // Only the start of the status is compared, so "OK: kept TSOP" counts as success as
            // well as plain "OK".
            if (parts[0].rfind("OK", 0) != 0) // "OK", or "OK: " and what the run tells
                failed.insert(parts[1]);
        }
        const Shown after = shown();

        // The plan applied to what the lists showed before gives what they show after.
        Shown expected = before;
        std::set<std::string> skipped, v1Gone, v2Gone;
        for (const std::string& line : plan) {
            SCOPED_TRACE(line);
            const std::vector<std::string> f = Split(line, '\t');
            ASSERT_GE(f.size(), 3u);
            const std::string& path = f[1];
            if (f[0] == "RENAME") {
                ASSERT_EQ(f.size(), 3u);
                ASSERT_TRUE(expected.v1.count(path));
                // One file has a row in both lists, so both keys move. Taking the node out changes
                // the key and keeps the row. Later lines of the plan must use the new path,
                // because the old one is no longer found.
                for (ListRows* rows : {&expected.v1, &expected.v2}) {
                    auto node = rows->extract(path);
                    node.key() = f[2];
                    rows->insert(std::move(node));
                }
            } else if (f[0] == "SET") {
                ASSERT_EQ(f.size(), 5u);
                ASSERT_TRUE(expected.v1.count(path));
                // The field is split after six characters: "ID3v2 Artist" gives the tag "ID3v2 "
                // with its space and the column "Artist".
                const std::string tag = f[2].substr(0, 6);
                const std::string column = f[2].substr(6);
                ASSERT_TRUE(tag == "ID3v1 " || tag == "ID3v2 ") << f[2];
                // Lyrics, versions and pictures are not among the compared columns, so these three
                // are checked against the file as the real run left it.
                if (column == "Lyrics") {
                    EXPECT_EQ(TabDelimitedText(GetLyrics(path)), f[4]);
                    continue;
                }
                if (column == "Version") { // a version conversion
                    // The fourth byte of an ID3v2 header is the major version, so a 3 there reads
                    // as "ID3v2.3". On a file too short to have that byte, at() throws.
                    EXPECT_EQ("ID3v2." + std::to_string(ReadFileBytes(path).at(3)), f[4]);
                    continue;
                }
                if (column == "Picture") {
                    EXPECT_TRUE(GetPictureOfType(path, 4).found);
                    EXPECT_NE(f[4].find("type 4, image/png, 300 bytes, \"back\""),
                              std::string::npos);
                    continue;
                }
                std::string& cell = (tag == "ID3v1 " ? expected.v1 : expected.v2)[path][column];
                // The old text is compared with the current expected cell, not the first reading.
                // If two lines set the same cell, the second must start from the text the first
                // one gave.
                EXPECT_EQ(cell, f[3]) << "the old value is not what the list showed";
                cell = f[4];
            } else if (f[0] == "REMOVE") {
                ASSERT_EQ(f.size(), 3u);
                // A removed ID3v1 or ID3v2 tag is only noted here and checked through TagInfo at
                // the end. Lyrics, pictures and non-ID3 tags are looked up in the file at once.
                // For padding only the wording is checked.
                const std::string& what = f[2];
                if (what == "ID3v1")
                    v1Gone.insert(path);
                else if (what == "ID3v2")
                    v2Gone.insert(path);
                else if (what == "Lyrics")
                    EXPECT_EQ(GetLyrics(path), "");
                else if (what == "Pictures")
                    EXPECT_TRUE(GetPictureOfType(path, 0).typesInTag.empty());
                else if (what == "Non-ID3") {
                    const AppendedTags a = ReadAppendedTags(path);
                    EXPECT_FALSE(a.lyrics3 || a.ape || a.musicMatch);
                } else
                    EXPECT_EQ(what, "ID3v1 padding");
            } else if (f[0] == "NOTE") {
                // A note changes no expected cell; it only has to say something.
                ASSERT_EQ(f.size(), 3u);
                EXPECT_FALSE(f[2].empty());
            } else {
                // Any other first word fails, so a new kind of plan line needs its own branch
                // here.
                ASSERT_EQ(f[0], "SKIP");
                ASSERT_EQ(f.size(), 3u);
                EXPECT_FALSE(f[2].empty());
                skipped.insert(path);
            }
        }
        // Skipped: refused by the run, or left as it was.
        for (const std::string& path : skipped)
            EXPECT_TRUE(failed.count(path) ||
                        (fs::exists(path) && ReadFileBytes(path) == bytesBefore.at(path)))
                << path;
        // Every file the run refused was planned as skipped.
        for (const std::string& path : failed)
            EXPECT_TRUE(skipped.count(path)) << path << " failed but was not planned as skipped";

        // Equal counts, together with finding each expected path below, mean that no file appeared
        // or vanished without being planned.
        ASSERT_EQ(expected.v1.size(), after.v1.size());
        // Both lists go through the same checks. They differ only in the set of removed tags and
        // in the TagInfo text that stands for a missing tag.
        for (const auto& [list, want, got, gone, noTag] :
             {std::tuple{"v1", &expected.v1, &after.v1, &v1Gone, "No ID3v1.1 Tag"},
              std::tuple{"v2", &expected.v2, &after.v2, &v2Gone, "No ID3v2.x Tag"}}) {
            for (const auto& [path, row] : *want) {
                SCOPED_TRACE(std::string(list) + " " + path);
                ASSERT_TRUE(got->count(path)) << "not where the plan put it";
                // Once the tag is gone its other cells have no planned value, so TagInfo alone is
                // compared.
                if (gone->count(path)) {
                    EXPECT_EQ(got->at(path).at("TagInfo"), noTag);
                    continue;
                }
                // FilePath is not in this set, because applying a rename changes the row's key and
                // leaves that cell with the old path.
                for (const char* column : kTagColumns)
                    EXPECT_EQ(got->at(path).at(column), row.at(column)) << column;
            }
        }
    }
}

TEST_F(CliDryRun, ConflictsAreSkippedWithTheirReason) {
    makeMusic();
    // Skipped files do not count as failures in a dry run, so status 0 is expected even when the
    // plan holds conflicts.
    auto planOf = [&](std::vector<std::string> args) {
        args.push_back("--dry-run");
        ProcessResult r = run(args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return Lines(r.out);
    };
    auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // Two files whose tags give one name: the first takes it, the second is skipped.
    std::vector<std::string> lines =
        planOf({"rename", "--list", "v1", "--format", "<Artist> - <Title>", "MUSIC"});
    // No file called "twin - same.mp3" exists on disk at this point. The second file can be
    // refused only if the plan remembers the names it has already given out.
    EXPECT_TRUE(has(lines, "RENAME\t" + music + "/d1.mp3\t" + music + "/twin - same.mp3"));
    EXPECT_TRUE(
        has(lines, "SKIP\t" + music + "/d2.mp3\ttarget exists: " + music + "/twin - same.mp3"));
    // No tag to render a name from.
    EXPECT_TRUE(has(lines, "SKIP\t" + music + "/c.mp3\tThe format gives an empty name"));
    // A cleaned name another file holds.
    lines = planOf({"clean-names", "MUSIC"});
    // Here the taken name is a real file on disk, unlike the clash between d1.mp3 and d2.mp3.
    EXPECT_TRUE(has(lines, "SKIP\t" + music + "/e_f.mp3\ttarget exists: " + music + "/E F.mp3"));
    EXPECT_TRUE(has(lines, "RENAME\t" + music + "/b_file%20two.mp3\t" + music + "/B File Two.mp3"));
    // A name that does not fit the format; a file without the tag to copy from.
    lines = planOf({"tag-from-name", "--list", "v2", "--format", "<Artist> - <Title>", "MUSIC"});
    // The name "c" has no " - " to divide artist from title.
    EXPECT_TRUE(
        has(lines, "SKIP\t" + music + "/c.mp3\tthe file name does not match the filename format"));
    lines = planOf({"copy", "--to", "v2", "MUSIC"});
    EXPECT_TRUE(has(lines, "SKIP\t" + music + "/c.mp3\tThe file has no ID3v1.1 tag"));
    // Tabs and line breaks inside values become spaces.
    lines = planOf({"lyrics", "--text", "one\ttwo\nthree", "MUSIC"});
    // c.mp3 had no lyrics, so the old text is empty and two tabs stand together.
    EXPECT_TRUE(has(lines, "SET\t" + music + "/c.mp3\tID3v2 Lyrics\t\tone two three"));
}

// The help has to name the option and also describe the form of the SKIP line, so the printed
// format stays documented for each command in this list.
TEST_F(CliDryRun, HelpOfEveryChangingCommandMentionsIt) {
    for (const char* command : {"write", "tag-from-name", "rename", "case", "clean-names", "copy",
                                "sync", "remove", "clean-v1", "lyrics", "picture"}) {
        ProcessResult r = run({command, "--help"});
        EXPECT_NE(r.out.find("--dry-run"), std::string::npos) << command;
        EXPECT_NE(r.out.find("SKIP path reason"), std::string::npos) << command;
    }
}

} // namespace
} // namespace tavrin
