// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli replaygain on real encoded audio: sines of known level give known gains and
// peaks; the values land in upper-case TXXX frames of the tag's own version while every other
// frame and the audio keep their bytes (read back with mutagen); a second run writes nothing;
// undo gives the old bytes back; --dry-run prints the four SET lines and changes nothing;
// the values agree with ffmpeg's ebur128 filter and with loudgain; remove --what replaygain
// takes them out again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/mp3_fixture.h"
#include "support/mutagen.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;
namespace fs = std::filesystem;

bool Have(const std::string& program) {
    return RunProcess({"sh", "-c", "command -v " + program}).exitStatus == 0;
}

// An MP3 file encoded by lame from what ffmpeg makes of `source` (a lavfi source), with
// `lameArgs` (CBR 320 by default).
void Encode(const std::string& source, const std::string& mp3,
            std::vector<std::string> lameArgs = {"-b", "320", "--cbr"}) {
    const std::string wav = mp3 + ".wav";
    ProcessResult r = RunProcess(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-c:a", "pcm_s16le", wav});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    std::vector<std::string> argv{"lame", "--quiet"};
    argv.insert(argv.end(), lameArgs.begin(), lameArgs.end());
    argv.push_back(wav);
    argv.push_back(mp3);
    r = RunProcess(argv);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    fs::remove(wav);
}

// A stereo 1 kHz sine whose peak is `dbfs` below full scale, 48 kHz, `seconds` long.
std::string Sine(double dbfs, int rate = 48000, int seconds = 20, int frequency = 1000) {
    const std::string a = std::to_string(std::pow(10.0, dbfs / 20.0));
    const std::string wave = a + "*sin(2*PI*" + std::to_string(frequency) + "*t)";
    return "aevalsrc=" + wave + "|" + wave + ":s=" + std::to_string(rate) +
           ":d=" + std::to_string(seconds);
}

// What mutagen sees of a file: the tag's version byte, every frame (its key and its
// rendered form, ReplayGain TXXX frames apart) and a hash of the bytes after the tag.
const char* const kDescribe = R"(
import sys, hashlib
from mutagen.id3 import ID3
path = sys.argv[1]
tag = ID3(path)
data = open(path, 'rb').read()
print('version', data[3])
for f in tag.getall('TXXX'):
    if f.desc.upper().startswith('REPLAYGAIN_'):
        print('RG', f.desc, '|'.join(f.text))
for key in sorted(tag.keys()):
    f = tag[key]
    if f.FrameID == 'TXXX' and f.desc.upper().startswith('REPLAYGAIN_'):
        continue
    print('FRAME', key, hashlib.sha256(f._writeData()).hexdigest())
print('AUDIO', hashlib.sha256(data[tag.size:]).hexdigest())
)";

// The tag of the fixtures: Cyrillic title and artist, a picture, a TXXX "MOOD", ID3v2.3;
// `extra` (Python code over `tag`) adds frames.
void TagFile(const std::string& path, const std::string& title, const std::string& extra = "") {
    const std::string script = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, APIC, TXXX, RVA2
path, title = sys.argv[1], sys.argv[2]
tag = ID3()
tag.add(TIT2(encoding=1, text=title))
tag.add(TPE1(encoding=1, text='Исполнитель'))
tag.add(APIC(encoding=0, mime='image/png', type=3, desc='', data=b'\x89PNG\r\n\x1a\n' + bytes(range(256))))
tag.add(TXXX(encoding=0, desc='MOOD', text='calm'))
)" + extra + R"(
tag.save(path, v2_version=3)
)";
    ProcessResult r = RunPython(script, {path, title});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
}

std::string Describe(const std::string& path) {
    ProcessResult r = RunPython(kDescribe, {path});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
}

// The lines of `description` that start with `prefix`.
std::vector<std::string> LinesOf(const std::string& description, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : OutputLines(description))
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// The ReplayGain values mutagen reads: description -> text.
std::map<std::string, std::string> ValuesOf(const std::string& description) {
    std::map<std::string, std::string> values;
    for (const std::string& line : LinesOf(description, "RG ")) {
        std::istringstream in(line.substr(3));
        std::string key, value;
        in >> key;
        std::getline(in >> std::ws, value);
        values[key] = value;
    }
    return values;
}

double Number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

std::string Sha256(const std::string& path) {
    ProcessResult r = RunProcess({"sha256sum", path});
    return r.out.substr(0, 64);
}

class CliReplayGain : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Have("ffmpeg") || !Have("lame") || !MutagenAvailable())
            GTEST_SKIP() << "needs ffmpeg, lame and python3-mutagen";
        settings = dir.file("setup.ini");
        WriteFileText(settings, "[Preferences]\n");
        music = fs::canonical(dir.mkdir("music")).string();
        state = dir.mkdir("state");
    }
    ProcessResult run(std::vector<std::string> args) {
        std::vector<std::string> argv{TavrinCliPath(), "--settings", settings};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.env = {"XDG_STATE_HOME=" + state};
        return RunProcess(argv, options);
    }
    // The two sines of the album, tagged; `extra` goes into the first one's tag.
    void MakeAlbum(const std::string& extra = "") {
        loud = music + "/01 loud.mp3";
        quiet = music + "/02 quiet.mp3";
        Encode(Sine(-23), loud);
        Encode(Sine(-33), quiet);
        TagFile(loud, "Громко", extra);
        TagFile(quiet, "Тихо");
    }

    TempDir dir;
    std::string settings, music, state, loud, quiet;
};

TEST_F(CliReplayGain, SinesGetTheirGainsAndNothingElseChanges) {
    // The loud file holds a value of another letter case already: it is replaced.
    MakeAlbum("tag.add(TXXX(encoding=0, desc='replaygain_track_gain', text='-1.00 dB'))");
    const std::string loudBefore = Describe(loud), quietBefore = Describe(quiet);

    ProcessResult r = run({"replaygain", music});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "OK\t" + loud + "\nOK\t" + quiet + "\n");

    struct Expected {
        const std::string* path;
        const std::string* before;
        double gain, peak;
    };
    for (const Expected& e : {Expected{&loud, &loudBefore, 5.00, 0.0708},
                              Expected{&quiet, &quietBefore, 14.99, 0.0224}}) {
        SCOPED_TRACE(*e.path);
        const std::string after = Describe(*e.path);
        const std::map<std::string, std::string> v = ValuesOf(after);
        // Exactly the four values, descriptions in upper case, texts as players read them.
        ASSERT_EQ(v.size(), 4u) << after;
        EXPECT_NEAR(Number(v.at("REPLAYGAIN_TRACK_GAIN")), e.gain, 0.05);
        EXPECT_NEAR(Number(v.at("REPLAYGAIN_TRACK_PEAK")), e.peak, 0.002);
        EXPECT_NEAR(Number(v.at("REPLAYGAIN_ALBUM_GAIN")), 7.59, 0.05);
        EXPECT_NEAR(Number(v.at("REPLAYGAIN_ALBUM_PEAK")), 0.0708, 0.002);
        EXPECT_EQ(v.at("REPLAYGAIN_TRACK_GAIN").substr(0, 1), "+");
        EXPECT_EQ(v.at("REPLAYGAIN_TRACK_GAIN").size(), e.gain < 10 ? 8u : 9u); // "+5.00 dB"
        EXPECT_EQ(v.at("REPLAYGAIN_TRACK_PEAK").size(), 8u);                    // "0.070812"
        EXPECT_EQ(LinesOf(after, "version"), std::vector<std::string>{"version 3"});
        // Every other frame and the audio as they were.
        EXPECT_EQ(LinesOf(after, "FRAME"), LinesOf(*e.before, "FRAME"));
        EXPECT_EQ(LinesOf(after, "AUDIO"), LinesOf(*e.before, "AUDIO"));
    }

    // The list shows the values.
    r = run({"export", "--list", "v2", "--columns", "FileName,Track Gain,Album Gain", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("\"02 quiet.mp3\"\t\"+14.9"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"+7.59 dB\""), std::string::npos) << r.out;

    // A second run finds the values there: nothing is written.
    struct stat before {};
    ASSERT_EQ(::stat(loud.c_str(), &before), 0);
    const std::string sha = Sha256(loud);
    r = run({"replaygain", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "OK: ReplayGain values unchanged\t" + loud +
                         "\nOK: ReplayGain values unchanged\t" + quiet + "\n");
    struct stat after {};
    ASSERT_EQ(::stat(loud.c_str(), &after), 0);
    EXPECT_EQ(Sha256(loud), sha);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(CliReplayGain, UndoRestoresTheFilesAndDryRunChangesNothing) {
    MakeAlbum();
    const std::string loudSha = Sha256(loud), quietSha = Sha256(quiet);

    ProcessResult r = run({"replaygain", "--dry-run", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(Sha256(loud), loudSha);
    const std::vector<std::string> lines = OutputLines(r.out);
    ASSERT_EQ(lines.size(), 8u) << r.out;
    const char* keys[] = {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                          "REPLAYGAIN_ALBUM_PEAK"};
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& path = i < 4 ? loud : quiet;
        EXPECT_EQ(lines[i].rfind("SET\t" + path + "\tID3v2 TXXX \"" + keys[i % 4] + "\"\t\t", 0),
                  0u)
            << lines[i];
    }
    EXPECT_NE(r.out.find("\t\t+7.59 dB\n"), std::string::npos) << r.out;

    r = run({"replaygain", "--album-by", "none", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ValuesOf(Describe(loud)).size(), 2u); // the track values alone
    r = run({"undo"});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(Sha256(loud), loudSha);
    EXPECT_EQ(Sha256(quiet), quietSha);
}

// --album-by album: the files of one Album Artist and Album form an album whatever their
// folder; a file without an Album gets the track values alone.
TEST_F(CliReplayGain, AlbumsByTheirTags) {
    loud = music + "/a/loud.mp3";
    quiet = music + "/b/quiet.mp3";
    const std::string other = music + "/b/other.mp3", lone = music + "/b/lone.mp3";
    fs::create_directories(music + "/a");
    fs::create_directories(music + "/b");
    Encode(Sine(-23, 48000, 8), loud);
    Encode(Sine(-33, 48000, 8), quiet);
    Encode(Sine(-13, 48000, 8), other);
    Encode(Sine(-13, 48000, 8), lone);
    const std::string album = "\nfrom mutagen.id3 import TALB, TPE2\ntag.add(TPE2(encoding=0, "
                              "text='Band'))\ntag.add(TALB(encoding=0, text='";
    TagFile(loud, "1", album + "One'))");
    TagFile(quiet, "2", album + "One'))");
    TagFile(other, "3", album + "Two'))");
    TagFile(lone, "4");
    ProcessResult r = run({"replaygain", "--album-by", "album", "--recurse", music});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const auto l = ValuesOf(Describe(loud)), q = ValuesOf(Describe(quiet)),
               o = ValuesOf(Describe(other)), n = ValuesOf(Describe(lone));
    EXPECT_NEAR(Number(l.at("REPLAYGAIN_ALBUM_GAIN")), 7.59, 0.05);
    EXPECT_EQ(l.at("REPLAYGAIN_ALBUM_GAIN"), q.at("REPLAYGAIN_ALBUM_GAIN"));
    EXPECT_EQ(o.at("REPLAYGAIN_ALBUM_GAIN"), o.at("REPLAYGAIN_TRACK_GAIN")); // an album of one
    EXPECT_EQ(o.at("REPLAYGAIN_ALBUM_PEAK"), o.at("REPLAYGAIN_TRACK_PEAK"));
    EXPECT_EQ(n.size(), 2u) << Describe(lone);
    EXPECT_EQ(n.count("REPLAYGAIN_ALBUM_GAIN"), 0u);

    // A bad choice is a usage error; nothing is measured or written.
    r = run({"replaygain", "--album-by", "disc", music});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("--album-by must be folder, album or none"), std::string::npos) << r.err;
}

TEST_F(CliReplayGain, RemoveTakesTheValuesOutAgain) {
    MakeAlbum("tag.add(RVA2(desc='track', channel=1, gain=-2.5, peak=0.5))");
    const std::string before = Describe(loud);
    ProcessResult r = run({"export", "--list", "v2", "--columns", "Track Gain", loud});
    EXPECT_NE(r.out.find("-2.50 dB (RVA2)"), std::string::npos) << r.out;
    ASSERT_EQ(run({"replaygain", music}).exitStatus, 0);
    r = run(
        {"export", "--list", "v2", "--filter", "has:replaygain", "--columns", "FileName", music});
    EXPECT_EQ(OutputLines(r.out).size(), 3u) << r.out;

    r = run({"remove", "--what", "replaygain", "--dry-run", loud});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("ID3v2 TXXX \"REPLAYGAIN_ALBUM_PEAK\"\t0.0708"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("ID3v2 RVA2 track\t-2.50 dB\t"), std::string::npos) << r.out;
    r = run({"remove", "--what", "replaygain", music});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string after = Describe(loud);
    EXPECT_TRUE(ValuesOf(after).empty()) << after;
    // The RVA2 frame is gone too; the other frames and the audio stay.
    std::vector<std::string> frames = LinesOf(before, "FRAME");
    std::erase_if(frames, [](const std::string& l) { return l.rfind("FRAME RVA2", 0) == 0; });
    EXPECT_EQ(LinesOf(after, "FRAME"), frames);
    EXPECT_EQ(LinesOf(after, "AUDIO"), LinesOf(before, "AUDIO"));
    // What the encoder put in the LAME header stays, and is shown as that.
    r = run({"export", "--list", "v2", "--columns", "Track Gain", loud});
    EXPECT_NE(r.out.find(" dB (LAME)"), std::string::npos) << r.out;
}

TEST_F(CliReplayGain, AFileThatCannotBeDecodedIsLeftWithTheReason) {
    MakeAlbum();
    // Bytes that only look like an MP3 by their name are refused by the load's check; a file
    // whose stream is cut to its tag has nothing to measure.
    const std::string cut = music + "/03 cut.mp3";
    {
        Bytes bytes = ReadFileBytes(quiet);
        bytes.resize(1000);
        WriteFileBytes(cut, bytes);
    }
    const std::string sha = Sha256(cut);
    ProcessResult r = run({"replaygain", music});
    EXPECT_EQ(r.exitStatus, 1) << r.out;
    EXPECT_NE(r.out.find("OK\t" + loud), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ERROR: "), std::string::npos) << r.out;
    EXPECT_EQ(Sha256(cut), sha);
}

// Agreement with two independent measures on a dozen mixed files: tones, noise and music-like
// mixes at several rates, mono and stereo, CBR and VBR.
TEST_F(CliReplayGain, AgreesWithFfmpegAndLoudgain) {
    const bool loudgain = Have("loudgain");
    struct Case {
        std::string source;
        std::vector<std::string> lame;
    };
    const std::vector<std::string> cbr{"-b", "192", "--cbr"}, vbr{"-V", "2"};
    const std::vector<Case> cases = {
        {Sine(-12, 44100, 6, 440), cbr},
        {Sine(-20, 48000, 6, 100), vbr},
        {Sine(-6, 32000, 6, 3000), cbr},
        {Sine(-30, 22050, 6, 1000), vbr},
        {"anoisesrc=d=6:c=pink:r=44100:a=0.3", cbr},
        {"anoisesrc=d=6:c=white:r=48000:a=0.05", vbr},
        {"anoisesrc=d=6:c=brown:r=44100:a=0.5,pan=stereo|c0=c0|c1=c0", cbr},
        {"sine=f=220:r=44100:d=6,volume=0.5", vbr}, // mono
        {"sine=f=5000:r=48000:d=6", {"-b", "128", "-m", "m"}},
        {"aevalsrc=0.3*sin(2*PI*330*t)*sin(2*PI*0.5*t)|0.2*sin(2*PI*550*t):s=44100:d=6", vbr},
        {"aevalsrc=0.5*sin(2*PI*60*t)+0.1*sin(2*PI*8000*t):s=48000:d=6", cbr},
        {"anoisesrc=d=6:c=pink:r=32000:a=0.8", vbr},
    };
    std::vector<std::string> paths;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path = music + "/mix" + std::to_string(10 + i) + ".mp3";
        Encode(cases[i].source, path, cases[i].lame);
        paths.push_back(path);
    }
    ProcessResult r = run({"replaygain", "--album-by", "none", "--dry-run", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    std::map<std::string, double> ours; // path -> loudness
    for (const std::string& line : OutputLines(r.out)) {
        std::vector<std::string> cells;
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, '\t');)
            cells.push_back(cell);
        if (cells.size() == 5 && cells[2] == "ID3v2 TXXX \"REPLAYGAIN_TRACK_GAIN\"")
            ours[cells[1]] = -18.0 - Number(cells[4]);
    }
    ASSERT_EQ(ours.size(), paths.size()) << r.out;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ProcessResult f = RunProcess({"ffmpeg", "-nostats", "-hide_banner", "-i", path, "-af",
                                      "ebur128", "-f", "null", "-"});
        const size_t summary = f.err.find("Integrated loudness:");
        ASSERT_NE(summary, std::string::npos) << f.err;
        const size_t i = f.err.find("I:", summary);
        ASSERT_NE(i, std::string::npos);
        EXPECT_NEAR(ours[path], Number(f.err.substr(i + 2)), 0.15);
        if (!loudgain)
            continue;
        ProcessResult g = RunProcess({"loudgain", "-q", "-O", path});
        ASSERT_EQ(g.exitStatus, 0) << g.err;
        // Tab-separated: File, Loudness, Range, True_Peak, ...
        const std::vector<std::string> rows = OutputLines(g.out);
        ASSERT_GE(rows.size(), 2u) << g.out;
        std::vector<std::string> cells;
        std::istringstream in(rows[1]);
        for (std::string cell; std::getline(in, cell, '\t');)
            cells.push_back(cell);
        ASSERT_GE(cells.size(), 2u) << g.out;
        EXPECT_NEAR(ours[path], Number(cells[1]), 0.05) << g.out;
    }
}

// Remove All Non-ID3 Tags names mp3gain's undo data when the APEv2 tag it drops holds it; an
// APEv2 tag without it is dropped without a word.
TEST(CliRemoveNonId3, NamesMp3GainsUndoDataItDrops) {
    TempDir dir;
    const std::string settings = dir.file("setup.ini");
    WriteFileText(settings, "[Preferences]\n");
    const std::string music = fs::canonical(dir.mkdir("music")).string();
    const std::string undo = music + "/undo.mp3", plain = music + "/plain.mp3";
    Mp3Builder()
        .frames(FrameSpec{}, 4)
        .raw(ApeTag({{"MP3GAIN_UNDO", "+004,+004,N"}, {"REPLAYGAIN_TRACK_GAIN", "-3.00 dB"}}, true))
        .writeTo(undo);
    Mp3Builder().frames(FrameSpec{}, 4).raw(ApeTag({{"Artist", "A"}}, true)).writeTo(plain);
    auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> argv{TavrinCliPath(), "--settings", settings};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.env = {"XDG_STATE_HOME=" + dir.mkdir("state")};
        return RunProcess(argv, options);
    };
    ProcessResult r = run({"export", "--columns", "FileName,Track Gain", music});
    EXPECT_NE(r.out.find("\"undo.mp3\"\t\"-3.00 dB (APEv2)\""), std::string::npos) << r.out;
    r = run({"remove", "--what", "non-id3", "--dry-run", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("NOTE\t" + undo + "\tthe APEv2 tag held mp3gain's undo data"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("NOTE\t" + plain), std::string::npos) << r.out;
    r = run({"remove", "--what", "non-id3", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("OK: the APEv2 tag held mp3gain's undo data (MP3GAIN_UNDO)\t" + undo),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("OK\t" + plain), std::string::npos) << r.out;
}

} // namespace
} // namespace tavrin
