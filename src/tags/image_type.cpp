// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/image_type.h"
#include "platform/ascii.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>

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
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (d[pos] != 0xFF)
            return std::nullopt;
        const uint8_t marker = d[pos + 1];
        if (marker == 0xFF) { // fill byte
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
        if (length < 2)
            return std::nullopt;
        if (isFrameHeader(marker)) {
            // length(2) precision(1) height(2) width(2)
            if (pos + 9 > size || length < 7)
                return std::nullopt;
            return sized(be16(d + pos + 7), be16(d + pos + 5));
        }
        pos += 2 + length;
    }
    return std::nullopt;
}

} // namespace

// ---- Types

namespace {

// Every name of every type: the extensions (the first is the one a new file gets) and the
// MIME types (the first is the registered one; the others are read as it).
struct ImageNames {
    ImageKind kind;
    std::initializer_list<const char*> extensions;
    std::initializer_list<const char*> mimeTypes;
};
const ImageNames kImageNames[] = {
    {ImageKind::jpeg, {"jpg", "jpeg", "jpe"}, {"image/jpeg", "image/jpg"}},
    {ImageKind::png, {"png"}, {"image/png"}},
    {ImageKind::gif, {"gif"}, {"image/gif"}},
    {ImageKind::bmp, {"bmp"}, {"image/bmp", "image/x-ms-bmp"}},
    {ImageKind::webp, {"webp"}, {"image/webp"}},
    {ImageKind::tiff, {"tif", "tiff"}, {"image/tiff"}},
};

const ImageNames* NamesOf(ImageKind kind) {
    for (const ImageNames& n : kImageNames)
        if (n.kind == kind)
            return &n;
    return nullptr;
}

} // namespace

ImageKind ImageKindOf(const uint8_t* d, size_t size) {
    auto starts = [&](std::initializer_list<uint8_t> sig, size_t at = 0) {
        return d && size >= at + sig.size() && std::equal(sig.begin(), sig.end(), d + at);
    };
    if (starts({0xFF, 0xD8, 0xFF}))
        return ImageKind::jpeg;
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return ImageKind::png;
    if (starts({'G', 'I', 'F', '8'}))
        return ImageKind::gif;
    if (starts({'R', 'I', 'F', 'F'}) && starts({'W', 'E', 'B', 'P'}, 8))
        return ImageKind::webp;
    if (starts({'B', 'M'}))
        return ImageKind::bmp;
    if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}))
        return ImageKind::tiff;
    return ImageKind::none;
}

std::string MimeOfImageKind(ImageKind kind) {
    const ImageNames* n = NamesOf(kind);
    return n ? std::string(*n->mimeTypes.begin()) : std::string();
}

std::string SniffImageType(const std::vector<uint8_t>& data) {
    return MimeOfImageKind(ImageKindOf(data.data(), data.size()));
}

std::string MimeOfImageExtension(const std::string& ext) {
    const std::string lower = AsciiLowered(ext);
    for (const ImageNames& n : kImageNames)
        for (const char* e : n.extensions)
            if (lower == e)
                return *n.mimeTypes.begin();
    return std::string();
}

std::string ExtensionOfImageMime(const std::string& mimeType) {
    const std::string lower = AsciiLowered(mimeType);
    for (const ImageNames& n : kImageNames)
        for (const char* m : n.mimeTypes)
            if (lower == m)
                return *n.extensions.begin();
    return std::string();
}

std::string PictureMimeType(const std::string& pictureExt, const std::vector<uint8_t>& data) {
    const std::string lower = AsciiLowered(pictureExt);
    const size_t slash = lower.rfind('/');
    if (slash != std::string::npos) {
        // A type read from a tag is kept as stored; only the common "image/jpg" is mended.
        if (lower.substr(slash + 1) == "jpg")
            return "image/jpeg";
        return pictureExt;
    }
    // The end of a file name: its extension, if it has one in those characters.
    const size_t dot = lower.rfind('.');
    std::string ext = dot == std::string::npos ? lower : lower.substr(dot + 1);
    std::string mime = MimeOfImageExtension(ext);
    if (mime.empty())
        mime = SniffImageType(data);
    if (!mime.empty())
        return mime;
    // Neither the name nor the bytes say: "image/" and the last three characters of the name.
    return "image/" + (lower.size() > 3 ? lower.substr(lower.size() - 3) : lower);
}

std::string PictureFileExtension(const std::string& mimeType, const std::vector<uint8_t>& data) {
    std::string ext = ExtensionOfImageMime(mimeType);
    if (ext.empty())
        ext = ExtensionOfImageMime(PictureMimeType("", data));
    return ext.empty() ? "jpg" : ext;
}

// ---- Pixel size

std::optional<ImageSize> ImageSizeFromHeader(const uint8_t* d, size_t size) {
    if (!d)
        return std::nullopt;
    switch (ImageKindOf(d, size)) {
    case ImageKind::jpeg:
        if (size >= 4)
            return jpegSize(d, size);
        return std::nullopt;
    case ImageKind::png:
        if (size >= 24 && std::equal(d + 12, d + 16, "IHDR"))
            return sized(be32(d + 16), be32(d + 20));
        return std::nullopt;
    case ImageKind::gif:
        if (size >= 10)
            return sized(le16(d + 6), le16(d + 8));
        return std::nullopt;
    case ImageKind::bmp: {
        if (size < 26)
            return std::nullopt;
        const int32_t w = int32_t(le32(d + 18));
        const int32_t h = int32_t(le32(d + 22)); // negative: a top-down bitmap
        if (w <= 0 || h == INT32_MIN)
            return std::nullopt;
        return sized(uint32_t(w), uint32_t(std::abs(h)));
    }
    default:
        return std::nullopt;
    }
}

std::string ImageSizeText(const ImageSize& size) {
    return std::to_string(size.width) + "\u00D7" + std::to_string(size.height);
}

} // namespace tavrin
