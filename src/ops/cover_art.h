// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Covers in bulk: the front cover (picture type 3) of each selected file from an image in the
// file's own folder, the front covers saved as image files, the files without one.
//
//   TagOperation op = CoverFromFolderOperation({.names = {...}, .maxSize = 1000});
//   RunTagOperation(ctx, op, rows);          // or PlanTagOperation for a preview / --dry-run
//   CoverExtraction e = ExtractFrontCover(path, {}); // cover.jpg beside the file
#include <cstdint>
#include <string>
#include <vector>

#include "ops/batch_plan.h"
#include "tags/image_type.h" // PictureFileExtension

namespace tavrin {

inline constexpr int kFrontCover = 3; // the ID3v2 picture type "Cover (front)"

struct CoverFromFolderOptions {
    // The image names looked for, in this order; letter case does not matter.
    std::vector<std::string> names = {"cover.jpg", "folder.jpg", "front.jpg"};
    // A picture with a side longer than this is scaled down to fit maxSize x maxSize (aspect
    // ratio kept) and stored as a JPEG of quality 90; 0: embedded as it is.
    int maxSize = 0;
};

// The first of `names` found in `folder` (letter case ignored; among names that differ only
// in case, the first in byte order), as a full path; empty when there is none. A folder that
// cannot be read has none.
std::string FindFolderImage(const std::string& folder, const std::vector<std::string>& names);

// The picture as it is embedded: the image's bytes (re-encoded when scaled down) and MIME type.
struct CoverPicture {
    std::vector<uint8_t> data;
    std::string mimeType;
};
// Reads the image and scales it down when `maxSize` asks for it. Throws FileError: the file
// cannot be read, the image does not decode ("the image cannot be read: PATH: cause", also
// when it is embedded as it is: CheckImageToEmbed), or it cannot be scaled (a GIF, say).
CoverPicture PrepareCover(const std::string& imagePath, int maxSize);

// The batch "Tagged Cover" over the ID3v2.x list: each file gets the image of its folder as
// its front cover, replacing its front covers (every APIC of type 3); other pictures stay.
// A folder's image is read (and scaled) once. A file whose folder has no such image, or
// whose image cannot be used, fails with the reason in its Status and is not changed; a file
// whose only front cover is that picture already is left as it is.
TagOperation CoverFromFolderOperation(const CoverFromFolderOptions& options);

// True when the file's ID3v2 tag has a front cover with data.
bool HasFrontCover(const std::string& path);

struct CoverExtraction {
    enum Outcome { written, exists, noCover } outcome = noCover;
    std::string imagePath; // the file written, or the one that was in the way
};
// Saves the file's front cover: into its own folder as "cover.<ext>" when `toFolder` is empty,
// else into `toFolder` named after the file ("Song.mp3" -> "Song.<ext>"). An existing file is
// never replaced (outcome `exists`). Throws FileError when the file cannot be read or the
// image cannot be written.
CoverExtraction ExtractFrontCover(const std::string& path, const std::string& toFolder);

// Writes `data` as the file `path`, complete or not at all (a temporary file beside it, synced,
// then moved into place). Without `replace` an existing file is left alone and the call throws
// FileError with EEXIST; with it the file is replaced in one step. Throws FileError.
void SaveImageFile(const std::string& path, const std::vector<uint8_t>& data, bool replace);

} // namespace tavrin
