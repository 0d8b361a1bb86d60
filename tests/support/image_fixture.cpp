// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/image_fixture.h"

#include <png.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include <zlib.h>

#include "ops/image_codec.h"

namespace tavrin::test {
namespace {

Bytes encodePng(int w, int h, const std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("PNG fixture: " + std::string(image.message));
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("PNG fixture: " + std::string(image.message));
    out.resize(size);
    return out;
}

} // namespace

Bytes JpegImage(int w, int h, int quality) {
    RgbImage image{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.pixels.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
            p[0] = uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = uint8_t((x + y) * 7);
        }
    return EncodeJpeg(image, quality);
}

Bytes PngImage(int w, int h, std::array<uint8_t, 4> rgba) {
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(w) * size_t(h) * 4);
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return encodePng(w, h, pixels);
}

Bytes NoisePng(int w, int h) {
    std::mt19937 random(12345);
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 4 == 3 ? 255 : uint8_t(random());
    return encodePng(w, h, pixels);
}

std::vector<DamagedImage> DamagedImages() {
    const Bytes jpeg = JpegImage(64, 48);
    const Bytes png = NoisePng(20, 10);
    auto cut = [](const Bytes& b, size_t size) { return Bytes(b.begin(), b.begin() + long(size)); };
    Bytes marker = jpeg; // an unexpected marker in the middle of the coded data
    marker[jpeg.size() / 2] = 0xFF;
    marker[jpeg.size() / 2 + 1] = 0xC4;
    Bytes zeros = jpeg; // the second half of the coded data lost (left as zeros)
    std::fill(zeros.begin() + long(jpeg.size() / 2), zeros.end() - 2, 0);
    Bytes flipped = png;
    flipped[png.size() / 2] ^= 0x01;
    Bytes endCrc = png;
    endCrc.back() ^= 0x01;
    // A tEXt chunk with a wrong CRC after IHDR (8 bytes of signature, 25 of IHDR).
    Bytes text = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b'};
    const uLong crc = crc32(0, text.data() + 4, 7) ^ 1;
    for (int shift : {24, 16, 8, 0})
        text.push_back(uint8_t(crc >> shift));
    Bytes ancillary = png;
    ancillary.insert(ancillary.begin() + 33, text.begin(), text.end());
    return {
        {"JPEG cut in its headers", "cut-header.jpg", cut(jpeg, 20)},
        {"JPEG cut in its coded data", "cut-half.jpg", cut(jpeg, jpeg.size() / 2)},
        {"JPEG without its end marker", "no-eoi.jpg", cut(jpeg, jpeg.size() - 2)},
        {"JPEG with a marker inside its coded data", "marker.jpg", marker},
        {"JPEG whose second half is zeros", "zeros.jpg", zeros},
        {"text named as a JPEG", "text.jpg", ToBytes("<html>404 Not Found</html>")},
        {"PNG cut in IHDR", "cut-ihdr.png", cut(png, 20)},
        {"PNG cut in its image data", "cut-half.png", cut(png, png.size() / 2)},
        {"PNG without its IEND chunk", "no-iend.png", cut(png, png.size() - 12)},
        {"PNG with a flipped bit in its image data", "flipped.png", flipped},
        {"PNG whose IEND has a wrong CRC", "iend-crc.png", endCrc},
        {"PNG with an ancillary chunk of a wrong CRC", "text-crc.png", ancillary},
    };
}

} // namespace tavrin::test
