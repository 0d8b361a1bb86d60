// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Valid images built in code for the picture tests (Tavrin refuses an image that does not
// decode, so a picture fixture must be a real one).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace tavrin::test {

// A baseline JPEG of `w` x `h` pixels, a colour gradient.
Bytes JpegImage(int w, int h, int quality = 90);
// A PNG of `w` x `h` pixels, all of `rgba`.
Bytes PngImage(int w, int h, std::array<uint8_t, 4> rgba = {10, 120, 200, 255});
// A PNG of `w` x `h` pixels of noise: it does not compress, so it is about w * h * 3 bytes.
Bytes NoisePng(int w, int h);

// Cut and damaged JPEG and PNG images, each made from a valid one, and text named as an
// image: none of them decodes completely.
struct DamagedImage {
    std::string what;
    std::string name; // a file name with the extension of its type ("cut-half.jpg")
    Bytes bytes;
};
std::vector<DamagedImage> DamagedImages();

} // namespace tavrin::test
