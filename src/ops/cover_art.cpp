// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/cover_art.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "ops/image_codec.h"
#include "ops/write_tags.h"
#include "platform/ascii.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/temp_file.h"
#include "tags/id3v2_access.h"
#include "tags/image_type.h"

namespace tavrin {
namespace {

std::string namesText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// What a folder gives: its picture, or why it gives none.
struct FolderCover {
    // Meaningful only while `failure` is empty; a step tests `failure` first.
    CoverPicture picture;
    std::string failure;
};

} // namespace

std::string FindFolderImage(const std::string& folder, const std::vector<std::string>& names) {
    std::vector<std::string> entries;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_regular_file(typeEc))
            entries.push_back(it->path().filename().string());
    }
    std::sort(entries.begin(), entries.end());
    for (const std::string& wanted : names) {
        const std::string key = AsciiLowered(wanted);
        for (const std::string& entry : entries)
            if (AsciiLowered(entry) == key)
                return (std::filesystem::path(folder) / entry).string();
    }
    return {};
}

CoverPicture PrepareCover(const std::string& imagePath, int maxSize) {
    CoverPicture cover;
    cover.data = ReadPictureFile(imagePath);
    if (cover.data.empty())
        throw FileError::refused("the image " + imagePath + " is empty", imagePath);
    const std::string name = BaseName(imagePath);
    cover.mimeType =
        PictureMimeType(name.size() > 4 ? name.substr(name.size() - 4) : name, cover.data);
    const auto size = ImageSizeFromHeader(cover.data.data(), cover.data.size());
    const bool fits = maxSize <= 0 || (size && size->width <= maxSize && size->height <= maxSize);
    if (fits || !IsDecodableImage(cover.data)) {
        // Embedded as it is (or not at all): the whole image must decode all the same.
        CheckImageToEmbed(imagePath, cover.data, cover.mimeType);
        if (fits)
            return cover;
    }
    RgbImage image;
    try {
        // A photo's EXIF orientation is turned into its pixels: the new JPEG has no EXIF.
        image = Orient(DecodeImage(cover.data, maxSize), JpegExifOrientation(cover.data));
    } catch (const ImageError& e) {
        if (IsDecodableImage(cover.data))
            throw UnreadableImage(imagePath, e.what());
        throw FileError::refused("cannot scale the image " + imagePath + ": " + e.what(),
                                 imagePath);
    }
    try {
        int width = 0, height = 0;
        FitWithin(image.width, image.height, maxSize, width, height);
        cover.data = EncodeJpeg(Downscale(image, width, height), 90);
        cover.mimeType = "image/jpeg";
    } catch (const ImageError& e) {
        throw FileError::refused("cannot scale the image " + imagePath + ": " + e.what(),
                                 imagePath);
    }
    return cover;
}

TagOperation CoverFromFolderOperation(const CoverFromFolderOptions& options) {
    // One entry per folder, shared by the steps of one run (and of its plan).
    auto folders = std::make_shared<std::map<std::string, FolderCover>>();
    return {"Tagged Cover", ListId::v2, [folders, options](const StepTarget& target) {
                const std::string& path = target.filePath;
                if (!HasMp3Extension(path))
                    return; // a file that fails the ".mp3" rule is never changed
                // The folder comes from namePath, while the tag is read and written at filePath;
                // the two paths of a target may differ.
                const std::string folder = ParentFolder(target.namePath);
                auto found = folders->find(folder);
                if (found == folders->end()) {
                    FolderCover cover;
                    const std::string image = FindFolderImage(folder, options.names);
                    if (image.empty()) {
                        cover.failure =
                            "No cover image in the folder (" + namesText(options.names) + ")";
                    } else {
                        // A failure is stored as text and not thrown here, so the other files of
                        // the folder fail with the same reason without the image being read again.
                        try {
                            cover.picture = PrepareCover(image, options.maxSize);
                        } catch (const FileError& e) {
                            // The error's own reason comes first, then the system's text when
                            // there is an error number, and last the text for the general cause.
                            cover.failure = !e.reason().empty()
                                                ? e.reason()
                                                : "cannot read the image " + image + ": " +
                                                      (e.osErrno() != 0 ? OsErrorText(e.osErrno())
                                                                        : FileCauseText(e.cause()));
                        }
                    }
                    found = folders->emplace(folder, std::move(cover)).first;
                }
                const FolderCover& cover = found->second;
                if (!cover.failure.empty())
                    throw FileError::refused(cover.failure, target.namePath);
                const Id3v2Picture existing = GetPictureOfType(path, kFrontCover);
                const auto fronts =
                    std::count(existing.typesInTag.begin(), existing.typesInTag.end(), kFrontCover);
                // Exactly one front cover must be present and both its bytes and MIME type must
                // match. A file with duplicates is rewritten even if the picture returned is the
                // right one.
                if (fronts == 1 && existing.data == cover.picture.data &&
                    existing.mimeType == cover.picture.mimeType)
                    return; // that cover already
                Id3v2Changes changes;
                // Queues one removal for each front cover beyond the first: three give two
                // removals, one or none give no removal. The new picture is then added in the same
                // set of changes, so the tag is written once.
                for (auto i = fronts; i > 1; --i)
                    changes.removePictureType(kFrontCover);
                changes.addPicture(cover.picture.data, cover.picture.mimeType, kFrontCover, "");
                // Left until a change is certain, so a file that already has the cover keeps its
                // permissions.
                MakeWritable(path);
                ApplyId3v2Changes(path, changes);
            }};
}

bool HasFrontCover(const std::string& path) {
    const Id3v2Picture picture = GetPictureOfType(path, kFrontCover);
    // A picture frame without bytes counts as no cover, the same rule ExtractFrontCover follows.
    return picture.found && !picture.data.empty();
}

CoverExtraction ExtractFrontCover(const std::string& path, const std::string& toFolder) {
    CoverExtraction result;
    const Id3v2Picture picture = GetPictureOfType(path, kFrontCover);
    if (!picture.found || picture.data.empty())
        return result;
    const std::string ext = PictureFileExtension(picture.mimeType, picture.data);
    if (toFolder.empty()) {
        result.imagePath = ParentFolder(path) + "/cover." + ext;
    } else {
        std::string stem = BaseName(path);
        // A dot in first place is not taken as the start of an extension: "a.b.mp3" gives "a.b",
        // but ".mp3" stays whole and does not become an empty name.
        const size_t dot = stem.rfind('.');
        if (dot != std::string::npos && dot > 0)
            stem.resize(dot);
        result.imagePath = toFolder + (toFolder.back() == '/' ? "" : "/") + stem + "." + ext;
    }
    try {
        SaveImageFile(result.imagePath, picture.data, false);
        result.outcome = CoverExtraction::written;
    } catch (const FileError& e) {
        // Only a name already in use is an ordinary outcome; other failures go on to the caller.
        if (e.osErrno() != EEXIST)
            throw;
        result.outcome = CoverExtraction::exists;
    }
    return result;
}

void SaveImageFile(const std::string& path, const std::vector<uint8_t>& data, bool replace) {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // existing file.
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) {
        if (!replace)
            throw FileError::fromErrno(EEXIST, path);
        AtomicReplace(path, [&](int fd) { WriteAllAt(fd, data.data(), data.size(), 0, path); });
        return;
    }
    // Made in the target's own folder, so the final move stays within one file system and does not
    // need to copy data.
    TempFile temp(ParentFolder(path), BaseName(path), path);
    if (::fchmod(temp.fd(), 0644) != 0)
        throw FileError::fromErrno(errno, path);
    WriteAllAt(temp.fd(), data.data(), data.size(), 0, path);
    // The bytes are synced before the move, so the final name cannot appear after a crash with its
    // content still unwritten. The folder is synced afterwards to make the new name itself last.
    SyncToDisk(temp.fd(), path);
    temp.close();
    // The move fails with EEXIST when a file took the name meanwhile: it is never replaced.
    MoveFileNoReplace(temp.path(), path);
    // Called only once the move has succeeded; an earlier exception leaves the temporary file
    // unmarked.
    temp.keep(path);
    SyncFolder(ParentFolder(path));
}

} // namespace tavrin
