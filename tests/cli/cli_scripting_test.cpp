// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli for scripts: JSON output read back by python3 and jq, the plain text styles, the
// ID3v2.x list as the default, exit status 3 for no file, --quiet, and the shell completions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_fixture.h"

namespace tavrin::test {
namespace {

class CliScripting : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        a = put("a.mp3", Id3v1Spec{.title = "v1 title a", .artist = "Band"},
                Id3v2TextFrame("TIT2", "v2 title a"));
        b = put("b.mp3", Id3v1Spec{.title = "v1 title b"});
    }
    // Runs a python3 snippet on `input` (its stdin); returns its stdout, or fails.
    std::string python(const std::string& code, const std::string& input) {
        ProcessOptions options;
        options.input = input;
        ProcessResult r = RunProcess({"/usr/bin/python3", "-c", code}, options);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return r.out;
    }
    std::string a, b;
};

// Every text survives the JSON round trip (quotes, a tab, a backslash, Cyrillic, a control
// character), the numbers are raw, and python3 and jq read the same array.
TEST_F(CliScripting, ExportJsonIsValidWithRawNumbersAndExactTexts) {
    const std::string title = "Кино \"q\"\tx\\y\x01z";
    ProcessResult w = run({"write", "--list", "v2", "--title", title, "--album-artist", "AA", a});
    ASSERT_EQ(w.exitStatus, 0) << w.err << w.out;

    ProcessResult r = run({"export", "--json", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string parsed = python(
        "import json,sys\n"
        "rows=json.load(sys.stdin)\n"
        "print(len(rows))\n"
        "x=rows[0]\n"
        "print(x['list'], x['path'], x['file_name'], x['tag_info'])\n"
        "print(repr(x['title']))\n"
        "print(type(x['size_bytes']).__name__, x['size_bytes'], x['bitrate_kbps'], x['vbr'],\n"
        "      x['sample_rate_hz'], x['length_ms'], x['frames'], x['crc'])\n"
        "print('album_artist' in x, 'status' in x)\n",
        r.out);
    const std::string size = std::to_string(std::filesystem::file_size(a));
    EXPECT_EQ(parsed, "2\nv2 " + a + " a.mp3 ID3v2.x Tag\n'Кино \"q\"\\tx\\\\y\\x01z'\nint " +
                          size + " 128 False 44100 112 4 False\nFalse False\n");

    // --columns picks the keys, in its order; jq reads the same values.
    r = run({"export", "--json", "--columns", "Album Artist,Title,FileSize", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    ProcessOptions options;
    options.input = r.out;
    ProcessResult jq = RunProcess({"jq", "-r",
                                   ".[0] | [.album_artist, (.size_bytes|tostring), "
                                   "(keys_unsorted|join(\",\"))] | join(\"|\")"},
                                  options);
    ASSERT_EQ(jq.exitStatus, 0) << jq.err;
    EXPECT_EQ(jq.out, "AA|" + size + "|list,path,album_artist,title,size_bytes\n");

    // The ID3v1.1 list on request; a file without a frame header has null numbers.
    put("junk.mp3", ToBytes(std::string(300, 'x')));
    r = run({"export", "--json", "--list", "v1", "--columns", "Title,Length,Bitrate,HeaderPosition",
             music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(python("import json,sys\n"
                     "for x in json.load(sys.stdin): print(x['list'], x['title'], x['length_ms'],"
                     " x['bitrate_kbps'], x['header_position'])\n",
                     r.out),
              "v1 v1 title a 112 128 1088\nv1 v1 title b 112 128 0\nv1  None None None\n");
}

// A file name that is not UTF-8 still gives valid JSON.
TEST_F(CliScripting, ExportJsonOfANameThatIsNotUtf8IsValid) {
    put("caf\xe9.mp3", Id3v1Spec{.title = "t"});
    ProcessResult r = run({"export", "--json", "--columns", "FileName", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(python("import json,sys\nprint(sorted(x['file_name'] for x in json.load(sys.stdin)))",
                     r.out),
              "['a.mp3', 'b.mp3', 'café.mp3']\n");
}

TEST_F(CliScripting, FramesJsonListsEveryFrame) {
    ProcessResult r = run({"frames", "--json", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(
        python(
            "import json,sys\n"
            "for x in json.load(sys.stdin):\n"
            "    print(x['path'].rsplit('/',1)[1], x['version'], x['tag_bytes'],\n"
            "          [(f['id'], f['encoding'], f['size'], f['value']) for f in x['frames']])\n",
            r.out),
        "a.mp3 ID3v2.3 63 [('TIT2', 'ISO-8859-1', 11, 'v2 title a')]\n"
        "b.mp3 None 0 []\n");
    EXPECT_EQ(run({"export", "--json", "--csv", music}).exitStatus, 2);
}

TEST_F(CliScripting, PlainTextStylesLeaveOutQuotesAndCarriageReturns) {
    run({"write", "--list", "v1", "--title", "x, \"y\"", a});
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    };
    const Case cases[] = {
        {{"--no-quote"}, "FileName\tTitle\r\na.mp3\tx, \"y\"\r\nb.mp3\tv1 title b\r\n"},
        {{"--lf"}, "\"FileName\"\t\"Title\"\n\"a.mp3\"\t\"x, \"y\"\"\n\"b.mp3\"\t\"v1 title b\"\n"},
        {{"--no-quote", "--lf", "--csv"},
         "FileName,Title\na.mp3,\"x, \"\"y\"\"\"\nb.mp3,v1 title b\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"export", "--list", "v1", "--columns", "0,1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(music);
        ProcessResult r = run(args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.out, c.expected) << c.options[0];
    }
}

// Without --list the export and --filter read the ID3v2.x list.
TEST_F(CliScripting, TheId3v2ListIsTheDefault) {
    ProcessResult r = run({"export", "--columns", "Title", music});
    EXPECT_EQ(r.out, "\"Title\"\r\n\"v2 title a\"\r\n\"\"\r\n");
    r = run({"frames", "--filter", "Title:\"v2 title\"", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find(a), std::string::npos);
    EXPECT_EQ(r.out.find(b), std::string::npos);
    // A command's own --list chooses the filter's list.
    r = run({"clean-v1", "--dry-run", "--filter", "Title:\"v1 title b\"", music});
    EXPECT_EQ(r.exitStatus, 3) << r.out; // the ID3v2.x list holds no such title
    r = run({"case", "--list", "v1", "--dry-run", "--filter", "Title:\"v1 title b\"", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

// No file to work on: "No items were selected!" and exit status 3, for every kind of command,
// and no file changes.
TEST_F(CliScripting, NoMatchingFileExitsWithThree) {
    const Bytes before = ReadFileBytes(a);
    const std::string empty = dir.mkdir("empty");
    const std::vector<std::vector<std::string>> commands = {
        {"write", "--list", "v2", "--title", "x", "--filter", "Title:nobody", music},
        {"write", "--list", "v2", "--title", "x", "--dry-run", "--filter", "Title:nobody", music},
        {"clean-v1", empty},
        {"frames", "--filter", "Title:nobody", music},
        {"check", empty},
        {"playlist", "--output", dir.file("p.m3u8"), empty},
        {"cover", "--list-missing", empty},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        ProcessResult r = run(args);
        EXPECT_EQ(r.exitStatus, 3);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("No items were selected!"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFileBytes(a), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.m3u8")));
}

TEST_F(CliScripting, QuietPrintsOnlyTheFilesThatAreNotOk) {
    ProcessResult r = run({"write", "--list", "v2", "--album", "Q", "--quiet", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // A tag that claims more bytes than the file holds is refused: its line stays.
    Bytes bad = Id3v2Tag(3, Id3v2TextFrame("TIT2", "x"));
    bad[6] = 0x7F;
    const std::string refused = put("c.mp3", bad);
    r = run({"write", "--list", "v2", "--album", "R", "--quiet", music});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "ERROR: No audio frame found after the ID3v2 tag; tag left unchanged\t" +
                         refused + "\n");
    r = run({"check", "--quiet", a});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "");
}

// The completion scripts come from the command table: bash offers the commands, a command's
// options and the values of --list; zsh and fish read theirs without a syntax error.
TEST_F(CliScripting, ShellCompletionsLoadAndComplete) {
    ProcessResult script = RunProcess({TavrinCliPath(), "--completions", "bash"});
    ASSERT_EQ(script.exitStatus, 0) << script.err;
    const std::string file = dir.file("tavrin-cli.bash");
    WriteFileText(file, script.out);
    const std::string probe =
        "source '" + file +
        "'\n"
        "complete -p tavrin-cli\n"
        "try() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _tavrin_cli;\n"
        "        echo \"${COMPREPLY[*]}\"; }\n"
        "try tavrin-cli ex\n"
        "try tavrin-cli --settings s.ini und\n"
        "try tavrin-cli export --l\n"
        "try tavrin-cli export --list ''\n"
        "try tavrin-cli convert --to ''\n"
        "try tavrin-cli write --qu\n";
    ProcessResult r = RunProcess({"bash", "-c", probe});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "complete -F _tavrin_cli tavrin-cli\nexport\nundo\n--list --lf\nv1 v2\n"
                     "2.3 2.4\n--quiet\n");

    for (const char* shell : {"zsh", "fish"}) {
        ProcessResult text = RunProcess({TavrinCliPath(), "--completions", shell});
        ASSERT_EQ(text.exitStatus, 0) << text.err;
        EXPECT_NE(text.out.find("export"), std::string::npos);
        if (!std::filesystem::exists(std::string("/usr/bin/") + shell))
            continue; // the syntax check needs the shell
        const std::string path = dir.file(std::string("completion.") + shell);
        WriteFileText(path, text.out);
        ProcessResult check = RunProcess({shell, "-n", path});
        EXPECT_EQ(check.exitStatus, 0) << shell << ": " << check.err;
    }
    EXPECT_EQ(RunProcess({TavrinCliPath(), "--completions", "tcsh"}).exitStatus, 2);
}

} // namespace
} // namespace tavrin::test
