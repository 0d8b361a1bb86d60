// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/mpeg_audio_info.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/file_error.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// A frame header with the given fields; version 1 = MPEG 1, 2 = MPEG 2, 25 = MPEG 2.5.
struct Hdr {
    // The defaults describe an MPEG 1 Layer III stereo frame at 44100 Hz without padding, 144 *
    // 128000 / 44100 = 417 bytes long. Tests that pass 417 to frames() rely on them.
    int version = 1;
    int layer = 3;
    int bitrateIndex = 9; // 128 kbps for MPEG 1 Layer III
    // Index 0 means 44100, 22050 or 11025 Hz, depending on the version.
    int srIndex = 0;
    int padding = 0;
    int mode = 0;
    int emphasis = 0;
    bool crc = false;
    bool copyright = false;
    bool original = false;

    // Packs the fields from the top bit down; the private bit and the mode extension stay zero.
    // The default header gives 0xFFFB9000: sync and version and layer make FFFA, the missing CRC
    // adds 1, and bitrate index 9 gives the 9.
    uint32_t value() const {
        // The eleven sync bits.
        uint32_t v = 0xFFE00000u;
        // The version code 1 is reserved, so it cannot be produced here; 25 ends up as code 0.
        uint32_t vbits = version == 1 ? 3 : version == 2 ? 2 : 0;
        v |= vbits << 19;
        v |= uint32_t(4 - layer) << 17;
        // This bit is inverted in the format: 0 means that a CRC follows the header.
        v |= (crc ? 0u : 1u) << 16;
        v |= uint32_t(bitrateIndex) << 12;
        v |= uint32_t(srIndex) << 10;
        v |= uint32_t(padding) << 9;
        v |= uint32_t(mode) << 6;
        v |= (copyright ? 1u : 0u) << 3;
        v |= (original ? 1u : 0u) << 2;
        v |= uint32_t(emphasis);
        return v;
    }
};

// Writes big-endian, the byte order of MPEG headers and Xing fields, and fills with zeros when the
// string is too short.
void putU32(std::string& s, size_t at, uint32_t v) {
    if (s.size() < at + 4)
        s.resize(at + 4, '\0');
    s[at] = char(v >> 24);
    s[at + 1] = char(v >> 16);
    s[at + 2] = char(v >> 8);
    s[at + 3] = char(v);
}

// Frame length as the standards define it (independent of the code under test).
int standardFrameLength(const Hdr& h, int kbps, int sr) {
    if (h.layer == 1)
        return (12 * kbps * 1000 / sr + h.padding) * 4;
    // 1152 samples per frame, divided by 8 bits, give the factor 144.
    if (h.layer == 2 || h.version == 1)
        return 144 * kbps * 1000 / sr + h.padding;
    // Layer III of MPEG 2 and 2.5 has 576 samples per frame, hence half the factor: 64 kbps at
    // 22050 Hz gives 208 bytes.
    return 72 * kbps * 1000 / sr + h.padding;
}

// `count` frames of the header, each `len` bytes, the payload filled with a byte that never
// forms a sync pattern.
std::string frames(const Hdr& h, int len, int count) {
    // len is not checked against the header. It must be the header's true frame length, or the
    // next header will not lie where the search looks for its confirmation.
    std::string out;
    for (int i = 0; i < count; ++i) {
        std::string f(len, '\x55');
        putU32(f, 0, h.value());
        out += f;
    }
    return out;
}

// The empty reader is enough because the whole image is already in memory.
MpegTexts analyse(const std::string& image, long long start = 0) {
    CMpegAudioInfo info;
    info.AnalyzeBytes(image, static_cast<long long>(image.size()), start, {});
    return info.FormatTexts();
}

// The texts of a failed search. The position reads "0 bytes" although headerPosition() returns -1,
// and fileSize stays unset because it differs from image to image.
const MpegTexts kNoHeader = [] {
    MpegTexts f;
    f.headerPosition = "0 bytes";
    f.length = "0 bytes";
    f.version = "MPEG 0 Layer 0";
    f.bitrate = "0 kbps";
    f.frames = "0";
    f.frequency = "0 Hz";
    f.mode = "Invalid";
    f.crc = f.copyright = f.original = "No";
    f.emphasis = "Invalid";
    f.invalid = "Yes";
    return f;
}();

// The file size is passed in because it must be reported even when no header was found.
void expectNoHeader(const MpegTexts& f, const std::string& sizeText) {
    EXPECT_EQ(f.fileSize, sizeText);
    EXPECT_EQ(f.headerPosition, kNoHeader.headerPosition);
    EXPECT_EQ(f.length, kNoHeader.length);
    EXPECT_EQ(f.version, kNoHeader.version);
    EXPECT_EQ(f.bitrate, kNoHeader.bitrate);
    EXPECT_EQ(f.frames, kNoHeader.frames);
    EXPECT_EQ(f.frequency, kNoHeader.frequency);
    EXPECT_EQ(f.mode, kNoHeader.mode);
    EXPECT_EQ(f.crc, "No");
    EXPECT_EQ(f.copyright, "No");
    EXPECT_EQ(f.original, "No");
    EXPECT_EQ(f.emphasis, kNoHeader.emphasis);
    EXPECT_EQ(f.invalid, "Yes");
}

TEST(MpegAudioInfo, TextsForEveryVersionLayerModeEmphasisAndFlag) {
    struct V {
        int version;
        const char* text;
        int rates[3];
    };
    const V versions[] = {{1, "MPEG 1.0", {44100, 48000, 32000}},
                          {2, "MPEG 2.0", {22050, 24000, 16000}},
                          {25, "MPEG 2.5", {11025, 12000, 8000}}};
    // Bitrate index 5 in each table: MPEG 1 L1 160, L2 80, L3 64; MPEG 2 L1 80, L2/L3 40.
    const int kbpsAt5[2][3] = {{160, 80, 64}, {80, 40, 40}};
    const char* modes[] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono"};
    // Code 2 is refused as a header, so the loop below leaves it out; its entry just keeps index 3
    // in place.
    const char* emphases[] = {"None", "50/15 ms", "reserved", "CCIT J.17"};
    int checked = 0;
    for (const V& v : versions)
        for (int layer = 1; layer <= 3; ++layer)
            for (int srIndex = 0; srIndex < 3; ++srIndex)
                for (int mode = 0; mode < 4; ++mode)
                    for (int emphasis : {0, 1, 3})
                        for (int flags = 0; flags < 8; ++flags) {
                            // A fresh header per round, so that no field is carried over from the
                            // round before.
                            Hdr h;
                            h.version = v.version;
                            h.layer = layer;
                            h.bitrateIndex = 5;
                            h.srIndex = srIndex;
                            h.mode = mode;
                            h.emphasis = emphasis;
                            h.crc = flags & 1;
                            h.copyright = flags & 2;
                            h.original = flags & 4;
                            // Mixes padded and unpadded frames into the rounds without another
                            // loop: flags 0 with mode 1 is padded, flags 1 with mode 1 is not.
                            h.padding = (flags + mode) & 1;
                            // MPEG 2 and 2.5 share one bitrate table, so both use the second row.
                            int kbps = kbpsAt5[v.version == 1 ? 0 : 1][layer - 1];
                            int sr = v.rates[srIndex];
                            int len = standardFrameLength(h, kbps, sr);
                            std::string junk = "junk";
                            // The four junk bytes make the position 4 instead of 0, which a header
                            // position left at zero could not pass.
                            std::string image = junk + frames(h, len, 5);
                            SCOPED_TRACE(
                                std::string(v.text) + " layer " + std::to_string(layer) + " sr " +
                                std::to_string(sr) + " mode " + std::to_string(mode) + " emph " +
                                std::to_string(emphasis) + " flags " + std::to_string(flags));
                            CMpegAudioInfo info;
                            info.AnalyzeBytes(image, image.size(), 0, {});
                            ASSERT_EQ(info.headerPosition(), 4);
                            EXPECT_EQ(info.FrameLength(), len);
                            MpegTexts f = info.FormatTexts();
                            EXPECT_EQ(f.headerPosition, "4 bytes");
                            EXPECT_EQ(f.version,
                                      std::string(v.text) + " Layer " + std::to_string(layer));
                            EXPECT_EQ(f.frequency, std::to_string(sr) + " Hz");
                            EXPECT_EQ(f.bitrate, std::to_string(kbps) + " kbps");
                            // The bytes before the header do not count: (size - 4) / len gives the
                            // five frames.
                            EXPECT_EQ(f.frames, std::to_string((image.size() - 4) / len));
                            EXPECT_EQ(f.mode, modes[mode]);
                            EXPECT_EQ(f.emphasis, emphases[emphasis]);
                            EXPECT_EQ(f.crc, h.crc ? "Yes" : "No");
                            EXPECT_EQ(f.copyright, h.copyright ? "Yes" : "No");
                            EXPECT_EQ(f.original, h.original ? "Yes" : "No");
                            EXPECT_EQ(f.invalid, "No");
                            ++checked;
                        }
    // 2592 combinations; a loop that ended early would otherwise go unnoticed.
    EXPECT_EQ(checked, 3 * 3 * 3 * 4 * 3 * 8);
}

TEST(MpegAudioInfo, FrameLengthsOfKnownFrames) {
    struct Case {
        Hdr h;
        int expected;
    };
    auto mk = [](int version, int layer, int bitrateIndex, int srIndex, int padding) {
        Hdr h;
        h.version = version;
        h.layer = layer;
        h.bitrateIndex = bitrateIndex;
        h.srIndex = srIndex;
        h.padding = padding;
        return h;
    };
    const Case cases[] = {
        {mk(1, 3, 9, 0, 0), 417},    // MPEG 1 Layer III 128 kbps 44100 Hz
        {mk(1, 3, 9, 0, 1), 418},    // padded
        {mk(2, 3, 8, 0, 1), 209},    // MPEG 2 Layer III 64 kbps 22050 Hz, padded
        {mk(2, 3, 1, 0, 1), 27},     // MPEG 2 Layer III 8 kbps 22050 Hz, padded: 26 + 1
        {mk(2, 2, 8, 0, 0), 417},    // MPEG 2 Layer II 64 kbps 22050 Hz: 1152 samples
        {mk(25, 3, 1, 2, 0), 72},    // MPEG 2.5 Layer III 8 kbps 8000 Hz
        {mk(1, 1, 1, 0, 0), 32},     // MPEG 1 Layer I 32 kbps 44100 Hz: 8 slots of 4 bytes
        {mk(1, 1, 1, 0, 1), 36},     // padded by one slot
        {mk(2, 1, 1, 0, 0), 68},     // MPEG 2 Layer I 32 kbps 22050 Hz: 17 slots
        {mk(25, 2, 14, 2, 1), 2881}, // the longest frame there is
    };
    for (const Case& c : cases) {
        CMpegAudioInfo info;
        // This call also makes the value the current header, which FrameLength() then uses, so it
        // has to come first.
        ASSERT_TRUE(info.IsValidHeader(c.h.value()));
        EXPECT_EQ(info.FrameLength(), c.expected) << std::hex << c.h.value();
        // The last case sets the bound: 144 * 160000 / 8000 is 2880 bytes, plus one for padding.
        EXPECT_LE(info.FrameLength(), CMpegAudioInfo::kMaxFrameLength);
    }
}

TEST(MpegAudioInfo, RefusesReservedAndForbiddenCodes) {
    Hdr good;
    CMpegAudioInfo info;
    ASSERT_TRUE(info.IsValidHeader(good.value()));
    // Each entry changes a single field of the accepted header, so a refusal can be traced to that
    // field.
    const uint32_t bad[] = {
        good.value() & ~0x00200000u,                 // one sync bit missing
        (good.value() & ~0x00180000u) | 0x00080000u, // version 01
        good.value() & ~0x00060000u,                 // layer 00
        good.value() & ~0x0000F000u,                 // free bitrate
        good.value() | 0x0000F000u,                  // bad bitrate
        good.value() | 0x00000C00u,                  // sampling index 3
        (good.value() & ~3u) | 2u,                   // emphasis 10
    };
    for (uint32_t h : bad) {
        EXPECT_FALSE(info.IsValidHeader(h)) << std::hex << h;
        EXPECT_EQ(info.header(), h); // the tested value becomes the current header
    }
    // The four bytes are read with the most significant first, as they stand in a file. 0x64 means
    // joint stereo with the original bit set.
    const unsigned char bytes[4] = {0xFF, 0xFB, 0x90, 0x64};
    EXPECT_TRUE(info.IsValidHeader(bytes));
    EXPECT_EQ(info.header(), 0xFFFB9064u);
}

TEST(MpegAudioInfo, SearchSkipsStrayPatternsAndJunk) {
    Hdr h; // MPEG 1 Layer III 128 kbps 44100 Hz: 417 bytes
    struct Case {
        std::string name;
        std::string prefix;
        long long expected;
    };
    // A valid header with no partner: one frame length further, at byte 417, stands an 'a'. The
    // search must drop it and go on to byte 504.
    std::string stray = "\xFF\xFB\x90\x64" + std::string(500, 'a');
    std::string junk(3000, '\0');
    // A remainder of 251 is at most 250, so 0xFF does not occur and no sync pattern can begin
    // inside the junk.
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 37) % 251 == 0xFF ? 1 : (i * 37) % 251);
    // In the last case every one of the ten 0xFF bytes starts a sync pattern, but the third byte
    // read from there has bitrate code 15. The first header accepted is therefore the real one at
    // 10.
    const Case cases[] = {
        {"no junk", "", 0},
        {"stray sync pattern", stray, (long long)stray.size()},
        {"junk", junk, (long long)junk.size()},
        {"sync bytes only", std::string(10, '\xFF'), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string image = c.prefix + frames(h, 417, 3);
        CMpegAudioInfo info;
        info.AnalyzeBytes(image, image.size(), 0, {});
        EXPECT_EQ(info.headerPosition(), c.expected);
    }
}

TEST(MpegAudioInfo, SearchStartsAfterTheLeadingTag) {
    Hdr h;
    // Five frames in a row, starting at 0, 417, 834 and so on. A start of 417 hits the second one
    // exactly; 418 misses it by a byte and has to go on to 834.
    std::string image = frames(h, 417, 2) + frames(h, 417, 3);
    CMpegAudioInfo info;
    info.AnalyzeBytes(image, image.size(), 417, {});
    EXPECT_EQ(info.headerPosition(), 417); // the frame inside the "tag" is never tested
    info.AnalyzeBytes(image, image.size(), 418, {});
    EXPECT_EQ(info.headerPosition(), 834);
}

TEST(MpegAudioInfo, ConfirmingHeaderAtOrBeyondTheEndEndsTheSearch) {
    Hdr h;
    // A lone valid header whose next frame would start exactly at the end, then nothing.
    std::string lone = frames(h, 417, 1);
    // The next header would have to be at 417, which equals the file size, so there is nothing to
    // confirm with.
    expectNoHeader(analyse(lone), "417 bytes");
    // A lone header 100 bytes before the end, followed by real frames further on would not
    // be reached: here the real frames come first and the image ends with a stray header.
    std::string image = std::string(8, 'x') + frames(h, 417, 1).substr(0, 100);
    expectNoHeader(analyse(image), "108 bytes");
    // The search stops at the first header whose next frame lies past the end, even though
    // a valid pair of frames follows it within the file.
    Hdr big;
    // 12 * 448000 / 32000 gives 168 slots, or 672 bytes, more than the 300 bytes of the image.
    big.layer = 1; // MPEG 1 Layer I 448 kbps 32000 Hz: 672 bytes
    big.bitrateIndex = 14;
    big.srIndex = 2;
    Hdr small; // MPEG 2.5 Layer III 8 kbps 8000 Hz: 72 bytes
    small.version = 25;
    small.bitrateIndex = 1;
    small.srIndex = 2;
    std::string tricky(300, 'x');
    putU32(tricky, 0, big.value());
    std::string tail = frames(small, 72, 3); // 216 bytes inside the 672 of the first frame
    // Replaces as many bytes as it inserts, so the image stays 300 bytes long. The small frames
    // start at 50, 122 and 194.
    tricky.replace(50, tail.size(), tail);
    CMpegAudioInfo info;
    info.AnalyzeBytes(tricky, tricky.size(), 0, {});
    EXPECT_EQ(info.headerPosition(), -1);
    // Starting one byte later skips the large header. The frame at 50 is then tested and confirmed
    // by the one at 122.
    info.AnalyzeBytes(tricky, tricky.size(), 1, {});
    EXPECT_EQ(info.headerPosition(), 50);
}

TEST(MpegAudioInfo, TinyAndPlainFilesHaveNoHeader) {
    // Shorter than or equal to one header. With missing bytes taken as zero, one 0xFF lacks the
    // sync, two give bitrate code 0, and three or four give code 15, all of which are refused.
    for (int n = 0; n <= 4; ++n) {
        std::string image(n, '\xFF');
        expectNoHeader(analyse(image), std::to_string(n) + " bytes");
    }
    expectNoHeader(analyse("just some text in a file named song.mp3\n"), "40 bytes");
}

// A Xing frame: the header, zero side information, "Xing", flags and the frame count.
std::string xingFrame(const Hdr& h, int len, int sideInfo, uint32_t count) {
    // The frame has to be long enough for the header, the side information and the 12 bytes
    // written after it.
    std::string f(len, '\0');
    putU32(f, 0, h.value());
    // The mark follows the 4-byte header and the side information, at byte 36 for MPEG 1 stereo
    // and at 21 for mono.
    f.replace(4 + sideInfo, 4, "Xing");
    // Bit 0 of the flags says that the frame count is present. It is the first optional field,
    // directly after the flags.
    putU32(f, 8 + sideInfo, 0x0F);
    putU32(f, 12 + sideInfo, count);
    return f;
}

TEST(MpegAudioInfo, XingHeaderGivesAverageBitrateFramesAndLength) {
    struct Case {
        std::string name;
        Hdr h;
        int len;
        int sideInfo;
        int samples;
        int sr;
    };
    Hdr m1;          // MPEG 1 Layer III 128 kbps 44100 Hz stereo
    Hdr m1mono = m1; // mono: 17 bytes of side information
    m1mono.mode = 3;
    Hdr m2; // MPEG 2 Layer III 64 kbps 22050 Hz joint stereo
    m2.version = 2;
    m2.bitrateIndex = 8;
    m2.mode = 1;
    // Copied from m2, so it keeps bitrate index 8, 64 kbps. At 11025 Hz this gives 72 * 64000 /
    // 11025 = 417 bytes.
    Hdr m25mono = m2; // MPEG 2.5 mono: 9 bytes
    m25mono.version = 25;
    m25mono.mode = 3;
    const Case cases[] = {
        {"MPEG 1", m1, 417, 32, 1152, 44100},
        {"MPEG 1 mono", m1mono, 417, 17, 1152, 44100},
        {"MPEG 2", m2, 208, 17, 576, 22050},
        {"MPEG 2.5 mono", m25mono, 417, 9, 576, 11025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count includes the Xing frame itself, so 999 ordinary frames follow it.
        const uint32_t count = 1000;
        // 1000 frames of the first frame's length: the average equals the table bitrate.
        std::string image = xingFrame(c.h, c.len, c.sideInfo, count) + frames(c.h, c.len, 999);
        CMpegAudioInfo info;
        info.AnalyzeBytes(image, image.size(), 0, {});
        ASSERT_EQ(info.headerPosition(), 0);
        EXPECT_TRUE(info.xingFound());
        EXPECT_EQ(info.xingFrames(), 1000);
        long long bytes = image.size();
        // Bits divided by playing time, in whole kbps. Since a frame length is rounded down, MPEG
        // 1 gives 417000 * 8 * 44100 / 1152000000 = 127 here, not 128. The product exceeds 32
        // bits, so bytes is a long long.
        int expectedKbps = int(bytes * 8 * c.sr / (1000LL * c.samples * 1000));
        MpegTexts f = info.FormatTexts();
        EXPECT_EQ(f.bitrate, std::to_string(expectedKbps) + " kbps VBR");
        EXPECT_EQ(f.frames, "1000");
        // Playing time is frames * samples / rate; the length text agrees within a second.
        double seconds = double(count) * c.samples / c.sr;
        long long shown = info.LengthSeconds();
        // The length is in whole seconds and the exact time is not: 1000 * 1152 / 44100 is 26.12.
        EXPECT_NEAR(double(shown), seconds, 1.0);
    }
}

TEST(MpegAudioInfo, XingWithZeroFramesFallsBackToTheTable) {
    Hdr h;
    // An average over zero frames cannot be computed, so bitrate and frame count have to come from
    // the header and the file size: 4170 / 417 = 10.
    std::string image = xingFrame(h, 417, 32, 0) + frames(h, 417, 9);
    CMpegAudioInfo info;
    info.AnalyzeBytes(image, image.size(), 0, {});
    ASSERT_EQ(info.headerPosition(), 0);
    EXPECT_TRUE(info.xingFound());
    MpegTexts f = info.FormatTexts();
    // The mark was found, so "VBR" stays although the number is the table's.
    EXPECT_EQ(f.bitrate, "128 kbps VBR");
    EXPECT_EQ(f.frames, "10");
    // 33360 bits at 128000 per second round down to 0 seconds.
    EXPECT_EQ(info.LengthSeconds(), 417 * 10 * 8 / 128000);
}

TEST(MpegAudioInfo, NoXingMeansTableBitrateAndComputedFrames) {
    Hdr h;
    std::string image = frames(h, 417, 20);
    CMpegAudioInfo info;
    info.AnalyzeBytes(image, image.size(), 0, {});
    EXPECT_FALSE(info.xingFound());
    // -1 stands for no Xing count.
    EXPECT_EQ(info.xingFrames(), -1);
    MpegTexts f = info.FormatTexts();
    EXPECT_EQ(f.bitrate, "128 kbps");
    EXPECT_EQ(f.frames, "20");
}

TEST(MpegAudioInfo, TextFormats) {
    EXPECT_EQ(CMpegAudioInfo::FormatFileSize(3363450), "3,363,450 bytes");
    EXPECT_EQ(CMpegAudioInfo::FormatFileSize(0), "0 bytes");
    EXPECT_EQ(CMpegAudioInfo::FormatFileSize(999), "999 bytes");
    EXPECT_EQ(CMpegAudioInfo::FormatFileSize(1000), "1,000 bytes");
    EXPECT_EQ(CMpegAudioInfo::FormatFileSize(5000000000LL), "5,000,000,000 bytes");
    // 3725 is 1 * 3600 + 2 * 60 + 5. Below 3600 seconds the hours are left out, and from 100 hours
    // on their field simply grows wider.
    EXPECT_EQ(CMpegAudioInfo::FormatLength(3725), "01:02:05");
    EXPECT_EQ(CMpegAudioInfo::FormatLength(59), "00:59");
    EXPECT_EQ(CMpegAudioInfo::FormatLength(3599), "59:59");
    EXPECT_EQ(CMpegAudioInfo::FormatLength(360000), "100:00:00");
}

TEST(MpegAudioInfo, LengthOfLargeFilesDoesNotOverflow) {
    // 3 GB at 128 kbps: (size * 8) overflows 32 bits.
    Hdr h;
    std::string image = frames(h, 417, 3);
    CMpegAudioInfo info;
    // The size passed in may exceed the bytes in memory. It, not the image, determines the length,
    // so no huge buffer is needed.
    info.AnalyzeBytes(image, 3000000000LL, 0, {}); // the rest of the file reads as zeros
    ASSERT_EQ(info.headerPosition(), 0);
    // 24000000000 bits / 128000 give 187500 seconds, which is 52 hours and 5 minutes.
    EXPECT_EQ(info.LengthSeconds(), 3000000000LL * 8 / 128000);
    EXPECT_EQ(info.FormatTexts().length, "52:05:00");
}

TEST(MpegAudioInfo, ReadsBeyondTheHeadInLargeBlocks) {
    Hdr h;
    // 0x11 cannot begin a sync pattern, so the search has to cross all 700000 bytes.
    std::string image(700000, '\x11');
    image += frames(h, 417, 4);
    struct Counter {
        int calls = 0;
        size_t smallest = SIZE_MAX;
    } counter;
    ByteReader reader = [&](void* data, size_t size, long long offset) {
        ++counter.calls;
        if (size < counter.smallest)
            counter.smallest = size;
        // Near the end of the image fewer bytes remain than were asked for, and the return value
        // reports how many were copied.
        size_t n = std::min<size_t>(size, image.size() - offset);
        std::memcpy(data, image.data() + offset, n);
        return n;
    };
    CMpegAudioInfo info;
    // Just the first 1000 bytes are given in memory; everything behind them has to come through
    // the reader.
    info.AnalyzeBytes(std::string_view(image).substr(0, 1000), image.size(), 0, reader);
    EXPECT_EQ(info.headerPosition(), 700000);
    // 701668 / 65536 is 10, so at most 12 calls are allowed. Reading four bytes per position would
    // need far more.
    EXPECT_LE(counter.calls, int(image.size() / 65536) + 2);
    // Only the last read of the file may be shorter than a block.
    CMpegAudioInfo whole;
    whole.AnalyzeBytes(image, image.size(), 0, {});
    EXPECT_EQ(whole.headerPosition(), info.headerPosition());
    EXPECT_EQ(whole.FormatTexts().frames, info.FormatTexts().frames);
}

TEST(MpegAudioInfo, ReadErrorMeansNoHeader) {
    Hdr h;
    std::string image(200000, '\x11');
    // The frames lie far beyond the 100 bytes in memory, so the search cannot find them without
    // calling the failing reader.
    image += frames(h, 417, 4);
    ByteReader failing = [](void*, size_t, long long) -> size_t {
        throw FileError(causeHardIO, 5, "x.mp3");
    };
    CMpegAudioInfo info;
    // The exception must not leave AnalyzeBytes; a failed read ends as a file without a header.
    info.AnalyzeBytes(std::string_view(image).substr(0, 100), image.size(), 0, failing);
    EXPECT_EQ(info.headerPosition(), -1);
    EXPECT_EQ(info.FormatTexts().invalid, "Yes");
}

class MpegFileTest : public ::testing::Test {
  protected:
    // Process id and test name make the folder unique, so tests running at the same time do not
    // remove each other's files.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tavrin_mpeg_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string p = (dir_ / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a test opens the path.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    fs::path dir_;
};

std::string id3v2Tag(size_t total) {
    // An ID3v2.3 header with a synchsafe size and padding only.
    std::string t(total, '\0');
    // The stored size leaves out the 10-byte header, so total must be at least 10.
    size_t size = total - 10;
    // The length 5 is passed explicitly because the text ends in a zero byte, which would
    // otherwise be cut off.
    t.replace(0, 5, "ID3\x03\x00", 5);
    // Seven bits go into each byte, so the top bit stays clear and the size cannot look like a
    // sync pattern. For a total of 2048 the size 2038 is 15 * 128 + 118, stored as 0, 0, 15, 118.
    t[6] = char((size >> 21) & 0x7F);
    t[7] = char((size >> 14) & 0x7F);
    t[8] = char((size >> 7) & 0x7F);
    t[9] = char(size & 0x7F);
    return t;
}

TEST_F(MpegFileTest, AnalyzeOnAFileWithALeadingTag) {
    Hdr h;
    // The mixed-case extension has to be accepted as well.
    std::string p = write("Song.Mp3", id3v2Tag(2048) + frames(h, 417, 10));
    CMpegAudioInfo info;
    info.Analyze(p);
    EXPECT_EQ(info.headerPosition(), 2048);
    MpegTexts f = info.FormatTexts();
    EXPECT_EQ(f.headerPosition, "2048 bytes");
    EXPECT_EQ(f.version, "MPEG 1.0 Layer 3");
    EXPECT_EQ(f.bitrate, "128 kbps");
    EXPECT_EQ(f.frequency, "44100 Hz");
    // 2048 + 10 * 417. The file size is grouped by thousands; the header position above is not.
    EXPECT_EQ(f.fileSize, "6,218 bytes");
}

TEST_F(MpegFileTest, FramesInsideTheTagAreNeverTested) {
    Hdr h;
    std::string tag = id3v2Tag(3000);
    // 834 is twice 417, so the two frames replace exactly their own length and the tag still ends
    // at 3000. Found there, they would give position 100.
    tag.replace(100, 834, frames(h, 417, 2));
    std::string p = write("a.mp3", tag + std::string(5, 'j') + frames(h, 417, 3));
    CMpegAudioInfo info;
    info.Analyze(p);
    EXPECT_EQ(info.headerPosition(), 3005);
}

TEST_F(MpegFileTest, MissingFileAndWrongExtension) {
    CMpegAudioInfo info;
    // A missing file must not throw; it gives the same texts as an empty one.
    info.Analyze((dir_ / "missing.mp3").string());
    expectNoHeader(info.FormatTexts(), "0 bytes");

    Hdr h;
    // The content is a valid stream, so the name ending in .bak is the sole reason to turn it
    // down.
    std::string p = write("song.mp3.bak", frames(h, 417, 3));
    CMpegAudioInfo other;
    other.Analyze(p);
    EXPECT_EQ(other.path(), ""); // not analysed at all
    EXPECT_EQ(other.headerPosition(), -1);
}

TEST_F(MpegFileTest, JunkLongerThanABlock) {
    Hdr h;
    // The odd 123 bytes place the first frame inside the third block instead of on a block border.
    std::string junk(CMpegAudioInfo::kBlockSize * 2 + 123, '\0');
    // The mask keeps each byte below 0x80, so the junk holds no 0xFF.
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919) & 0x7F);
    std::string p = write("j.mp3", junk + frames(h, 417, 3));
    CMpegAudioInfo info;
    info.Analyze(p);
    EXPECT_EQ(info.headerPosition(), (long long)junk.size());
}

} // namespace
} // namespace tavrin

namespace tavrin {
namespace {

// The search as the byte-by-byte definition states it: every position from the start, four
// bytes each (missing bytes zero), the confirming header one frame length further.
long long referenceSearch(const std::string& image, long long start) {
    // Positions outside the image read as zero, so a header cut off by the end can still be
    // assembled from four bytes.
    auto byteAt = [&](long long i) -> unsigned char {
        return i >= 0 && i < (long long)image.size() ? (unsigned char)image[i] : 0;
    };
    auto u32 = [&](long long i) {
        return (uint32_t(byteAt(i)) << 24) | (uint32_t(byteAt(i + 1)) << 16) |
               (uint32_t(byteAt(i + 2)) << 8) | byteAt(i + 3);
    };
    long long size = image.size();
    for (long long pos = start; pos < size; ++pos) {
        CMpegAudioInfo probe;
        if (!probe.IsValidHeader(u32(pos)))
            continue;
        long long next = pos + probe.FrameLength();
        // A header whose partner would lie at or past the end stops the whole search, not just
        // this position.
        if (next >= size)
            return -1;
        CMpegAudioInfo confirm;
        // Any valid header confirms; it need not match the first one in version, layer or bitrate.
        if (confirm.IsValidHeader(u32(next)))
            return pos;
    }
    return -1;
}

TEST(MpegAudioInfo, SearchEqualsTheByteByByteDefinition) {
    // The fixed seed repeats the same 300 images on each run, so the round number in a failure is
    // enough to reproduce it.
    std::mt19937 rng(7);
    const std::string frameBytes[] = {
        frames(Hdr{}, 417, 1),
        [] {
            Hdr h;
            h.version = 2;
            h.bitrateIndex = 8;
            return frames(h, 208, 1);
        }(),
    };
    for (int round = 0; round < 300; ++round) {
        size_t size = rng() % 6000 + 1;
        std::string image(size, '\0');
        // Between one byte in 2 and one in 31 becomes 0xFF on purpose, which makes false sync
        // patterns frequent in some rounds and rare in others.
        int ffRate = 2 + rng() % 30;
        for (char& c : image)
            c = char(rng() % ffRate == 0 ? 0xFF : rng() % 256);
        // Some real frames at random places, sometimes two in a row.
        int count = rng() % 4;
        for (int k = 0; k < count; ++k) {
            const std::string& f = frameBytes[rng() % 2];
            size_t at = rng() % size;
            // A frame reaching past the end is cut to fit. As many bytes go out as come in, so the
            // image keeps its size.
            image.replace(at, std::min(f.size(), size - at), f.substr(0, size - at));
            // A second copy directly behind gives the first one a confirming header, provided it
            // fits completely.
            if (rng() % 2 && at + 2 * f.size() <= size)
                image.replace(at + f.size(), f.size(), f);
        }
        // About a third of the rounds begin at a random position, the others at 0.
        long long start = rng() % 3 == 0 ? static_cast<long long>(rng() % size) : 0;
        SCOPED_TRACE("round " + std::to_string(round));
        CMpegAudioInfo info;
        info.AnalyzeBytes(image, size, start, {});
        ASSERT_EQ(info.headerPosition(), referenceSearch(image, start));
        // The same with only a few bytes in memory and the rest read on demand.
        CMpegAudioInfo blocks;
        // From 0 to 99 bytes are in memory, so start may already lie beyond them. How the image is
        // split between memory and reader must not change the result.
        blocks.AnalyzeBytes(std::string_view(image).substr(0, rng() % 100), size, start,
                            [&](void* out, size_t n, long long off) {
                                size_t m = std::min<size_t>(n, image.size() - off);
                                std::memcpy(out, image.data() + off, m);
                                return m;
                            });
        ASSERT_EQ(blocks.headerPosition(), info.headerPosition());
    }
}

} // namespace
} // namespace tavrin
