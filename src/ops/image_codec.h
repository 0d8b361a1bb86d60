// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decoding, downscaling and encoding of cover images (libjpeg-turbo and libpng), for embedding
// a folder's cover at a bounded size. Pixels are 8-bit RGB, rows top to bottom.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 3 bytes
};

// A picture that cannot be decoded or encoded; what() says why ("not a JPEG or PNG image",
// "JPEG: Premature end of JPEG file").
class ImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The largest picture decoded: bigger ones (a hostile header) fail rather than exhaust memory.
inline constexpr long long kMaxDecodedPixels = 100LL * 1000 * 1000;

// Decodes a JPEG (grey, RGB/YCbCr, CMYK) or PNG (any depth; transparency composed over
// white) completely: a cut or damaged image fails (libjpeg's warnings of corrupt or missing
// data, a PNG chunk whose CRC fails or a PNG that ends before its IEND chunk). `atLeast` > 0 lets a
// large JPEG be decoded at 1/2, 1/4 or 1/8 of its size (the decoder's own scaling) as long as its
// larger side stays >= atLeast. Throws ImageError.
RgbImage DecodeImage(const uint8_t* data, size_t size, int atLeast = 0);
inline RgbImage DecodeImage(const std::vector<uint8_t>& data, int atLeast = 0) {
    return DecodeImage(data.data(), data.size(), atLeast);
}

// True when the bytes are a JPEG or PNG by their signature: the images DecodeImage reads.
bool IsDecodableImage(const uint8_t* data, size_t size);
inline bool IsDecodableImage(const std::vector<uint8_t>& data) {
    return IsDecodableImage(data.data(), data.size());
}

// Decodes the whole image only to see that it can be read, as DecodeImage does (a JPEG at
// 1/8 of its size: every coded block is still read). Throws ImageError naming the damage.
void CheckImageDecodes(const std::vector<uint8_t>& data);

// The size that fits `maxSide` x `maxSide` keeping the aspect ratio (each side at least 1);
// the size itself when it fits already.
void FitWithin(int width, int height, int maxSide, int& outWidth, int& outHeight);

// Resizes to `width` x `height` (not larger than the image) by area averaging: each new pixel
// is the mean of the source area it covers, partly covered pixels weighted by their share.
RgbImage Downscale(const RgbImage& image, int width, int height);

// The orientation a JPEG's EXIF data asks for (the TIFF tag 0x0112 of its first image
// directory): 1 (as stored) to 8; 1 for any other image, or EXIF data that is cut or odd.
int JpegExifOrientation(const uint8_t* data, size_t size);
inline int JpegExifOrientation(const std::vector<uint8_t>& data) {
    return JpegExifOrientation(data.data(), data.size());
}

// The image turned as an EXIF orientation asks, so that it shows upright without its EXIF
// data: 2 mirrored, 3 turned half round, 4 flipped, 5 mirrored and turned a quarter
// counter-clockwise... 6 a quarter clockwise, 8 a quarter counter-clockwise; 1 and other
// values leave it as it is.
RgbImage Orient(const RgbImage& image, int orientation);

// A baseline JPEG of the image at `quality` (1..100). Throws ImageError.
std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality);

} // namespace tavrin
