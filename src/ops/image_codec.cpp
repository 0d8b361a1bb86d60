// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/image_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
// jerror.h after jpeglib.h: the message codes (JWRN_...).
#include <jerror.h>
#include <png.h>

#include "tags/image_type.h"

namespace tavrin {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// to the caller's setjmp with the message kept.
struct JpegError {
    // Must stay the first member: libjpeg knows only the jpeg_error_mgr pointer, and jpegErrorExit
    // casts it back to the whole JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void jpegNoOutput(j_common_ptr) {} // warnings are not printed

// The warnings that mean coded data is missing or damaged (a cut file, a flipped byte): the
// decoder would go on and fill the rest with grey, so they fail the decode as errors do.
// Others (an unknown JFIF revision or Adobe transform, odd scan parameters) leave the pixels
// whole and stay warnings.
bool isDamage(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return; // trace messages
    if (isDamage(cinfo->err->msg_code))
        jpegErrorExit(cinfo);
    ++cinfo->err->num_warnings;
}

bool isJpeg(const uint8_t* d, size_t n) {
    return ImageKindOf(d, n) == ImageKind::jpeg;
}
bool isPng(const uint8_t* d, size_t n) {
    return ImageKindOf(d, n) == ImageKind::png;
}

// The sides are long long so that their product cannot overflow: two 31-bit sides stay below 2^62.
// 10000 x 10000 is exactly the limit and passes; one more row is refused.
void checkPixels(long long width, long long height) {
    if (width <= 0 || height <= 0)
        throw ImageError("the image has no pixels");
    if (width * height > kMaxDecodedPixels)
        throw ImageError("the image is too large (" + std::to_string(width) + "x" +
                         std::to_string(height) + " pixels)");
}

// Everything the decoder touches after setjmp lives here, outside the jumped-over frame.
struct JpegDecode {
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    RgbImage image;
    std::vector<uint8_t> row;
};

void decodeJpegInto(JpegDecode& s, const uint8_t* data, size_t size, int atLeast) {
    jpeg_decompress_struct& cinfo = s.cinfo;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    checkPixels(cinfo.image_width, cinfo.image_height);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // libjpeg converts YCCK to CMYK but not CMYK to RGB, so these pictures come out with four
    // components and the row loop below makes the RGB. The choice has to be made before
    // jpeg_start_decompress.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    const unsigned larger = std::max(cinfo.image_width, cinfo.image_height);
    unsigned denom = 1;
    // Halves the size again as long as the larger side, rounded up, stays at least atLeast. With
    // 3000 and atLeast 600 the next sizes are 1500 and 750, which pass, and 375, which does not,
    // so denom ends at 4. With atLeast 0 the picture is decoded in full.
    while (atLeast > 0 && denom < 8 && (larger + denom * 2 - 1) / (denom * 2) >= unsigned(atLeast))
        denom *= 2;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
    jpeg_start_decompress(&cinfo);
    const int w = int(cinfo.output_width), h = int(cinfo.output_height);
    const int comps = cinfo.output_components;
    s.image.width = w;
    s.image.height = h;
    s.image.pixels.resize(size_t(w) * size_t(h) * 3);
    s.row.resize(size_t(w) * size_t(comps));
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before jpeg_read_scanlines, which advances output_scanline.
        const int y = int(cinfo.output_scanline);
        JSAMPROW rowPtr = s.row.data();
        jpeg_read_scanlines(&cinfo, &rowPtr, 1);
        uint8_t* out = s.image.pixels.data() + size_t(y) * size_t(w) * 3;
        if (comps == 3) {
            std::memcpy(out, s.row.data(), size_t(w) * 3);
        } else if (comps == 4) {
            // Adobe writes CMYK inverted: the samples are already 255 - ink.
            const bool inverted = cinfo.saw_Adobe_marker;
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = s.row.data() + size_t(x) * 4;
                int c = p[0], m = p[1], yv = p[2], k = p[3];
                if (!inverted) {
                    c = 255 - c, m = 255 - m, yv = 255 - yv, k = 255 - k;
                }
                // With samples that are 255 - ink, a colour is its own sample scaled by the black
                // one: c = 200 and k = 128 give 200 * 128 / 255 = 100.
                out[x * 3 + 0] = uint8_t(c * k / 255);
                out[x * 3 + 1] = uint8_t(m * k / 255);
                out[x * 3 + 2] = uint8_t(yv * k / 255);
            }
        } else {
            for (int x = 0; x < w; ++x)
                out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = s.row[size_t(x)];
        }
    }
    jpeg_finish_decompress(&cinfo);
}

RgbImage decodeJpeg(const uint8_t* data, size_t size, int atLeast) {
    JpegDecode s;
    s.cinfo.err = jpeg_std_error(&s.err.mgr);
    s.err.mgr.error_exit = jpegErrorExit;
    s.err.mgr.emit_message = jpegEmitMessage;
    s.err.mgr.output_message = jpegNoOutput;
    jpeg_create_decompress(&s.cinfo);
    std::string failure;
    if (setjmp(s.err.jump) == 0) {
        try {
            decodeJpegInto(s, data, size, atLeast);
        } catch (const ImageError& e) {
            failure = e.what();
        }
    } else {
        failure = std::string("JPEG: ") + s.err.message;
    }
    jpeg_destroy_decompress(&s.cinfo);
    if (!failure.empty())
        throw ImageError(failure);
    return std::move(s.image);
}

// The PNG decoder reads from memory; a read past the end is an error (a cut file).
struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    std::string message;
    RgbImage image;
    std::vector<uint8_t> rgba; // one row, or the whole image when it is interlaced
};

void pngError(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngDecode*>(png_get_error_ptr(png));
    s->message = message ? message : "unknown error";
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {} // e.g. a known-bad colour profile: ignored

void pngRead(png_structp png, png_bytep out, size_t length) {
    auto* s = static_cast<PngDecode*>(png_get_io_ptr(png));
    if (length > s->size - s->pos)
        png_error(png, "Premature end of PNG file");
    std::memcpy(out, s->data + s->pos, length);
    s->pos += length;
}

// RGBA rows into RGB, composed over white.
void composeOverWhite(const uint8_t* rgba, uint8_t* rgb, int width) {
    for (int x = 0; x < width; ++x) {
        const uint8_t* p = rgba + size_t(x) * 4;
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c)
            rgb[x * 3 + c] = uint8_t((p[c] * a + 255 * (255 - a) + 127) / 255);
    }
}

// Everything the jumped-over frame would own lives in `s`.
void decodePngInto(PngDecode& s) {
    png_set_read_fn(s.png, &s, pngRead);
    // A damaged chunk fails the decode, also an ancillary one (by default dropped in silence).
    png_set_crc_action(s.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_read_info(s.png, s.info);
    const png_uint_32 w = png_get_image_width(s.png, s.info);
    const png_uint_32 h = png_get_image_height(s.png, s.info);
    checkPixels(w, h);
    // Palette, grey and low depths become 8-bit RGB with alpha (opaque when there is none).
    png_set_expand(s.png);
    png_set_scale_16(s.png);
    png_set_gray_to_rgb(s.png);
    png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    if (png_get_rowbytes(s.png, s.info) != size_t(w) * 4)
        png_error(s.png, "unexpected row layout");
    s.image.width = int(w);
    s.image.height = int(h);
    s.image.pixels.resize(size_t(w) * size_t(h) * 3);
    if (passes > 1) {
        s.rgba.assign(size_t(w) * size_t(h) * 4, 0);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < h; ++y)
                png_read_row(s.png, s.rgba.data() + size_t(y) * size_t(w) * 4, nullptr);
        for (png_uint_32 y = 0; y < h; ++y)
            composeOverWhite(s.rgba.data() + size_t(y) * size_t(w) * 4,
                             s.image.pixels.data() + size_t(y) * size_t(w) * 3, int(w));
    } else {
        s.rgba.resize(size_t(w) * 4);
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(s.png, s.rgba.data(), nullptr);
            composeOverWhite(s.rgba.data(), s.image.pixels.data() + size_t(y) * size_t(w) * 3,
                             int(w));
        }
    }
    // The chunks after the image up to IEND: a cut or damaged end fails too.
    png_read_end(s.png, nullptr);
}

RgbImage decodePng(const uint8_t* data, size_t size) {
    PngDecode s;
    s.data = data;
    s.size = size;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, pngError, pngWarning);
    if (!s.png)
        throw ImageError("PNG: out of memory");
    s.info = png_create_info_struct(s.png);
    std::string failure;
    if (!s.info) {
        failure = "PNG: out of memory";
    } else if (setjmp(png_jmpbuf(s.png)) == 0) {
        try {
            decodePngInto(s);
        } catch (const ImageError& e) {
            failure = e.what();
        }
    } else {
        failure = "PNG: " + s.message;
    }
    png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
    if (!failure.empty())
        throw ImageError(failure);
    return std::move(s.image);
}

// One pass of the box filter along one axis: `count` lines of `from` samples become lines of
// `to` samples; `stride`/`step` walk lines and samples (in pixels) in `in` and `out`.
void boxPass(const float* in, float* out, int from, int to, int count, size_t inLine, size_t inStep,
             size_t outLine, size_t outStep) {
    // The strides count floats, three to a pixel. Swapping the line and step strides makes the
    // same loop work down the columns.
    const double scale = double(from) / double(to);
    for (int i = 0; i < to; ++i) {
        const double start = i * scale, end = (i + 1) * scale;
        const int first = int(start);
        // From 5 samples to 2 the scale is 2.5: output 0 covers 0 to 2.5 and takes samples 0, 1
        // and 2 with weights 1, 1 and 0.5, which add up to the scale. The 1e-9 keeps an `end` that
        // is a whole number from drawing in the next sample, and from - 1 bounds the last one.
        const int last = std::min(from - 1, int(end - 1e-9));
        for (int line = 0; line < count; ++line) {
            const float* src = in + size_t(line) * inLine;
            double sum[3] = {0, 0, 0};
            for (int j = first; j <= last; ++j) {
                const double weight = std::min(end, double(j + 1)) - std::max(start, double(j));
                const float* p = src + size_t(j) * inStep;
                sum[0] += p[0] * weight, sum[1] += p[1] * weight, sum[2] += p[2] * weight;
            }
            float* dst = out + size_t(line) * outLine + size_t(i) * outStep;
            for (int c = 0; c < 3; ++c)
                dst[c] = float(sum[c] / scale);
        }
    }
}

} // namespace

RgbImage DecodeImage(const uint8_t* data, size_t size, int atLeast) {
    if (isJpeg(data, size))
        return decodeJpeg(data, size, atLeast);
    if (isPng(data, size))
        return decodePng(data, size);
    throw ImageError("not a JPEG or PNG image");
}

bool IsDecodableImage(const uint8_t* data, size_t size) {
    return isJpeg(data, size) || isPng(data, size);
}

void CheckImageDecodes(const std::vector<uint8_t>& data) {
    (void)DecodeImage(data, 1);
}

void FitWithin(int width, int height, int maxSide, int& outWidth, int& outHeight) {
    outWidth = width;
    outHeight = height;
    if (maxSide <= 0 || (width <= maxSide && height <= maxSide))
        return;
    if (width >= height) {
        outWidth = maxSide;
        // Rounds to the nearest pixel: 3000 x 2000 within 600 gives 600 x 400. For 5000 x 3 within
        // 500 the height would be 0.3 and round to 0, so it is raised to 1.
        outHeight = std::max(1, int((double(height) * maxSide / width) + 0.5));
    } else {
        outHeight = maxSide;
        outWidth = std::max(1, int((double(width) * maxSide / height) + 0.5));
    }
}

RgbImage Downscale(const RgbImage& image, int width, int height) {
    width = std::clamp(width, 1, image.width);
    height = std::clamp(height, 1, image.height);
    const int w = image.width, h = image.height;
    std::vector<float> src(image.pixels.begin(), image.pixels.end());
    // Across first (h lines of w -> width), then down (width columns of h -> height).
    std::vector<float> across(size_t(width) * size_t(h) * 3);
    boxPass(src.data(), across.data(), w, width, h, size_t(w) * 3, 3, size_t(width) * 3, 3);
    // The source floats take four times the bytes of the image and are released before the next
    // buffer is made; clear alone would keep the memory.
    src.clear();
    src.shrink_to_fit();
    std::vector<float> down(size_t(width) * size_t(height) * 3);
    boxPass(across.data(), down.data(), h, height, width, 3, size_t(width) * 3, 3,
            size_t(width) * 3);
    RgbImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(down.size());
    for (size_t i = 0; i < down.size(); ++i)
        out.pixels[i] = uint8_t(std::clamp(down[i] + 0.5f, 0.0f, 255.0f));
    return out;
}

namespace {

struct JpegEncode {
    jpeg_compress_struct cinfo{};
    JpegError err{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

} // namespace

std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 3)
        throw ImageError("no image to encode");
    JpegEncode s;
    s.cinfo.err = jpeg_std_error(&s.err.mgr);
    s.err.mgr.error_exit = jpegErrorExit;
    s.err.mgr.output_message = jpegNoOutput;
    jpeg_create_compress(&s.cinfo);
    std::string failure;
    if (setjmp(s.err.jump) == 0) {
        // Given a null buffer, the library allocates the output with malloc and replaces it as it
        // grows, so buffer and size are final only after jpeg_finish_compress. The caller owns the
        // result, hence std::free.
        jpeg_mem_dest(&s.cinfo, &s.buffer, &s.size);
        s.cinfo.image_width = JDIMENSION(image.width);
        s.cinfo.image_height = JDIMENSION(image.height);
        s.cinfo.input_components = 3;
        s.cinfo.in_color_space = JCS_RGB;
        // Reads in_color_space, which must be set by now. Quality and optimize_coding follow
        // because the defaults would overwrite them.
        jpeg_set_defaults(&s.cinfo);
        jpeg_set_quality(&s.cinfo, std::clamp(quality, 1, 100), TRUE);
        s.cinfo.optimize_coding = TRUE;
        jpeg_start_compress(&s.cinfo, TRUE);
        while (s.cinfo.next_scanline < s.cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(
                image.pixels.data() + size_t(s.cinfo.next_scanline) * size_t(image.width) * 3);
            jpeg_write_scanlines(&s.cinfo, &row, 1);
        }
        jpeg_finish_compress(&s.cinfo);
    } else {
        failure = std::string("JPEG: ") + s.err.message;
    }
    jpeg_destroy_compress(&s.cinfo);
    std::vector<uint8_t> out;
    if (failure.empty() && s.buffer)
        out.assign(s.buffer, s.buffer + s.size);
    std::free(s.buffer);
    if (!failure.empty())
        throw ImageError(failure);
    return out;
}

int JpegExifOrientation(const uint8_t* d, size_t n) {
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return 1;
    size_t pos = 2;
    // The markers up to the first scan: APP1 "Exif\0\0" holds a TIFF structure.
    while (pos + 4 <= n && d[pos] == 0xFF) {
        const uint8_t marker = d[pos + 1];
        if (marker == 0xD9 || marker == 0xDA)
            break;
        const size_t length = (size_t(d[pos + 2]) << 8) | d[pos + 3];
        if (length < 2 || pos + 2 + length > n)
            break;
        const uint8_t* seg = d + pos + 4;
        const size_t segSize = length - 2;
        if (marker == 0xE1 && segSize >= 14 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
            const uint8_t* t = seg + 6;
            const size_t tn = segSize - 6;
            const bool le = t[0] == 'I' && t[1] == 'I';
            if (!le && !(t[0] == 'M' && t[1] == 'M'))
                return 1;
            auto u16 = [&](size_t at) -> unsigned {
                return le ? unsigned(t[at]) | unsigned(t[at + 1]) << 8
                          : unsigned(t[at]) << 8 | unsigned(t[at + 1]);
            };
            auto u32 = [&](size_t at) -> size_t {
                return le ? size_t(t[at]) | size_t(t[at + 1]) << 8 | size_t(t[at + 2]) << 16 |
                                size_t(t[at + 3]) << 24
                          : size_t(t[at]) << 24 | size_t(t[at + 1]) << 16 | size_t(t[at + 2]) << 8 |
                                size_t(t[at + 3]);
            };
            if (u16(2) != 42)
                return 1;
            const size_t ifd = u32(4);
            if (ifd > tn || tn - ifd < 2)
                return 1;
            const unsigned count = u16(ifd);
            for (unsigned k = 0; k < count; ++k) {
                const size_t e = ifd + 2 + size_t(k) * 12;
                if (e + 12 > tn)
                    return 1;
                if (u16(e) == 0x0112 && u16(e + 2) == 3 /* SHORT */) {
                    const unsigned value = u16(e + 8);
                    return value >= 1 && value <= 8 ? int(value) : 1;
                }
            }
            return 1;
        }
        pos += 2 + length;
    }
    return 1;
}

RgbImage Orient(const RgbImage& image, int orientation) {
    if (orientation < 2 || orientation > 8)
        return image;
    const int w = image.width, h = image.height;
    const bool swap = orientation >= 5;
    RgbImage out;
    out.width = swap ? h : w;
    out.height = swap ? w : h;
    out.pixels.resize(image.pixels.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Where the stored pixel (x, y) shows in the upright image.
            int nx = x, ny = y;
            switch (orientation) {
            case 2:
                nx = w - 1 - x;
                break;
            case 3:
                nx = w - 1 - x;
                ny = h - 1 - y;
                break;
            case 4:
                ny = h - 1 - y;
                break;
            case 5:
                nx = y;
                ny = x;
                break;
            case 6:
                nx = h - 1 - y;
                ny = x;
                break;
            case 7:
                nx = h - 1 - y;
                ny = w - 1 - x;
                break;
            case 8:
                nx = y;
                ny = w - 1 - x;
                break;
            }
            std::memcpy(out.pixels.data() + (size_t(ny) * size_t(out.width) + size_t(nx)) * 3,
                        image.pixels.data() + (size_t(y) * size_t(w) + size_t(x)) * 3, 3);
        }
    }
    return out;
}

} // namespace tavrin
