// SPDX-License-Identifier: GPL-3.0-or-later
// The walk of every frame: the true length of streams whose first frame misleads, and the
// hash of the audio frames alone.
#include "mpeg/stream_walk.h"

#include <gtest/gtest.h>

#include <cstring>

#include "mpeg/mpeg_audio_info.h"
#include "support/lame_fixture.h"
#include "support/mp3_fixture.h"

namespace tavrin {
namespace {

using test::Bytes;

StreamWalk Walk(const Bytes& b) {
    return WalkStreamBytes(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// The fast reading of the first frame, as the lists show it before a check.
long long FastSeconds(const Bytes& b) {
    CMpegAudioInfo info;
    info.AnalyzeBytes(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()),
                      static_cast<long long>(b.size()), 0, {});
    return info.LengthSeconds();
}

TEST(StreamWalk, TellsTheTrueLengthWhereTheFirstFrameMisleads) {
    const Bytes vbr = test::LameEncode({"-V", "2"}, 6);
    const Bytes noXing = test::LameEncode({"-V", "2", "-t"}, 6);
    const Bytes cbr = test::LameEncode({"-b", "128"}, 6);
    const StreamWalk a = Walk(vbr);
    EXPECT_NEAR(a.lengthSeconds(), 6.0, 0.1);
    EXPECT_TRUE(a.vbr());
    const StreamWalk b = Walk(noXing);
    EXPECT_NEAR(b.lengthSeconds(), 6.0, 0.1);
    EXPECT_GT(std::abs(FastSeconds(noXing) - 6), 0) << "the first frame's bitrate misleads";
    EXPECT_EQ(b.frames, a.frames) << "the same frames, with and without the header's";
    // Two streams joined: both parts count.
    const StreamWalk joined = Walk(test::Concat(vbr, cbr));
    EXPECT_NEAR(joined.lengthSeconds(), 12.0, 0.2);
    EXPECT_EQ(joined.frames, a.frames + Walk(cbr).frames) << "the second Info frame is no audio";
    ASSERT_EQ(joined.extraHeaders.size(), 1u);
    EXPECT_EQ(joined.extraHeaders[0].offset, static_cast<long long>(vbr.size()));
    const StreamReport r = ReportOfWalk(joined);
    EXPECT_EQ(r.lengthMs / 1000, 12);
    EXPECT_TRUE(r.problem());
    EXPECT_NE(r.summary.find("two streams"), std::string::npos) << r.summary;
    ASSERT_FALSE(r.findings.empty());
    EXPECT_EQ(r.findings.size(), joined.issues.size());
}

TEST(StreamWalk, TheAudioHashCoversTheAudioFramesOnly) {
    const Bytes cbr = test::LameEncode({"-b", "128"});
    const std::string plain = Walk(cbr).audioHash;
    ASSERT_EQ(plain.size(), 16u);
    EXPECT_EQ(plain.find_first_not_of("0123456789abcdef"), std::string::npos);

    // Other tags around the same audio.
    Bytes tagged = test::Concat(test::Id3v2Tag(3, test::Id3v2TextFrame("TIT2", "A"), 500), cbr);
    tagged = test::Concat(tagged, test::Id3v1Trailer(test::Id3v1Spec{"T", "A", "B"}));
    EXPECT_EQ(Walk(tagged).audioHash, plain);

    // The Xing/Info frame rebuilt (another count): the same audio.
    Bytes header = cbr;
    header[static_cast<size_t>(test::XingTagOffset(header)) + 11] ^= 1;
    EXPECT_EQ(Walk(header).audioHash, plain);

    // Junk between the frames is no audio.
    const size_t at = test::LayerThreeFrameOffsets(cbr).at(30);
    EXPECT_EQ(Walk(test::InsertedAt(cbr, at, Bytes(777, 0x55))).audioHash, plain);

    // One byte of a frame's audio data changed: another hash.
    Bytes changed = cbr;
    changed[at + 100] ^= 0x01;
    EXPECT_NE(Walk(changed).audioHash, plain);

    // A stream without the header frame hashes the same frames.
    const Bytes noHeader(cbr.begin() + static_cast<long>(test::LayerThreeFrameOffsets(cbr).at(1)),
                         cbr.end());
    EXPECT_EQ(Walk(noHeader).audioHash, plain);
}

TEST(StreamWalk, BytesThatHoldNoFrameAreNoStream) {
    for (const Bytes& b : {Bytes{}, Bytes(3, 0xFF), test::ToBytes(std::string(9000, 'x'))}) {
        const StreamWalk w = Walk(b);
        EXPECT_EQ(w.firstFrame, -1);
        ASSERT_EQ(w.issues.size(), 1u);
        EXPECT_EQ(w.issues[0].kind, StreamFinding::noFrames);
        EXPECT_EQ(w.lengthSeconds(), 0);
    }
}

} // namespace
} // namespace tavrin

namespace tavrin {
namespace {

// The LAME CRC is CRC-16/ARC: its check value, and every length and starting value against a
// bit-at-a-time computation (the eight-byte steps and the byte tail must agree).
TEST(LameCrc16, IsCrc16ArcAtEveryLengthAndStart) {
    const std::string check = "123456789";
    EXPECT_EQ(LameCrc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xBB3D);
    auto bitwise = [](const uint8_t* d, size_t n, uint16_t crc) {
        for (size_t i = 0; i < n; ++i) {
            crc ^= d[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                                : static_cast<uint16_t>(crc >> 1);
        }
        return crc;
    };
    std::vector<uint8_t> data(200);
    uint32_t x = 12345;
    for (uint8_t& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    for (size_t offset : {0, 1, 3, 7})
        for (size_t n = 0; n + offset <= data.size(); n += 5)
            for (uint16_t start : {0, 0xFFFF, 0x1234})
                ASSERT_EQ(LameCrc16(data.data() + offset, n, start),
                          bitwise(data.data() + offset, n, start))
                    << offset << " " << n << " " << start;
}

} // namespace
} // namespace tavrin
