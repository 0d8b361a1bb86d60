// SPDX-License-Identifier: GPL-3.0-or-later
// Image types: signatures, the MIME types and extensions that name them, and that the image
// decoder, the tag reader and the picture page agree on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops/image_codec.h"
#include "support/image_fixture.h"
#include "tags/image_type.h"

namespace tavrin {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ImageType, SignaturesAndTheirNearMisses) {
    const struct {
        const char* what;
        Bytes bytes;
        ImageKind kind;
        const char* mime;
    } cases[] = {
        {"JPEG", {0xFF, 0xD8, 0xFF}, ImageKind::jpeg, "image/jpeg"},
        {"JPEG cut before its third byte", {0xFF, 0xD8}, ImageKind::none, ""},
        {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ImageKind::png, "image/png"},
        {"PNG with a line feed for the CR",
         {0x89, 'P', 'N', 'G', 0x0A, 0x0A, 0x1A, 0x0A},
         ImageKind::none,
         ""},
        {"GIF", {'G', 'I', 'F', '8', '9', 'a'}, ImageKind::gif, "image/gif"},
        {"WebP",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'},
         ImageKind::webp,
         "image/webp"},
        {"RIFF that is no WebP",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
         ImageKind::none,
         ""},
        {"BMP", {'B', 'M'}, ImageKind::bmp, "image/bmp"},
        {"TIFF, little-endian", {'I', 'I', 42, 0}, ImageKind::tiff, "image/tiff"},
        {"TIFF, big-endian", {'M', 'M', 0, 42}, ImageKind::tiff, "image/tiff"},
        {"TIFF with the wrong byte order mark", {'I', 'I', 0, 42}, ImageKind::none, ""},
        {"nothing", {}, ImageKind::none, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageKindOf(c.bytes.data(), c.bytes.size()), c.kind) << c.what;
        EXPECT_EQ(SniffImageType(c.bytes), c.mime) << c.what;
    }
    EXPECT_EQ(ImageKindOf(nullptr, 0), ImageKind::none);
}

TEST(ImageType, MimeTypesAndExtensionsBothWays) {
    const struct {
        const char* ext;
        const char* mime;
    } byExtension[] = {
        {"jpg", "image/jpeg"},
        {"JPEG", "image/jpeg"},
        {"jpe", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"webp", "image/webp"},
        {"tif", "image/tiff"},
        {"Tiff", "image/tiff"},
        {"txt", ""},
        {"", ""},
    };
    for (const auto& c : byExtension)
        EXPECT_EQ(MimeOfImageExtension(c.ext), c.mime) << c.ext;

    const struct {
        const char* mime;
        const char* ext;
    } byMime[] = {
        {"image/jpeg", "jpg"},  {"IMAGE/JPG", "jpg"},
        {"image/png", "png"},   {"image/gif", "gif"},
        {"image/bmp", "bmp"},   {"image/x-ms-bmp", "bmp"},
        {"image/webp", "webp"}, {"image/tiff", "tif"},
        {"image/svg+xml", ""},  {"", ""},
    };
    for (const auto& c : byMime)
        EXPECT_EQ(ExtensionOfImageMime(c.mime), c.ext) << c.mime;

    // Every type a signature shows has a file extension that names the same type again.
    for (ImageKind kind : {ImageKind::jpeg, ImageKind::png, ImageKind::gif, ImageKind::webp,
                           ImageKind::bmp, ImageKind::tiff}) {
        const std::string mime = MimeOfImageKind(kind);
        ASSERT_FALSE(mime.empty());
        EXPECT_EQ(MimeOfImageExtension(ExtensionOfImageMime(mime)), mime);
    }
    EXPECT_EQ(MimeOfImageKind(ImageKind::none), "");
}

TEST(ImageType, AFileExtensionComesFromTheTypeElseTheBytesElseJpg) {
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(PictureFileExtension("image/gif", png), "gif"); // the stored type wins
    EXPECT_EQ(PictureFileExtension("application/octet-stream", png), "png");
    EXPECT_EQ(PictureFileExtension("", {'B', 'M'}), "bmp");
    EXPECT_EQ(PictureFileExtension("", {}), "jpg");
}

TEST(ImageType, TheDecoderReadsWhatTheSignaturesCallJpegOrPng) {
    const Bytes jpeg = test::JpegImage(4, 3);
    const Bytes png = test::PngImage(2, 5);
    EXPECT_EQ(ImageKindOf(jpeg.data(), jpeg.size()), ImageKind::jpeg);
    EXPECT_EQ(ImageKindOf(png.data(), png.size()), ImageKind::png);
    EXPECT_TRUE(IsDecodableImage(jpeg.data(), jpeg.size()));
    EXPECT_TRUE(IsDecodableImage(png.data(), png.size()));
    EXPECT_EQ(ImageSizeFromHeader(jpeg.data(), jpeg.size()), (ImageSize{4, 3}));
    EXPECT_EQ(ImageSizeFromHeader(png.data(), png.size()), (ImageSize{2, 5}));
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 7, 0, 9, 0};
    EXPECT_FALSE(IsDecodableImage(gif.data(), gif.size()));
    EXPECT_EQ(ImageSizeFromHeader(gif.data(), gif.size()), (ImageSize{7, 9}));
}

} // namespace
} // namespace tavrin
