// SPDX-License-Identifier: GPL-3.0-or-later
// A photo's EXIF orientation: read from its APP1 segment, turned into the pixels of a scaled
// cover (which carries no EXIF), checked against ImageMagick's -auto-orient as a second opinion.
#include <gtest/gtest.h>

#include <filesystem>

#include "ops/cover_art.h"
#include "ops/image_codec.h"
#include "support/bytes.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

// Four blocks of clear colours, so each corner can be told apart after a JPEG round trip.
RgbImage Quadrants(int w, int h) {
    RgbImage img;
    img.width = w;
    img.height = h;
    img.pixels.resize(size_t(w) * size_t(h) * 3);
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = colours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
            std::copy(c, c + 3, img.pixels.begin() + (size_t(y) * size_t(w) + size_t(x)) * 3);
        }
    return img;
}

// The JPEG with an APP1 EXIF segment holding `orientation` (in the byte order given) right
// after its SOI marker.
std::vector<uint8_t> WithExif(std::vector<uint8_t> jpeg, int orientation, bool bigEndian) {
    auto u16 = [&](unsigned v) {
        return bigEndian ? std::vector<uint8_t>{uint8_t(v >> 8), uint8_t(v)}
                         : std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)};
    };
    std::vector<uint8_t> tiff =
        bigEndian ? std::vector<uint8_t>{'M', 'M'} : std::vector<uint8_t>{'I', 'I'};
    auto add = [&](const std::vector<uint8_t>& b) { tiff.insert(tiff.end(), b.begin(), b.end()); };
    add(u16(42));
    add(bigEndian ? std::vector<uint8_t>{0, 0, 0, 8} : std::vector<uint8_t>{8, 0, 0, 0});
    add(u16(2)); // two entries: another tag first, then the orientation
    add(u16(0x010F)), add(u16(2)),
        add(bigEndian ? std::vector<uint8_t>{0, 0, 0, 1} : std::vector<uint8_t>{1, 0, 0, 0});
    add({'X', 0, 0, 0});
    add(u16(0x0112)), add(u16(3));
    add(bigEndian ? std::vector<uint8_t>{0, 0, 0, 1} : std::vector<uint8_t>{1, 0, 0, 0});
    add(u16(unsigned(orientation))), add({0, 0});
    add({0, 0, 0, 0});
    std::vector<uint8_t> seg = {0xFF, 0xE1};
    const size_t length = 2 + 6 + tiff.size();
    seg.push_back(uint8_t(length >> 8));
    seg.push_back(uint8_t(length));
    for (char c : std::string("Exif\0\0", 6))
        seg.push_back(uint8_t(c));
    seg.insert(seg.end(), tiff.begin(), tiff.end());
    jpeg.insert(jpeg.begin() + 2, seg.begin(), seg.end());
    return jpeg;
}

// The pixels ImageMagick shows for a file with -auto-orient (a binary PPM read back).
std::optional<RgbImage> MagickUpright(const std::string& path) {
    const std::string out = path + ".ppm";
    ProcessResult r = RunProcess({"convert", path, "-auto-orient", out});
    if (r.exitStatus != 0)
        return std::nullopt;
    const Bytes ppm = ReadFileBytes(out);
    std::string head(ppm.begin(), ppm.begin() + std::min<size_t>(ppm.size(), 64));
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255)
        return std::nullopt;
    RgbImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(ppm.begin() + used + 1, ppm.end());
    return img;
}

TEST(ExifOrientation, EveryOrientationShowsAsImageMagickShowsIt) {
    if (::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempDir dir;
    const std::vector<uint8_t> plain = EncodeJpeg(Quadrants(32, 16), 100);
    EXPECT_EQ(JpegExifOrientation(plain), 1);
    for (bool bigEndian : {false, true}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::to_string(orientation) + (bigEndian ? " MM" : " II"));
            const std::vector<uint8_t> jpeg = WithExif(plain, orientation, bigEndian);
            EXPECT_EQ(JpegExifOrientation(jpeg), orientation);
            const std::string path = dir.file("o" + std::to_string(orientation) + ".jpg");
            WriteFileBytes(path, Bytes(jpeg.begin(), jpeg.end()));
            const std::optional<RgbImage> expected = MagickUpright(path);
            ASSERT_TRUE(expected);
            const RgbImage ours = Orient(DecodeImage(jpeg), JpegExifOrientation(jpeg));
            ASSERT_EQ(ours.width, expected->width);
            ASSERT_EQ(ours.height, expected->height);
            ASSERT_EQ(ours.pixels.size(), expected->pixels.size());
            int worst = 0;
            for (size_t i = 0; i < ours.pixels.size(); ++i)
                worst = std::max(worst, std::abs(int(ours.pixels[i]) - int(expected->pixels[i])));
            EXPECT_LE(worst, 40); // the same blocks; only the decoders' rounding near edges
        }
    }
}

TEST(ExifOrientation, CutOrOddExifDataMeansAsStored) {
    const std::vector<uint8_t> jpeg = WithExif(EncodeJpeg(Quadrants(8, 8), 90), 6, false);
    EXPECT_EQ(JpegExifOrientation(jpeg), 6);
    // Cut inside the EXIF segment, a wrong TIFF mark, a value out of range, not a JPEG.
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + 30);
    EXPECT_EQ(JpegExifOrientation(cut), 1);
    std::vector<uint8_t> badMark = jpeg;
    badMark[12] = 'X';
    EXPECT_EQ(JpegExifOrientation(badMark), 1);
    EXPECT_EQ(JpegExifOrientation(WithExif(EncodeJpeg(Quadrants(8, 8), 90), 9, false)), 1);
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G'};
    EXPECT_EQ(JpegExifOrientation(png), 1);
}

// A cover scaled from a portrait photo stored sideways (orientation 6) comes out upright.
TEST(ExifOrientation, AScaledCoverOfASidewaysPhotoIsUpright) {
    TempDir dir;
    const std::string path = dir.file("cover.jpg");
    const std::vector<uint8_t> jpeg = WithExif(EncodeJpeg(Quadrants(400, 200), 95), 6, false);
    WriteFileBytes(path, Bytes(jpeg.begin(), jpeg.end()));
    const CoverPicture cover = PrepareCover(path, 100);
    const RgbImage shown = DecodeImage(cover.data);
    EXPECT_EQ(shown.width, 50);
    EXPECT_EQ(shown.height, 100);
    // Turned a quarter clockwise: the stored top-left block (red) is now top right.
    const uint8_t* topRight = shown.pixels.data() + (size_t(10) * 50 + 40) * 3;
    EXPECT_GT(topRight[0], 200);
    EXPECT_LT(topRight[1], 60);
    EXPECT_LT(topRight[2], 60);
    EXPECT_EQ(JpegExifOrientation(cover.data), 1);
}

} // namespace
} // namespace tavrin
