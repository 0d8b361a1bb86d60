// SPDX-License-Identifier: GPL-3.0-or-later
// Texts from outside that are not UTF-8 (a Latin-1 line of an import, a Latin-1 file or folder
// name, an argument): read in the ID3v1 code page and said in the Status and the plan, or
// refused with the reason — never written as an empty field; the file keeps its real name.
// Also: status lines stay one line whatever the path holds, an import text has a size limit,
// and a code page that is not single-byte is refused from the settings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "cli/cli_fixture.h"
#include "support/mutagen.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class CliTextInput : public CliTest {
  protected:
    // A file with an ID3v2.3 tag holding the title "x" and an album.
    std::string putTagged(const std::string& name) {
        Bytes frames = Text23("TIT2", "x");
        Put(frames, Text23("TALB", "Album"));
        return put(name, Mp3(Id3v2Tag(3, frames, 16)));
    }
    void useCodePage(const std::string& name) {
        WriteFileText(settings, "[Preferences]\nID3v1CodePage=" + name + "\n");
    }
};

// Each way a text reaches a tag, with a text in the code page: the field gets the text read
// there, the Status says so, the dry run has the same NOTE, and the file keeps its name.
TEST_F(CliTextInput, ATextThatIsNotUtf8IsReadInTheCodePage) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not installed";
    struct Case {
        const char* what;
        const char* codePage;
        std::string fileName; // under music/
        // The arguments before the path (the text file, when there is one, is list.txt).
        std::vector<std::string> args;
        std::string textFile;            // the bytes of list.txt; empty: none
        std::vector<std::string> frames; // what mutagen then reads
        const char* label;
    };
    const std::string list = dir.file("list.txt");
    const std::vector<Case> cases = {
        {"import line",
         "WINDOWS-1252",
         "a.mp3",
         {"import", "--format", "<Artist> - <Title>", "--file", list},
         "Caf\xE9 - Cr\xE8me br\xFBl\xE9"
         "e\n",
         {"TPE1=Café", "TIT2=Crème brûlée"},
         "CP1252"},
        {"import export line",
         "WINDOWS-1252",
         "a.mp3",
         {"import", "--file", list},
         "\"FileName\"\t\"Title\"\t\"Artist\"\r\n\"a.mp3\"\t\"Na\xEFve\"\t\"\"\r\n",
         {"TIT2=Naïve"},
         "CP1252"},
        {"file name",
         "WINDOWS-1252",
         "Caf\xE9 - Cr\xE8me.mp3",
         {"tag-from-name", "--list", "v2", "--format", "<Artist> - <Title>"},
         "",
         {"TPE1=Café", "TIT2=Crème"},
         "CP1252"},
        {"folder name",
         "WINDOWS-1252",
         "Bj\xF6rk/Hom\xE9genic/01.mp3",
         {"tag-from-name", "--list", "v2", "--dir-format", "<Current Folder>/<Artist>/<Album>/"},
         "",
         {"TPE1=Björk", "TALB=Homégenic"},
         "CP1252"},
        {"folder name in CP1251",
         "CP1251",
         "\xCA\xE8\xED\xEE/01.mp3",
         {"tag-from-name", "--list", "v2", "--dir-format", "<Current Folder>/<Album>/"},
         "",
         {"TALB=Кино"},
         "CP1251"},
        {"write argument",
         "WINDOWS-1252",
         "a.mp3",
         {"write", "--list", "v2", "--title", "Cr\xE8me", "--artist", "Plain"},
         "",
         {"TIT2=Crème", "TPE1=Plain"},
         "CP1252"},
        {"write argument in CP1251",
         "CP1251",
         "a.mp3",
         {"write", "--list", "v2", "--title", "\xCF\xF0\xE8\xE2\xE5\xF2"},
         "",
         {"TIT2=Привет"},
         "CP1251"},
        {"replace argument",
         "WINDOWS-1252",
         "a.mp3",
         {"replace", "--field", "title", "--find", "x", "--with", "\xE9t\xE9"},
         "",
         {"TIT2=été"},
         "CP1252"},
        {"lyrics file",
         "WINDOWS-1252",
         "a.mp3",
         {"lyrics", "--file", list},
         "Fa\xE7"
         "ade",
         {"USLT[|XXX]=Façade"},
         "CP1252"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(music);
        std::filesystem::create_directories(music);
        useCodePage(c.codePage);
        const std::string path = putTagged(c.fileName);
        if (!c.textFile.empty())
            WriteFileText(list, c.textFile);
        const Bytes audio = AudioBytes(path);
        std::vector<std::string> args = c.args;
        args.push_back(music);
        args.push_back("--recurse");

        std::vector<std::string> dry = args;
        dry.push_back("--dry-run");
        ProcessResult r = run(dry);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_TRUE(Has(OutputLines(r.out), "NOTE\t" + path + "\tread as " + c.label)) << r.out;

        r = run(args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.out, "OK: read as " + std::string(c.label) + "\t" + path + "\n");
        ASSERT_TRUE(Exists(path)) << "the file keeps its real name";
        const std::vector<std::string> frames = MutagenFrames(path);
        for (const std::string& frame : c.frames)
            EXPECT_TRUE(Has(frames, frame)) << frame << " in\n" << r.out;
        EXPECT_EQ(AudioBytes(path), audio);
    }
}

// A byte that is no character of the code page either: the file (or the whole command, for
// an argument) is refused with the reason and nothing is written.
TEST_F(CliTextInput, ATextNeitherUtf8NorInTheCodePageIsRefused) {
    const std::string list = dir.file("list.txt");
    const std::string bad = "Bad\x81"
                            "Name"; // 0x81: no character of Windows-1252
    struct Case {
        const char* what;
        std::string fileName;
        std::vector<std::string> args;
        std::string textFile;
        int exitStatus;
        std::string out; // with PATH for the file's path
        std::string err; // a part of stderr
    };
    const std::vector<Case> cases = {
        {"import line",
         "a.mp3",
         {"import", "--format", "<Title>", "--file", list},
         bad + "\n",
         1,
         "",
         "Nothing was imported: line 1 is neither UTF-8 nor CP1252 (byte 0x81): Bad?Name"},
        {"import line, partial",
         "a.mp3",
         {"import", "--format", "<Title>", "--file", list, "--partial"},
         bad + "\n",
         1,
         "ERROR: line 1 is neither UTF-8 nor CP1252 (byte 0x81): Bad?Name\tPATH\n",
         ""},
        {"file name",
         bad + ".mp3",
         {"tag-from-name", "--list", "v2", "--format", "<Title>"},
         "",
         1,
         "ERROR: the file name is neither UTF-8 nor CP1252 (byte 0x81)\tPATH\n",
         ""},
        {"file name, ID3v1",
         bad + ".mp3",
         {"tag-from-name", "--list", "v1", "--format", "<Title>"},
         "",
         1,
         "ERROR: the file name is neither UTF-8 nor CP1252 (byte 0x81)\tPATH\n",
         ""},
        {"folder name",
         bad + "/a.mp3",
         {"tag-from-name", "--list", "v2", "--dir-format", "<Current Folder>/<Album>/"},
         "",
         1,
         "ERROR: a folder name is neither UTF-8 nor CP1252 (byte 0x81)\tPATH\n",
         ""},
        {"write argument",
         "a.mp3",
         {"write", "--list", "v2", "--title", bad},
         "",
         2,
         "",
         "--title is neither UTF-8 nor CP1252 (byte 0x81)"},
        {"lyrics file",
         "a.mp3",
         {"lyrics", "--file", list},
         bad,
         2,
         "",
         "is neither UTF-8 nor CP1252 (byte 0x81)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(music);
        std::filesystem::create_directories(music);
        const std::string path = putTagged(c.fileName);
        if (!c.textFile.empty())
            WriteFileText(list, c.textFile);
        const Bytes before = ReadFileBytes(path);
        std::vector<std::string> args = c.args;
        args.push_back(music);
        args.push_back("--recurse");
        ProcessResult r = run(args);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
        std::string out = c.out;
        if (const size_t at = out.find("PATH"); at != std::string::npos)
            out.replace(at, 4, path);
        EXPECT_EQ(r.out, out);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(ReadFileBytes(path), before);
    }
}

// The lists show a name that is not UTF-8 read in the code page (the export is UTF-8); the
// status lines name the file by its real path.
TEST_F(CliTextInput, NamesAreShownReadInTheCodePage) {
    const std::string path = putTagged("Caf\xE9/Cr\xE8me.mp3");
    ProcessResult r = run({"export", "--columns", "FileName,FilePath", music, "--recurse"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out,
              "\"FileName\"\t\"FilePath\"\r\n\"Crème.mp3\"\t\"" + music + "/Café/Crème.mp3\"\r\n");
    // The filter matches the shown name.
    r = run({"write", "--list", "v2", "--artist", "A", "--filter", "FileName:crème", music,
             "--recurse"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "OK\t" + path + "\n");
}

// The file operations use the real path: a rename keeps a Latin-1 folder as it is, replace in
// FileName finds what the list shows and leaves a name it does not change alone.
TEST_F(CliTextInput, FileOperationsKeepTheRealNames) {
    const std::string folder = music + "/Caf\xE9";
    putTagged("Caf\xE9/Cr\xE8me.mp3");
    ProcessResult r =
        run({"replace", "--field", "filename", "--find", "zzz", "--with", "y", music, "--recurse"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(Exists(folder + "/Cr\xE8me.mp3")) << "a name the replace does not change stays";
    r = run({"replace", "--field", "filename", "--find", "è", "--with", "e", music, "--recurse"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(Exists(folder + "/Creme.mp3")) << r.out;
    r = run({"rename", "--list", "v2", "--format", "<Title> - <Album>", music, "--recurse"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "OK\t" + folder + "/x - Album.mp3\n");
    EXPECT_TRUE(Exists(folder + "/x - Album.mp3"));
}

// A path holding a line break or a tab keeps its status line (and its plan line) one line:
// they become spaces, as in the export; the files keep their names.
TEST_F(CliTextInput, StatusLinesStayOneLine) {
    const std::string a = putTagged("two\nlines.mp3");
    const std::string b = putTagged("tab\there.mp3");
    const std::string c = putTagged("cr\rhere.mp3");
    ProcessResult r = run({"write", "--list", "v2", "--title", "T", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> lines = OutputLines(r.out);
    EXPECT_EQ(lines, (std::vector<std::string>{"OK\t" + music + "/cr here.mp3",
                                               "OK\t" + music + "/tab here.mp3",
                                               "OK\t" + music + "/two lines.mp3"}));
    for (const std::string& path : {a, b, c}) {
        EXPECT_TRUE(Exists(path));
        EXPECT_EQ(ReadId3v2Fields(path, false).title, "T");
    }
    r = run({"write", "--list", "v2", "--title", "U", "--dry-run", music});
    for (const std::string& line : OutputLines(r.out))
        EXPECT_EQ(line.rfind("SET\t", 0), 0u) << line;
    EXPECT_EQ(OutputLines(r.out).size(), 3u) << r.out;
}

// An import text larger than 64 MiB is refused before it is read whole (a usage error naming
// the file).
TEST_F(CliTextInput, AnImportTextHasASizeLimit) {
    putTagged("a.mp3");
    const std::string big = dir.file("huge list.txt");
    for (const off_t size : {(off_t(64) << 20) + 1, off_t(1) << 34}) {
        SCOPED_TRACE(size);
        WriteFileText(big, "");
        ASSERT_EQ(::truncate(big.c_str(), size), 0); // a sparse file: no disk space used
        ProcessResult r = run({"import", "--format", "<Title>", "--file", big, music});
        EXPECT_EQ(r.exitStatus, 2) << r.err;
        EXPECT_NE(r.err.find("The text file \"" + big + "\" is larger than 64 MiB"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// ID3v1CodePage must be a single-byte code page: another one (or an unknown one) in the
// settings gives Windows-1252, with one stderr line naming it.
TEST_F(CliTextInput, ACodePageThatIsNotSingleByteFallsBackToWindows1252) {
    struct Case {
        const char* name;
        const char* why;
    };
    for (const Case c : {Case{"UTF-16", "it is not a single-byte code page"},
                         {"UTF-8", "it is not a single-byte code page"},
                         {"SHIFT_JIS", "it is not a single-byte code page"},
                         {"NO-SUCH-PAGE", "iconv does not know it"}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(music);
        std::filesystem::create_directories(music);
        const std::string path = put("a.mp3", Id3v1Spec{.title = "old"});
        useCodePage(c.name);
        ProcessResult r = run({"write", "--list", "v1", "--title", "Café", music});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        const std::string message = std::string("The ID3v1 code page \"") + c.name +
                                    "\" in the settings cannot be used (" + c.why +
                                    "); using WINDOWS-1252.";
        EXPECT_EQ(r.err, "tavrin-cli: " + message + "\n");
        const Bytes bytes = ReadFileBytes(path);
        EXPECT_EQ(Bytes(bytes.end() - 125, bytes.end() - 120),
                  ToBytes(std::string("Caf\xE9\0", 5)));
        // It reads back as written.
        r = run({"export", "--list", "v1", "--columns", "Title", music});
        EXPECT_EQ(r.out, "\"Title\"\r\n\"Café\"\r\n");
    }
}

} // namespace
} // namespace tavrin
