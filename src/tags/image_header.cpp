// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/image_header.h"

#include <algorithm>
#include <cstdlib>

namespace tavrin {
namespace {

uint32_t be16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t be32(const uint8_t* p) {
    return be16(p) << 16 | be16(p + 2);
}
uint32_t le16(const uint8_t* p) {
    return uint32_t(p[1]) << 8 | p[0];
}
uint32_t le32(const uint8_t* p) {
    return le16(p + 2) << 16 | le16(p);
}

// Rejects what an int cannot hold as well as zero, so the casts below keep the value.
std::optional<ImageSize> sized(uint32_t w, uint32_t h) {
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff)
        return std::nullopt;
    return ImageSize{int(w), int(h)};
}

bool isFrameHeader(uint8_t marker) {
    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<ImageSize> jpegSize(const uint8_t* d, size_t size) {
    // Starts after the two-byte start marker that the caller has already matched.
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (d[pos] != 0xFF)
            return std::nullopt;
        const uint8_t marker = d[pos + 1];
        if (marker == 0xFF) { // fill byte
            // Moves one byte only, because the second 0xFF may itself begin the marker.
            ++pos;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2; // markers without a length
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt; // end of image / scan data before any frame header
        const uint32_t length = be16(d + pos + 2);
        // The length counts its own two bytes, so a smaller value is malformed.
        if (length < 2)
            return std::nullopt;
        if (isFrameHeader(marker)) {
            // length(2) precision(1) height(2) width(2)
            if (pos + 9 > size || length < 7)
                return std::nullopt;
            // Height is stored before width, hence the swapped offsets.
            return sized(be16(d + pos + 7), be16(d + pos + 5));
        }
        // Skips the marker and its segment: at 2 with length 16, the next marker is expected at
        // 20.
        pos += 2 + length;
    }
    return std::nullopt;
}

} // namespace

std::optional<ImageSize> ImageSizeFromHeader(const uint8_t* d, size_t size) {
    if (!d)
        return std::nullopt;
    if (size >= 4 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return jpegSize(d, size);
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The type of the first chunk sits at 12, after the signature and the chunk length; width and
    // height follow it.
    if (size >= 24 && std::equal(png, png + 8, d) && std::equal(d + 12, d + 16, "IHDR"))
        return sized(be32(d + 16), be32(d + 20));
    if (size >= 10 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F' && d[3] == '8')
        return sized(le16(d + 6), le16(d + 8));
    if (size >= 26 && d[0] == 'B' && d[1] == 'M') {
        const int32_t w = int32_t(le32(d + 18));
        const int32_t h = int32_t(le32(d + 22)); // negative: a top-down bitmap
        // INT32_MIN has no positive counterpart, so std::abs could not represent it. A height of
        // -600 passes and becomes 600.
        if (w <= 0 || h == INT32_MIN)
            return std::nullopt;
        return sized(uint32_t(w), uint32_t(std::abs(h)));
    }
    return std::nullopt;
}

std::string ImageSizeText(const ImageSize& size) {
    return std::to_string(size.width) + "\u00D7" + std::to_string(size.height);
}

} // namespace tavrin
