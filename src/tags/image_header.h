// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pixel size of an image read from its header alone (no decoding): JPEG (the first frame
// header), PNG (IHDR), GIF (logical screen) and BMP. Cheap enough to run on every picture the
// window shows; never reads past `size`.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tavrin {

struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The size the header gives, or nothing for bytes that are not a known image or whose header
// is cut short or says 0.
std::optional<ImageSize> ImageSizeFromHeader(const uint8_t* data, size_t size);

// "600×600" (the multiplication sign, U+00D7).
std::string ImageSizeText(const ImageSize& size);

} // namespace tavrin
