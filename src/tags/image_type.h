// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Image types in one place: the signatures that tell an image's type from its first bytes, the
// MIME types and file extensions that name each type, and the pixel size an image's header
// gives. The picture page, the cover commands, the image decoder and the tag reader all ask here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

// The image types Tavrin recognises by their bytes.
enum class ImageKind { none, jpeg, png, gif, webp, bmp, tiff };

// The type the first bytes of an image show: JPEG (FF D8 FF), PNG (its 8-byte signature),
// GIF ("GIF8"), WebP ("RIFF" .... "WEBP"), BMP ("BM"), TIFF ("II*\0", "MM\0*").
ImageKind ImageKindOf(const uint8_t* data, size_t size);

// The registered MIME type of a kind ("image/jpeg"); "" for none.
std::string MimeOfImageKind(ImageKind kind);

// The type the first bytes of an image show, as a MIME type; "" when they show none.
std::string SniffImageType(const std::vector<uint8_t>& data);

// The registered type of an image file extension (no dot, any case: "JPG", "jpeg", "jpe",
// "png", "gif", "bmp", "webp", "tif", "tiff"); "" when unknown.
std::string MimeOfImageExtension(const std::string& ext);

// The extension a file of an image MIME type gets (any case; "image/png" -> "png",
// "image/jpeg" and "image/jpg" -> "jpg", "image/tiff" -> "tif", "image/x-ms-bmp" -> "bmp");
// "" when the type is not one of those.
std::string ExtensionOfImageMime(const std::string& mimeType);

// The MIME type the picture page stores for a picture. `pictureExt` is the end of the image
// file's name (its last four characters) or the MIME type of a picture read from a tag;
// `data` the picture's bytes. A known image extension gives its registered type (.jpg and
// .jpeg: "image/jpeg", .png: "image/png", also .gif, .bmp, .webp, .tif); a name that says
// nothing gives the type the bytes show (JPEG, PNG, GIF, WebP, BMP, TIFF), and failing that
// "image/" + the name's last three characters. A stored MIME type is kept ("image/jpg" becomes
// "image/jpeg").
std::string PictureMimeType(const std::string& pictureExt, const std::vector<uint8_t>& data = {});

// The extension of a picture's file by its MIME type ("image/png" -> "png"); a type that says
// nothing takes the type the bytes show; "jpg" when neither does.
std::string PictureFileExtension(const std::string& mimeType, const std::vector<uint8_t>& data);

// ---- Pixel size

// The pixel size of an image read from its header alone (no decoding): JPEG (the first frame
// header), PNG (IHDR), GIF (logical screen) and BMP. Cheap enough to run on every picture the
// window shows; never reads past `size`.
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
