// SPDX-License-Identifier: GPL-3.0-or-later
// FLAC, Ogg Vorbis, Opus, M4A, WAV and AIFF files beside MP3 files, end to end: a tone encoded by
// the Debian encoders and tagged by mutagen shows every mapped field, the picture, the lyrics, the
// length and the sample rate mutagen reads; the ID3v1.1 list keeps the MP3 files; a name that
// lies and a cut file get a clear Status; every write to them is refused and keeps every byte;
// --mp3-only lists the MP3 files alone.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "support/audio_fixture.h"

namespace tavrin::test {
namespace {

struct FormatCase {
    const char* file;
    AudioFormat format;
    const char* tagInfo;
    const char* codec;
    bool vorbisOrMp4; // holds Disc, Composer, BPM and Publisher too
};

const FormatCase kFormats[] = {
    {"a.flac", AudioFormat::flac, "Vorbis Comment", "FLAC", true},
    {"b.ogg", AudioFormat::oggVorbis, "Vorbis Comment", "Vorbis", true},
    {"c.opus", AudioFormat::opus, "Vorbis Comment", "Opus", true},
    {"d.m4a", AudioFormat::m4a, "MP4 Tag", "AAC LC", true},
    {"e.wav", AudioFormat::wav, "ID3v2.4 Tag (RIFF)", "PCM 16-bit", false},
    {"f.aiff", AudioFormat::aiff, "ID3v2.4 Tag (AIFF)", "PCM 16-bit", false},
};

// The rows of an export: column name -> text, by file name.
using Rows = std::map<std::string, std::map<std::string, std::string>>;

Rows ParseExport(const std::string& text) {
    auto cells = [](const std::string& line) {
        std::vector<std::string> out;
        size_t pos = 0;
        for (;;) {
            const size_t tab = line.find('\t', pos);
            std::string cell = line.substr(pos, tab == std::string::npos ? tab : tab - pos);
            if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
                cell = cell.substr(1, cell.size() - 2);
            out.push_back(cell);
            if (tab == std::string::npos)
                return out;
            pos = tab + 1;
        }
    };
    Rows rows;
    std::vector<std::string> header;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        const std::string line = text.substr(pos, end == std::string::npos ? end : end - pos);
        pos = end == std::string::npos ? text.size() : end + 2;
        std::vector<std::string> c = cells(line);
        if (header.empty()) {
            header = c;
            continue;
        }
        auto& row = rows[c.at(0)];
        for (size_t i = 0; i < header.size() && i < c.size(); ++i)
            row[header[i]] = c[i];
    }
    return rows;
}

std::string Seconds(double length) {
    char buf[16];
    const long long s = static_cast<long long>(std::floor(length));
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", s / 60, s % 60);
    return buf;
}

class CliFormatsRead : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        std::string missing;
        if (!AudioToolsAvailable(&missing))
            GTEST_SKIP() << "needs " << missing;
    }
    std::string make(const std::string& name, AudioFormat format, bool tagged = true) {
        const std::string path = file(name);
        EncodeTone(path, format);
        if (tagged)
            TagWithMutagen(path, format);
        return path;
    }
    Rows exportList(const std::string& list, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"export", "--list", list, "--columns", "all"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(music);
        const ProcessResult r = run(args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return ParseExport(r.out);
    }
};

TEST_F(CliFormatsRead, TheSecondListShowsEveryMappedFieldAndTheStreamAsMutagenReadsIt) {
    for (const FormatCase& c : kFormats)
        make(c.file, c.format);
    put("g.mp3", Id3v1Spec{.title = "Mp3"});
    const Rows rows = exportList("v2");
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(rows.count(c.file), 1u);
        const auto& row = rows.at(c.file);
        const MutagenStream stream = ReadStreamWithMutagen(file(c.file));
        const std::map<std::string, std::string> expected = {
            {"Title", "Tone Title"},
            {"Artist", "Ann Bob"}, // two values, joined as an ID3v2 frame's values show
            {"Album", "Album X"},
            {"Year", "2021"},
            {"Comment", "A comment"},
            {"Track", "3/12"},
            {"Genre", "Jazz"},
            {"Album Artist", "Various"},
            {"TagInfo", c.tagInfo},
            {"MPEGVersion", c.codec},
            {"Lyrics", "Yes"},
            {"Picture", "Yes (2\u00d73)"},
            {"Status", ""},
            {"Mode", "Stereo"},
            {"Length", Seconds(stream.length)},
            {"Frequency", std::to_string(stream.sampleRate) + " Hz"},
            {"Disc", c.vorbisOrMp4 ? "1/2" : ""},
            {"Composer", c.vorbisOrMp4 ? "Cee" : ""},
            {"BPM", c.vorbisOrMp4 ? "120" : ""},
            {"Publisher", c.vorbisOrMp4 ? "Label Co" : ""},
            // Only MPEG has these.
            {"HeaderPosition", ""},
            {"Frames", ""},
            {"CRC", ""},
            {"Copyright", ""},
            {"Original", ""},
            {"Emphasis", ""},
        };
        for (const auto& [column, text] : expected)
            EXPECT_EQ(row.at(column), text) << column;
        EXPECT_NE(row.at("Bitrate"), "0 kbps");
        EXPECT_EQ(row.at("FileSize").empty(), false);
    }
    EXPECT_EQ(rows.at("g.mp3").at("TagInfo"), "No ID3v2.x Tag");

    // export --json: the same files with their raw numbers, as mutagen reads the streams.
    const ProcessResult json = run(
        {"export", "--json", "--columns", "FileName,Title,Length,Frequency,Bitrate,Frames", music});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    std::string expected;
    for (const FormatCase& c : kFormats) {
        const MutagenStream stream = ReadStreamWithMutagen(file(c.file));
        expected += std::string(c.file) + " Tone Title " + std::to_string(stream.sampleRate) +
                    " True None\n";
    }
    ProcessOptions options;
    options.input = json.out;
    const ProcessResult py =
        RunProcess({"/usr/bin/python3", "-c",
                    "import json,sys,subprocess\n"
                    "for x in json.load(sys.stdin):\n"
                    "    if x['file_name'].endswith('.mp3'): continue\n"
                    "    print(x['file_name'], x['title'], x['sample_rate_hz'],\n"
                    "          x['length_ms'] > 3000 and x['bitrate_kbps'] > 0, x['frames'])\n"},
                   options);
    ASSERT_EQ(py.exitStatus, 0) << py.err << json.out;
    std::vector<std::string> got = OutputLines(py.out), want = OutputLines(expected);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << json.out;
    EXPECT_EQ(rows.at("g.mp3").at("MPEGVersion"), "MPEG 1.0 Layer 3");

    // format: picks the files by the kind their content shows.
    ProcessResult opus = run({"export", "--columns", "FileName", "--filter", "format:opus", music});
    EXPECT_EQ(opus.out, "\"FileName\"\r\n\"c.opus\"\r\n") << opus.err;
    ProcessResult mp3 = run({"export", "--columns", "FileName", "--filter", "format:mp3", music});
    EXPECT_EQ(mp3.out, "\"FileName\"\r\n\"g.mp3\"\r\n") << mp3.err;

    // The ID3v1.1 list: the MP3 file alone.
    const Rows v1 = exportList("v1");
    ASSERT_EQ(v1.size(), 1u);
    EXPECT_EQ(v1.begin()->first, "g.mp3");

    // --mp3-only, and the setting, bring back the MP3-only load.
    EXPECT_EQ(exportList("v2", {"--mp3-only"}).size(), 1u);
    WriteFileText(settings, "[Preferences]\nbMp3Only=1\n");
    EXPECT_EQ(exportList("v2").size(), 1u);
}

TEST_F(CliFormatsRead, ANameThatLiesAndACutFileAreListedWithTheirReason) {
    make("opus.ogg", AudioFormat::opus);            // Opus in .ogg: read as Opus
    make("ogg-named.opus", AudioFormat::oggVorbis); // Vorbis under .opus: refused
    const std::string mp3 = put("mp3.m4a", Id3v1Spec{.title = "x"});
    const std::string flac = make("flac.mp3", AudioFormat::flac);
    struct Cut {
        const char* name;
        AudioFormat format;
        long long keep; // bytes kept; negative: all but that many
    };
    const Cut cuts[] = {
        {"cut.flac", AudioFormat::flac, 100},   {"cut.ogg", AudioFormat::oggVorbis, 5000},
        {"cut.opus", AudioFormat::opus, 20000}, {"cut.m4a", AudioFormat::m4a, 3000},
        {"cut.wav", AudioFormat::wav, -1000},   {"cut.aiff", AudioFormat::aiff, -1000},
    };
    for (const Cut& c : cuts) {
        const std::string path = make(c.name, c.format);
        Bytes bytes = ReadFileBytes(path);
        bytes.resize(size_t(c.keep >= 0 ? c.keep : static_cast<long long>(bytes.size()) + c.keep));
        WriteFileBytes(path, bytes);
    }
    const Rows rows = exportList("v2");
    EXPECT_EQ(rows.at("opus.ogg").at("MPEGVersion"), "Opus");
    EXPECT_EQ(rows.at("opus.ogg").at("Status"), "");
    EXPECT_EQ(rows.at("ogg-named.opus").at("Status"),
              "ERROR: The name says Opus but the file holds Ogg Vorbis; it is not read");
    EXPECT_EQ(rows.at("mp3.m4a").at("Status"),
              "ERROR: The name says MP4 but the file holds MP3; it is not read");
    EXPECT_EQ(rows.at("flac.mp3").at("Status").rfind("ERROR: Not an MP3 file", 0), 0u);
    const std::map<std::string, std::string> cutStatus = {
        {"cut.flac", "ERROR: FLAC file that cannot be read: its metadata blocks are damaged or "
                     "cut short"},
        {"cut.ogg", "ERROR: Ogg Vorbis file that cannot be read: no last page with the stream's "
                    "length"},
        {"cut.opus", "ERROR: Opus file that cannot be read: its last page is cut short"},
        {"cut.m4a", "ERROR: MP4 file that cannot be read: no complete moov box"},
        {"cut.wav", "ERROR: WAV file that cannot be read: a chunk runs past the end of the file "
                    "(cut short?)"},
        {"cut.aiff", "ERROR: AIFF file that cannot be read: a chunk runs past the end of the "
                     "file (cut short?)"},
    };
    for (const auto& [name, status] : cutStatus) {
        SCOPED_TRACE(name);
        EXPECT_EQ(rows.at(name).at("Status"), status);
        // Nothing of the stream is made up for a file that could not be read.
        EXPECT_EQ(rows.at(name).at("Length"), "");
        EXPECT_EQ(rows.at(name).at("MPEGVersion"), "");
    }
}

TEST_F(CliFormatsRead, EveryWriteToTheOtherFormatsIsRefusedAndKeepsEveryByte) {
    std::map<std::string, Bytes> before;
    for (const FormatCase& c : kFormats)
        before[make(c.file, c.format)] = {};
    for (auto& [path, bytes] : before)
        bytes = ReadFileBytes(path);
    const std::string mp3 = put("g.mp3", Id3v1Spec{.title = "Mp3"});
    const ProcessResult r = run({"write", "--list", "v2", "--album", "X", music});
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    const std::map<std::string, std::string> names = {
        {"a.flac", "FLAC"}, {"b.ogg", "Ogg Vorbis"}, {"c.opus", "Opus"},
        {"d.m4a", "MP4"},   {"e.wav", "WAV"},        {"f.aiff", "AIFF"},
    };
    for (const auto& [name, format] : names)
        EXPECT_NE(
            r.out.find("ERROR: Tags of " + format + " files are not written yet\t" + file(name)),
            std::string::npos)
            << name << "\n"
            << r.out;
    for (const auto& [path, bytes] : before)
        EXPECT_EQ(ReadFileBytes(path), bytes) << path;
    // The MP3 file beside them is written.
    EXPECT_EQ(exportList("v2").at("g.mp3").at("Album"), "X");
}

} // namespace
} // namespace tavrin::test
