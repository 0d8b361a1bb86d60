// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli end to end: the changing commands write, lyrics, picture, copy, sync, remove and
// clean-v1 (status lines, exit codes, options, kept times), on built and lame-made files; a
// recovery copy put back on load, a removal that finds no audio, a read-only file kept so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ops/image_codec.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/recovery.h"
#include "support/fault_injection.h"
#include "support/image_fixture.h"
#include "support/interrupted_write.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

std::string cliPath() {
    return TavrinCliPath();
}

// The two tags never agree on title or artist: "Alpha v2" and "Artist v2" in one, "Alpha" and
// "Band" in the other. A test can so tell which tag a value came from. Track and genre are in the
// ID3v1 tag only, lyrics and the front cover in the ID3v2 tag only.
Bytes Tagged(const std::string& title) {
    Bytes frames = Text23("TIT2", title + " v2");
    Put(frames, Text23("TPE1", "Artist v2"));
    Put(frames, Text23("TPE2", "Band v2"));
    Put(frames, LangText23("USLT", "eng", "", "old words"));
    Put(frames, Apic23(3, "image/png", "", Bytes(30, 1)));
    Bytes tag = Id3v2Tag(3, frames, 128);
    return Mp3(tag, Id3v1Trailer({.title = title, .artist = "Band", .track = 4, .genre = 17}));
}

// Shared by all tests here, also as the base of the usage cases. Each test gets a fresh temporary
// folder, so a test may damage or delete files freely.
class CliOps : public ::testing::Test {
  protected:
    TempDir dir;
    std::string settings, music;

    void SetUp() override {
        settings = dir.file("setup.ini");
        // An own, nearly empty settings file keeps the results independent of the settings of
        // whoever runs the tests.
        WriteFileText(settings, "[Preferences]\n");
        music = dir.mkdir("music");
        // b.mp3 is created before a.mp3, so result lines in name order cannot come from the order
        // of creation.
        WriteFileBytes(file("b.mp3"), Tagged("Bravo"));
        WriteFileBytes(file("a.mp3"), Tagged("Alpha"));
    }
    std::string file(const std::string& name) const { return music + "/" + name; }
    ProcessResult run(std::vector<std::string> args) {
        // The settings option goes before the command name, so each test lists only the command
        // and its own arguments.
        std::vector<std::string> argv{cliPath(), "--settings", settings};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv);
    }
    // The result lines of both files, in file-name order.
    std::vector<std::string> okLines() const {
        return {"OK\t" + file("a.mp3"), "OK\t" + file("b.mp3")};
    }
};

TEST_F(CliOps, WriteGivesExactlyTheFieldsGiven) {
    // Both files hold the same audio, so one copy serves for the comparison of either.
    const Bytes audio = AudioBytes(file("a.mp3"));
    ProcessResult r =
        run({"write", "--list", "v2", "--artist", "New", "--track", "7/12", "--album", "", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(OutputLines(r.out), okLines());
    for (const char* n : {"a.mp3", "b.mp3"}) {
        Id3v2Fields f = ReadId3v2Fields(file(n), false);
        EXPECT_EQ(f.artist, "New");
        EXPECT_EQ(f.track, "7/12");
        EXPECT_EQ(f.album, "");
        EXPECT_EQ(AudioBytes(file(n)), audio);
    }
    // The title was not among the options and must stay; a field left out differs from one given
    // as empty, such as the album above.
    EXPECT_EQ(ReadId3v2Fields(file("a.mp3"), false).title, "Alpha v2");

    r = run({"write", "--list", "v1", "--genre", "Jazz", "--track", "12", "--comment", "c",
             file("b.mp3")});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // Only the named file gets a result line, though a.mp3 lies in the same folder.
    EXPECT_EQ(OutputLines(r.out), (std::vector<std::string>{"OK\t" + file("b.mp3")}));
    Id3v1Fields v1 = CId3v1File::ReadTag(file("b.mp3"));
    EXPECT_EQ(v1.genre, "Jazz");
    EXPECT_EQ(v1.track, "12");
    EXPECT_EQ(v1.comment, "c");
    // The ID3v1 title is also untouched by a write that names other fields.
    EXPECT_EQ(v1.title, "Bravo");
}

TEST_F(CliOps, AFileThatCannotBeWrittenFailsAloneWithExitStatusOne) {
    // The immutable flag is used because taking away write permission is not enough: a file with
    // mode 0444 is still written, as the last test shows. Setting the flag needs privileges and a
    // file system that knows it, so the test is skipped elsewhere.
    if (std::system(("chattr +i '" + file("b.mp3") + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    ProcessResult r = run({"write", "--list", "v1", "--title", "T", music});
    // Cleared right after the run and before any check can end the test, since an immutable file
    // could not be deleted with the temporary folder.
    std::system(("chattr -i '" + file("b.mp3") + "'").c_str());
    EXPECT_EQ(r.exitStatus, 1);
    std::vector<std::string> out = OutputLines(r.out);
    // Stops here on a wrong count, because the lines below index both entries.
    ASSERT_EQ(out.size(), 2u) << r.out;
    EXPECT_EQ(out[0], "OK\t" + file("a.mp3"));
    // A result of 0 from rfind with start 0 means that the line begins with the text.
    EXPECT_EQ(out[1].rfind("ERROR: ", 0), 0u) << out[1];
    EXPECT_NE(out[1].find("\t" + file("b.mp3")), std::string::npos);
    // The failure of b.mp3 does not undo or prevent the write to a.mp3.
    EXPECT_EQ(CId3v1File::ReadTag(file("a.mp3")).title, "T");
    EXPECT_EQ(CId3v1File::ReadTag(file("b.mp3")).title, "Bravo");
}

TEST_F(CliOps, PreserveTimesKeepsTheModificationTime) {
    // A time far in the past, so a file that was rewritten without the option is plainly newer.
    SetMtime(file("a.mp3"), 1000000000);
    SetMtime(file("b.mp3"), 1000000000);
    ProcessResult r = run({"lyrics", "--text", "new words", "--preserve-times", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(GetLyrics(file("a.mp3")), "new words");
    EXPECT_EQ(Mtime(file("a.mp3")).tv_sec, 1000000000);
    // The nanoseconds are compared too, so a time restored only to the second would fail.
    EXPECT_EQ(Mtime(file("a.mp3")).tv_nsec, 123456789);

    // The counterpart without --preserve-times: the time must move on, which shows that the option
    // made the difference above.
    r = run({"lyrics", "--text", "newer words", file("b.mp3")});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_GT(Mtime(file("b.mp3")).tv_sec, 1000000000);
}

TEST_F(CliOps, LyricsFromAFileAndBlankLyricsRemoveThem) {
    WriteFileText(dir.file("words.txt"), "Line one\nLine two\n\n");
    ProcessResult r = run({"lyrics", "--file", dir.file("words.txt"), music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The line break between the two lines stays, while those at the end of the file are dropped.
    EXPECT_EQ(GetLyrics(file("a.mp3")), "Line one\nLine two");
    // Spaces and line breaks alone count as blank. The lyrics are then removed, not stored as an
    // empty text, which the noLyrics flag confirms.
    r = run({"lyrics", "--text", "\n \n", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadId3v2Fields(file("a.mp3"), false).noLyrics, 1);
}

TEST_F(CliOps, PictureWithTypeAndDescription) {
    const Bytes jpeg = JpegImage(20, 10);
    WriteFileBytes(dir.file("cover.jpeg"), jpeg);
    ProcessResult r = run({"picture", "--image", dir.file("cover.jpeg"), "--type", "4",
                           "--description", "back", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(OutputLines(r.out), okLines());
    Id3v2Picture back = GetPictureOfType(file("a.mp3"), 4);
    EXPECT_TRUE(back.found);
    EXPECT_EQ(back.mimeType, "image/jpeg");
    EXPECT_EQ(back.description, "back");
    EXPECT_EQ(back.data, jpeg);
    EXPECT_TRUE(GetPictureOfType(file("a.mp3"), 3).found); // the front cover stays

    r = run({"remove", "--what", "pictures", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadId3v2Fields(file("a.mp3"), false).noPicture, 1);
}

TEST_F(CliOps, CopyToV2OfATrailerWithoutTrackOrGenreWritesNoTrckOrTcon) {
    const std::string path = dir.file("none.mp3");
    WriteFileBytes(path, Mp3({}, Id3v1Trailer({.title = "Bare", .track = 0, .genre = 255})));
    ProcessResult r = run({"copy", "--to", "v2", path});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const Bytes bytes = ReadFileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("TIT2"), std::string::npos);
    EXPECT_EQ(text.find("TRCK"), std::string::npos); // not "0"
    EXPECT_EQ(text.find("TCON"), std::string::npos); // not "Other"
    EXPECT_EQ(ReadId3v2Fields(path, false).title, "Bare");
}

TEST_F(CliOps, CopyAndSync) {
    // From the ID3v1 tag into the ID3v2 tag, for two chosen fields. "Alpha v2" becomes "Alpha",
    // and the artist keeps its own value.
    ProcessResult r = run({"copy", "--to", "v2", "--fields", "title,genre", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(OutputLines(r.out), okLines());
    Id3v2Fields v2 = ReadId3v2Fields(file("a.mp3"), false);
    EXPECT_EQ(v2.title, "Alpha");
    // Stored as number 17 in the ID3v1 tag, the genre reaches the ID3v2 field as its name.
    EXPECT_EQ(v2.genre, "Rock");
    EXPECT_EQ(v2.artist, "Artist v2"); // not chosen

    // The default fields are the settings' "arCopyTag": here the artist alone.
    WriteFileText(settings, "[Preferences]\narCopyTag=0100000\n");
    r = run({"copy", "--to", "v1", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    Id3v1Fields v1 = CId3v1File::ReadTag(file("a.mp3"));
    // The second digit of the setting is the only 1 and stands for the artist, so "Band" is
    // replaced although no --fields was given.
    EXPECT_EQ(v1.artist, "Artist v2");
    EXPECT_EQ(v1.title, "Alpha");

    // Each tag has what the other lacks: the album is only in ID3v2, title and track only in
    // ID3v1.
    WriteFileBytes(file("a.mp3"), Mp3(Id3v2Tag(3, Text23("TALB", "Album v2"), 64),
                                      Id3v1Trailer({.title = "Title v1", .track = 5})));
    // sync needs no direction; one run fills the gaps on both sides, as the next checks show.
    r = run({"sync", file("a.mp3")});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    v2 = ReadId3v2Fields(file("a.mp3"), false);
    v1 = CId3v1File::ReadTag(file("a.mp3"));
    EXPECT_EQ(v2.title, "Title v1");
    EXPECT_EQ(v2.track, "5");
    EXPECT_EQ(v1.album, "Album v2");
}

TEST_F(CliOps, RemoveAndClean) {
    const Bytes audio = FixtureAudio();
    // Built in file order: audio, then the Lyrics3 block, then the ID3v1 tag, which has to be the
    // last part of the file. The block to be removed thus lies between two parts that must stay.
    Bytes withLyrics3 = audio;
    Put(withLyrics3, Lyrics3v2("la la"));
    Put(withLyrics3, Id3v1Trailer({.title = "Padded   "}));
    WriteFileBytes(file("c.mp3"), withLyrics3);

    ProcessResult r = run({"remove", "--what", "non-id3", file("c.mp3")});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The ID3v1 tag moves up to the end of the audio, byte for byte; the spaces behind the title
    // are still there for the next command.
    EXPECT_EQ(ReadFileBytes(file("c.mp3")), Concat(audio, Id3v1Trailer({.title = "Padded   "})));
    r = run({"clean-v1", file("c.mp3")});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Only the trailing spaces of the title are gone, and the audio before the tag has not moved.
    EXPECT_EQ(ReadFileBytes(file("c.mp3")), Concat(audio, Id3v1Trailer({.title = "Padded"})));
    r = run({"remove", "--what", "v1", file("c.mp3")});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(file("c.mp3")), audio);

    const Bytes before = ReadFileBytes(file("a.mp3"));
    r = run({"remove", "--what", "v2", file("a.mp3")});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Measured on the bytes read before the removal, so the expected file is what followed the
    // tag: the audio together with the ID3v1 tag.
    const size_t tagSize = Id3v2TagSize(before.data(), before.size());
    EXPECT_EQ(ReadFileBytes(file("a.mp3")), Bytes(before.begin() + long(tagSize), before.end()));

    r = run({"remove", "--what", "lyrics", file("b.mp3")});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(GetLyrics(file("b.mp3")), "");
}

TEST_F(CliOps, LameMadeFilesKeepTheirAudio) {
    const std::string raw = dir.file("silence.raw");
    // 44100 samples a second, 2 channels and 2 bytes a sample, halved for the half second: 88200
    // bytes.
    WriteFileBytes(raw, Bytes(44100 * 2 * 2 / 2, 0)); // half a second of stereo silence
    const std::string lame = file("lame.mp3");
    ProcessResult made;
    // RunProcess reports a program that cannot be run by an exception, which here means a skip. A
    // lame that runs but fails is caught by the status check below and counts as a failure.
    try {
        made = RunProcess({"lame", "--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--tt",
                           "Lame Title", "--ta", "Lame Artist", "--tn", "3", "--add-id3v2", raw,
                           lame});
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "lame is not installed";
    }
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    const Bytes audio = AudioBytes(lame);
    // Guards the comparison further down: with hardly any audio found, two equal results would
    // prove little.
    ASSERT_GT(audio.size(), 1000u);
    std::vector<std::string> before;
    if (MutagenAvailable())
        before = MutagenFrames(lame);

    // Writes both tags in turn, so the audio has to survive a change in front of it and one behind
    // it.
    ProcessResult r = run({"write", "--list", "v2", "--album", "Made by lame", lame});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    r = run({"write", "--list", "v1", "--album", "Made by lame", lame});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(AudioBytes(lame), audio);
    EXPECT_EQ(CId3v1File::ReadTag(lame).title, "Lame Title");
    EXPECT_EQ(CId3v1File::ReadTag(lame).album, "Made by lame");
    if (MutagenAvailable()) {
        // Whatever frames lame wrote must still be there, with the album as the only difference.
        EXPECT_EQ(MutagenFrames(lame), Edited(before, {"TALB="}, {"TALB=Made by lame"}));
    }
}

// One refused command line. The folder is not part of args, since the test adds it to every case.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string message; // a part of the message on stderr
};

// CliOps is already a gtest Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class CliOpsUsage : public CliOps, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliOpsUsage, RefusedWithExitStatusTwoAndNoFileChanged) {
    const Bytes before = ReadFileBytes(file("a.mp3"));
    std::vector<std::string> args = GetParam().args;
    // The folder with two good files comes last, so a refusal is due to the arguments and not to
    // an empty selection.
    args.push_back(music);
    ProcessResult r = run(args);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // Together with the empty output this shows that the refusal comes before any work on the
    // files.
    EXPECT_EQ(ReadFileBytes(file("a.mp3")), before);
}

// The cases cover a missing option, a value outside its range, a name that is not known and a
// source that cannot be read. The picture type case uses a file that exists, so the number 21, one
// past the last ID3v2 picture type, is what is refused. The lambda turns each case's name into the
// test's name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Errors, CliOpsUsage,
    ::testing::Values(
        UsageCase{"WriteWithoutList", {"write", "--title", "x"}, "--list"},
        UsageCase{"WriteWithoutField", {"write", "--list", "v2"}, "nothing to write"},
        UsageCase{"WriteUnknownGenre", {"write", "--list", "v1", "--genre", "(17)"}, "genre"},
        UsageCase{"WriteTrackOutOfRange", {"write", "--list", "v1", "--track", "256"}, "0 to 255"},
        UsageCase{"LyricsTwoSources", {"lyrics", "--text", "a", "--file", "b"}, "exactly one"},
        UsageCase{"LyricsUnreadableFile", {"lyrics", "--file", "/nonexistent/x"}, "lyrics"},
        UsageCase{"PictureMissingImage", {"picture", "--image", "/nonexistent.jpg"}, "image"},
        UsageCase{
            "PictureBadType", {"picture", "--image", "/etc/passwd", "--type", "21"}, "--type"},
        UsageCase{"CopyWithoutDirection", {"copy"}, "--to"},
        UsageCase{"CopyUnknownField", {"copy", "--to", "v2", "--fields", "title,mood"}, "mood"},
        UsageCase{"RemoveUnknownWhat", {"remove", "--what", "everything"}, "--what"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliOps, NoFileIsNoSelection) {
    const std::string empty = dir.mkdir("empty");
    ProcessResult r = run({"clean-v1", empty});
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("No items were selected!"), std::string::npos) << r.err;
}

TEST_F(CliOps, EveryCommandHasHelp) {
    for (const char* command :
         {"write", "lyrics", "picture", "copy", "sync", "remove", "clean-v1"}) {
        ProcessResult r = run({command, "--help"});
        EXPECT_EQ(r.exitStatus, 0) << command;
        // The option is looked for in each help text because the changing commands all share it.
        EXPECT_NE(r.out.find("--preserve-times"), std::string::npos) << command;
    }
}

// ---- The file layer: recovery copies, a removal with no audio, write protection -------------

Bytes TitleTag(const std::string& title) {
    return Id3v2Tag(3, Text23("TIT2", title));
}

TEST_F(CliOps, ACommandThatReadsReportsARecoveryCopyAndAChangingOnePutsItBack) {
    const std::string a = file("a.mp3");
    const Bytes original = Mp3(TitleTag("Kept"));
    WriteFileBytes(a, original);
    // A write that failed half way and could not even be undone: the copy stays, the file's
    // first bytes are the new ones.
    ASSERT_TRUE(InterruptRewrite(a, Bytes(20000, 0xAA), 1));
    const Bytes torn = ReadFileBytes(a);
    ASSERT_EQ(ListFolder(music).size(), 3u);
    for (const std::vector<std::string>& reading :
         {std::vector<std::string>{"export", "--list", "v2", music},
          std::vector<std::string>{"frames", music}, std::vector<std::string>{"export", a},
          std::vector<std::string>{"write", "--list", "v2", "--album", "X", "--dry-run", music}}) {
        SCOPED_TRACE(reading[0]);
        ProcessResult r = run(reading);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_NE(r.err.find("A write to " + a + " was interrupted: its recovery copy waits"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(ReadFileBytes(a), torn) << "a command that reads writes no file";
        EXPECT_EQ(ListFolder(music).size(), 3u);
    }
    ProcessResult r = run({"write", "--list", "v2", "--album", "New", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.err.find("Restored " + a), std::string::npos) << r.err;
    EXPECT_EQ(ListFolder(music), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_EQ(AudioBytes(a), FixtureAudio());
    EXPECT_EQ(MutagenFrames(a),
              (std::vector<std::string>{"VERSION=2.3.0", "TALB=New", "TIT2=Kept"}));
}

TEST_F(CliOps, ARecoveryCopyAnotherUserPlantedInASharedFolderIsNeverPutBack) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    if (RunProcess({"/bin/sh", "-c", "command -v setpriv"}).exitStatus != 0)
        GTEST_SKIP() << "setpriv is not installed";
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string shared = dir.mkdir("shared"), staging = dir.mkdir("staging");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0); // like /tmp
    const std::string victim = shared + "/victim.mp3";
    const Bytes mine = Mp3(TitleTag("Victim")), theirs = Mp3(TitleTag("Planted by another user"));
    // A copy exactly as Tavrin makes one for the victim's file (its identity, its content, a
    // hash of every piece): all another user can learn by reading the file. Put back, it would
    // give the file their content.
    const std::string copy = LeaveCopy(victim, theirs, mine);
    ASSERT_FALSE(copy.empty());
    ASSERT_EQ(::rename(copy.c_str(), (staging + "/copy").c_str()), 0);
    // User 65534 plants it.
    const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                               "--clear-groups"};
    std::vector<std::string> plant = asNobody;
    plant.insert(plant.end(), {"cp", staging + "/copy", copy});
    ASSERT_EQ(RunProcess(plant).exitStatus, 0);
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, 65534u);

    const std::string left =
        "A recovery copy for " + victim + " does not match the file and was left as it is: ";
    // The victim's changing command, and another user's reading one.
    ProcessResult r = run({"write", "--list", "v2", "--album", "Mine", shared});
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_NE(r.err.find(left + "the copy belongs to another user"), std::string::npos) << r.err;
    std::vector<std::string> read = asNobody;
    read.insert(read.end(), {cliPath(), "--settings", settings, "export", shared});
    r = RunProcess(read);
    EXPECT_NE(r.err.find(left + "the copy and the file belong to different users"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(MutagenFrames(victim),
              (std::vector<std::string>{"VERSION=2.3.0", "TALB=Mine", "TIT2=Victim"}));
    EXPECT_EQ(AudioBytes(victim), FixtureAudio());
    ASSERT_EQ(::stat(copy.c_str(), &st), 0) << "the planted copy is left as it is";
    EXPECT_EQ(st.st_uid, 65534u);
}

TEST_F(CliOps, RemovingAnId3v2TagWithNoAudioAfterItIsAnError) {
    Bytes noAudio = TitleTag("Only a tag");
    // The rest of the 3000 bytes is zeros, so there is data after the tag but no audio frame in
    // it.
    noAudio.resize(3000, 0);
    WriteFileBytes(file("tag-only.mp3"), noAudio);
    WriteFileBytes(file("no-tag.mp3"), Mp3({}));
    WriteFileBytes(file("tagged.mp3"), Mp3(TitleTag("T")));

    ProcessResult r = run({"remove", "--what", "v2", music});
    // One file that fails sets the status for the whole run, though the others are still worked
    // on.
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("ERROR: No audio frame found after the ID3v2 tag; nothing removed\t" +
                         file("tag-only.mp3")),
              std::string::npos)
        << r.out;
    // Having no ID3v2 tag to remove is a success, not an error.
    EXPECT_NE(r.out.find("OK\t" + file("no-tag.mp3")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("OK\t" + file("tagged.mp3")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("OK\t" + file("a.mp3")), std::string::npos) << r.out;
    EXPECT_EQ(ReadFileBytes(file("tag-only.mp3")), noAudio);
    EXPECT_EQ(ReadFileBytes(file("tagged.mp3")), Mp3({}));
}

TEST_F(CliOps, AWriteIntoATagThatClaimsTheAudioIsRefusedAndTheFileKeepsItsBytes) {
    // A tag whose declared size runs past the end of the file, or over the audio with no audio
    // after it: rewriting it would make the audio (and the trailer) part of the new tag. Junk
    // between a tag and its audio, outside or inside the tag, is no reason to refuse.
    const Bytes audio = FixtureAudio();
    const Bytes trailer = Id3v1Trailer({.title = "V1", .track = 2});
    Bytes frames = Text23("TIT2", "Old");
    Put(frames, LangText23("USLT", "eng", "", "old words"));
    const Bytes tag = Id3v2Tag(3, frames, 64);
    const uint32_t body = uint32_t(tag.size() - 10);
    auto declaring = [&](uint32_t declared) {
        Bytes t = tag;
        const Bytes size = {uint8_t((declared >> 21) & 0x7F), uint8_t((declared >> 14) & 0x7F),
                            uint8_t((declared >> 7) & 0x7F), uint8_t(declared & 0x7F)};
        std::copy(size.begin(), size.end(), t.begin() + 6);
        return Concat(Concat(t, audio), trailer);
    };
    const Bytes junk = ToBytes("not audio, not a frame: junk");
    Bytes junkInside = tag;
    std::copy(junk.begin(), junk.end(), junkInside.end() - 40);
    struct Case {
        std::string name;
        Bytes file;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"declared past the end of the file",
         declaring(body + uint32_t(audio.size() + trailer.size()) + 5000), true},
        {"declared over the audio into the trailer", declaring(body + uint32_t(audio.size()) + 60),
         true},
        {"declared over all of the audio", declaring(body + uint32_t(audio.size())), true},
        {"junk between the tag and the audio", Concat(Concat(Concat(tag, junk), audio), trailer),
         false},
        {"junk in the tag after its frames", Concat(Concat(junkInside, audio), trailer), false},
        {"junk in the tag, 100 kB of it after the tag",
         Concat(Concat(Concat(junkInside, Bytes(100000, ' ')), audio), trailer), false},
    };
    const Bytes jpeg = EncodeJpeg(RgbImage{2, 2, std::vector<uint8_t>(12, 200)}, 90);
    WriteFileBytes(dir.file("cover.jpg"), jpeg);
    struct Command {
        std::vector<std::string> args;
        std::string refusal; // after "No audio frame found after the ID3v2 tag; "
    };
    const std::vector<Command> commands = {
        {{"write", "--list", "v2", "--title", "New"}, "tag left unchanged"},
        {{"lyrics", "--text", "new words"}, "tag left unchanged"},
        {{"picture", "--image", dir.file("cover.jpg")}, "tag left unchanged"},
        {{"remove", "--what", "v2"}, "nothing removed"}, // the same rule
    };
    const std::string path = file("claims.mp3");
    for (const Case& c : cases) {
        for (const Command& command : commands) {
            SCOPED_TRACE(c.name + ": " + command.args[0]);
            WriteFileBytes(path, c.file);
            std::vector<std::string> args = command.args;
            args.push_back(path);
            ProcessResult r = run(args);
            if (c.refused) {
                EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
                EXPECT_EQ(OutputLines(r.out),
                          (std::vector<std::string>{"ERROR: No audio frame found after the ID3v2 "
                                                    "tag; " +
                                                    command.refusal + "\t" + path}));
                EXPECT_EQ(ReadFileBytes(path), c.file);
                continue;
            }
            EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
            EXPECT_EQ(OutputLines(r.out), (std::vector<std::string>{"OK\t" + path}));
            const Bytes now = ReadFileBytes(path);
            const Bytes end = Concat(audio, trailer);
            ASSERT_GE(now.size(), end.size());
            EXPECT_TRUE(std::equal(end.begin(), end.end(), now.end() - long(end.size())));
            if (command.args[0] == "write") {
                EXPECT_EQ(ReadId3v2Fields(path, false).title, "New");
            }
            if (command.args[0] != "remove") { // the junk stays
                EXPECT_NE(std::search(now.begin(), now.end(), junk.begin(), junk.end()), now.end());
            }
        }
    }
}

TEST_F(CliOps, AReadOnlyFileStaysReadOnlyAfterAWrite) {
    const std::string a = file("a.mp3");
    WriteFileBytes(a, Mp3(TitleTag("Old")));
    ASSERT_EQ(::chmod(a.c_str(), 0444), 0);
    // The new text is far longer than the old title, so the tag has to take in 3000 more
    // characters.
    ProcessResult r = run({"write", "--list", "v2", "--album", std::string(3000, 'x'), a});
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    // The mask drops the file type from st_mode and leaves the permission bits, which must be
    // exactly those set before.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    // The album comes second, behind the title frame that was already in the tag.
    EXPECT_EQ(MutagenFrames(a)[1], "TALB=" + std::string(3000, 'x'));
}

} // namespace
} // namespace tavrin
