// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis agrees with python3-mutagen on files made by lame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mpeg/mpeg_audio_info.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Encodes one sine wave with lame under eight settings and compares what CMpegAudioInfo reads from
// each MP3 with what mutagen reports. The fixture writes the raw samples into a directory named
// after the process id; the test then encodes them, runs a small Python script through run() and
// parses the line it prints. Both tools are external programs, so setup skips the test when either
// is missing.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    // fread may return short counts, so exactly n bytes are appended; a count of 0 means end of
    // output or a read error.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

std::string python() {
    const char* p = std::getenv("TAVRIN_PYTHON");
    return p ? p : "/usr/bin/python3";
}

bool haveTools() {
    return std::system("command -v lame >/dev/null 2>&1") == 0 &&
           std::system((python() + " -c 'import mutagen' >/dev/null 2>&1").c_str()) == 0;
}

class MpegInterop : public ::testing::Test {
  protected:
    void SetUp() override {
        // The skip leaves SetUp before dir_ is set, and TearDown relies on that.
        if (!haveTools())
            GTEST_SKIP() << "lame or python3-mutagen not installed";
        dir_ = fs::temp_directory_path() / ("tavrin_interop_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // 7 seconds of a 440 Hz sine, 16-bit stereo, 44100 Hz.
        raw_ = (dir_ / "sine.raw").string();
        std::ofstream out(raw_, std::ios::binary);
        // 44100 * 7 gives 308,700 sample pairs of four bytes each, 1,234,800 bytes in all; left
        // and right carry the same value.
        for (int i = 0; i < 44100 * 7; ++i) {
            auto s = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
            out.write(reinterpret_cast<const char*>(&s), 2);
            out.write(reinterpret_cast<const char*>(&s), 2);
        }
    }
    void TearDown() override {
        // TearDown also runs after a skip, when dir_ is still empty and there is nothing to
        // remove.
        if (!dir_.empty())
            fs::remove_all(dir_);
    }
    fs::path dir_;
    std::string raw_;
};

TEST_F(MpegInterop, AgreesWithMutagenOnLameFiles) {
    struct Case {
        const char* name;
        const char* options;
    };
    const Case cases[] = {
        {"cbr128", "-b 128"},
        {"cbr_mono", "-b 64 -m m"},
        {"vbr", "-V 4"},
        {"abr", "--abr 96"},
        {"mpeg2", "--resample 22.05 -b 64"},
        {"mpeg2_vbr", "--resample 22.05 -V 5"},
        {"mpeg25", "--resample 11.025 -b 32 -m m"},
        {"mpeg1_32k_js", "--resample 32 -b 96 -m j"},
    };
    // The script prints six values in the order the extraction below reads them. ABR counts as VBR
    // because both are compared with the single flag xingFound().
    const char* script = R"(
import sys, mutagen.mp3 as m
i = m.MP3(sys.argv[1]).info
vbr = 1 if i.bitrate_mode in (m.BitrateMode.VBR, m.BitrateMode.ABR) else 0
print(i.sample_rate, i.mode, i.version, i.layer, vbr, i.length)
)";
    std::string scriptPath = (dir_ / "probe.py").string();
    std::ofstream(scriptPath) << script;
    // Indexed by the mode number mutagen prints, so the order is fixed.
    const char* modes[] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string mp3 = (dir_ / (std::string(c.name) + ".mp3")).string();
        std::string cmd = std::string("lame --quiet -r -s 44.1 --bitwidth 16 ") + c.options + " '" +
                          raw_ + "' '" + mp3 + "' 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::istringstream probe(run(python() + " '" + scriptPath + "' '" + mp3 + "'"));
        int rate = 0, mode = -1, layer = 0, vbr = -1;
        double version = 0, length = 0;
        probe >> rate >> mode >> version >> layer >> vbr >> length;
        // If Python prints nothing, rate stays 0 and the test stops here, before mode, still -1,
        // could index modes.
        ASSERT_GT(rate, 0) << "mutagen gave no answer";

        CMpegAudioInfo info;
        info.Analyze(mp3);
        ASSERT_GE(info.headerPosition(), 0);
        MpegTexts f = info.FormatTexts();
        EXPECT_EQ(info.SampleRate(), rate);
        EXPECT_EQ(f.mode, modes[mode]);
        EXPECT_DOUBLE_EQ(info.VersionNumber(), version);
        EXPECT_EQ(info.LayerNumber(), layer);
        EXPECT_EQ(info.xingFound(), vbr == 1) << f.bitrate;
        EXPECT_NEAR(double(info.LengthSeconds()), length, 1.0);
    }
}

} // namespace
} // namespace tavrin
