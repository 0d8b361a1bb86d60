// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/mpeg_frame_header.h"

#include <algorithm>
#include <climits>

namespace tavrin {

namespace {

// Bitrates in kbps by [MPEG 1 table][layer number - 1][index].
constexpr int kBitrates[2][3][16] = {
    // MPEG 2 and 2.5 (lower sampling frequencies)
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    // MPEG 1
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
};

// Sampling frequencies in Hz by [version bits][index]; the reserved version gives 0.
constexpr int kSampleRates[4][4] = {
    {11025, 12000, 8000, 0},  // MPEG 2.5
    {0, 0, 0, 0},             // reserved
    {22050, 24000, 16000, 0}, // MPEG 2
    {44100, 48000, 32000, 0}, // MPEG 1
};

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

} // namespace

bool IsValidMpegHeader(uint32_t h) {
    if ((h & 0xFFE00000u) != 0xFFE00000u)
        return false;
    if (((h >> 19) & 3) == 1) // reserved version
        return false;
    if (((h >> 17) & 3) == 0) // reserved layer
        return false;
    unsigned bitrateIndex = (h >> 12) & 15;
    if (bitrateIndex == 0 || bitrateIndex == 15)
        return false;
    if (((h >> 10) & 3) == 3)
        return false;
    if ((h & 3) == 2) // reserved emphasis
        return false;
    return true;
}

double MpegVersionNumber(uint32_t h) {
    switch ((h >> 19) & 3) {
    case 0:
        return 2.5;
    case 2:
        return 2.0;
    case 3:
        return 1.0;
    default:
        return 0.0;
    }
}

int MpegLayerNumber(uint32_t h) {
    int bits = (h >> 17) & 3;
    return bits == 0 ? 0 : 4 - bits;
}

int MpegSampleRate(uint32_t h) {
    return kSampleRates[(h >> 19) & 3][(h >> 10) & 3];
}

int MpegTableBitrate(uint32_t h) {
    int layer = MpegLayerNumber(h);
    if (layer == 0)
        return 0;
    int mpeg1Table = (h >> 19) & 1;
    return kBitrates[mpeg1Table][layer - 1][(h >> 12) & 15];
}

// Frame length in bytes as the standards define it: Layer I counts 4-byte slots of 384/32
// samples, Layer II and MPEG 1 Layer III 1152/8 bytes per bit/s and sample rate, MPEG 2 and
// 2.5 Layer III half as many (576 samples per frame). The padding bit adds one slot.
int MpegFrameLength(uint32_t h, int bitrateKbps) {
    int sr = MpegSampleRate(h);
    if (sr == 0 || bitrateKbps <= 0)
        return 0;
    long long bps = static_cast<long long>(bitrateKbps) * 1000;
    int pad = ((h >> 9) & 1) ? 1 : 0;
    long long len = 0;
    switch (MpegLayerNumber(h)) {
    case 1:
        len = (12 * bps / sr + pad) * 4;
        break;
    case 2:
        len = 144 * bps / sr + pad;
        break;
    case 3:
        len = (MpegVersionNumber(h) == 1.0 ? 144 : 72) * bps / sr + pad;
        break;
    default:
        return 0;
    }
    return static_cast<int>(std::min<long long>(len, INT_MAX));
}

bool MpegFramesRunPast(const uint8_t* p, size_t size, size_t distance) {
    size_t at = 0;
    for (int headers = 0;; ++headers) {
        if (size < 4 || at > size - 4)
            return false;
        const uint32_t h = BigEndian32(p + at);
        if (!IsValidMpegHeader(h))
            return false;
        if (at >= distance && headers >= 1)
            return true;
        at += static_cast<size_t>(MpegFrameLength(h, MpegTableBitrate(h)));
    }
}

} // namespace tavrin
