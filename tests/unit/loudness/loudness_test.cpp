// SPDX-License-Identifier: GPL-3.0-or-later
// Measuring files: a tone of known level, the true peak at least the sample peak, an album
// over its tracks, files that cannot be measured (not MPEG audio, missing, silent) named with
// the reason, and a stop that ends the files not finished.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "loudness/loudness.h"
#include "support/mp3_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

bool Have(const std::string& program) {
    return RunProcess({"sh", "-c", "command -v " + program}).exitStatus == 0;
}

// A lame CBR 320 file of a stereo tone whose peak is `dbfs` below full scale.
std::string Tone(TempDir& dir, const std::string& name, double dbfs, int seconds,
                 int frequency = 1000) {
    const std::string wav = dir.file(name + ".wav"), mp3 = dir.file(name + ".mp3");
    const std::string a = std::to_string(std::pow(10.0, dbfs / 20.0));
    const std::string wave = a + "*sin(2*PI*" + std::to_string(frequency) + "*t)";
    ProcessResult r =
        RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "aevalsrc=" + wave + "|" + wave + ":s=48000:d=" + std::to_string(seconds),
                    "-c:a", "pcm_s16le", wav});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    r = RunProcess({"lame", "--quiet", "-b", "320", "--cbr", wav, mp3});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return mp3;
}

class Loudness : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Have("ffmpeg") || !Have("lame"))
            GTEST_SKIP() << "needs ffmpeg and lame";
    }
    TempDir dir;
};

TEST_F(Loudness, TonesTheirAlbumAndTheTruePeak) {
    const std::string loud = Tone(dir, "loud", -23, 10), quiet = Tone(dir, "quiet", -33, 10);
    const std::vector<TrackLoudness> r = MeasureFiles({loud, quiet}, {});
    ASSERT_TRUE(r[0].measured) << r[0].error;
    ASSERT_TRUE(r[1].measured) << r[1].error;
    EXPECT_NEAR(r[0].gain(), 5.0, 0.05);
    EXPECT_NEAR(r[1].gain(), 15.0, 0.05);
    EXPECT_NEAR(r[0].peak, 0.0708, 0.002);
    const AlbumLoudness album = MeasureAlbum({&r[0], &r[1]});
    ASSERT_TRUE(album.measured);
    EXPECT_NEAR(album.gain(), 7.59, 0.05);
    EXPECT_DOUBLE_EQ(album.peak, r[0].peak);

    // A high tone between the samples: the true peak is above the sample peak.
    const std::string high = Tone(dir, "high", -3, 2, 11025);
    const TrackLoudness sample = MeasureFile(high, {});
    const TrackLoudness truePeak = MeasureFile(high, {.truePeak = true});
    ASSERT_TRUE(sample.measured && truePeak.measured);
    EXPECT_GE(truePeak.peak, sample.peak);
    EXPECT_NEAR(truePeak.loudness, sample.loudness, 1e-9);
}

TEST_F(Loudness, FilesThatCannotBeMeasuredSayWhy) {
    const std::string text = dir.file("text.mp3");
    WriteFileText(text, std::string(5000, 'x'));
    Mp3Builder silent;
    silent.frames(FrameSpec{}, 40); // frames of zeros decode to silence
    silent.writeTo(dir.file("silent.mp3"));
    struct Case {
        std::string path, error;
    };
    for (const Case& c : {Case{text, "no MPEG audio"}, Case{dir.file("missing.mp3"), "cannot open"},
                          Case{dir.file("silent.mp3"), "silent"}}) {
        const TrackLoudness r = MeasureFile(c.path, {});
        EXPECT_FALSE(r.measured) << c.path;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.path << ": " << r.error;
    }
}

TEST_F(Loudness, AStopEndsTheFilesNotFinished) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i)
        paths.push_back(Tone(dir, "t" + std::to_string(i), -20, 30));
    int ticks = 0;
    const std::vector<TrackLoudness> r = MeasureFiles(
        paths, {},
        [&](int) {
            ++ticks;
            return false;
        },
        1);
    EXPECT_GE(ticks, 1);
    EXPECT_FALSE(r.back().measured);
    EXPECT_EQ(r.back().error, "stopped");
}

} // namespace
} // namespace tavrin
