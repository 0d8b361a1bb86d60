// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli picture: Write Tags on the Picture tab.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "cli/batch_command.h"
#include "ops/write_tags.h"
#include "platform/file_error.h"

namespace tavrin::cli {
namespace {

// Checks the image and the picture options once, then embeds that picture in every file of the
// batch. The checks come first so that a bad image or type ends the command before a catalogue is
// involved. The image's bytes are not read here: PictureInput carries its path, size, extension
// and type, and the changing and the planning callback share that one object by reference.
int runPicture(Context& ctx) {
    if (!ctx.args.has("image"))
        throw UsageError("picture needs --image F");
    PictureInput picture;
    picture.pictureFile = ctx.args.value("image");
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is accepted and the size is that of
    // its target.
    if (::stat(picture.pictureFile.c_str(), &st) != 0)
        throw UsageError("cannot read the image \"" + picture.pictureFile +
                         "\": " + OsErrorText(errno));
    // stat also succeeds for folders and devices, whose st_size is not the length of a picture, so
    // this test must come before the size is used.
    if (!S_ISREG(st.st_mode))
        throw UsageError("the image \"" + picture.pictureFile + "\" is not a file");
    if (st.st_size == 0)
        throw UsageError("the image \"" + picture.pictureFile + "\" is empty");
    picture.pictureSize = static_cast<uint64_t>(st.st_size);
    // As the picture page takes it: the last four characters of the file name.
    const std::string& f = picture.pictureFile;
    // The cut is by length, not at the dot: "cover.jpg" gives ".jpg" but "cover.jpeg" gives
    // "jpeg". Code that reads pictureExt has to expect both forms. A path of four characters or
    // fewer is taken whole, which also keeps the subtraction from wrapping.
    picture.pictureExt = f.size() > 4 ? f.substr(f.size() - 4) : f;

    // This value stays when --type is absent, and the help text of the option names the same
    // default.
    picture.pictureType = 3;
    if (ctx.args.has("type")) {
        const std::string t = ctx.args.value("type");
        const bool digits =
            !t.empty() && t.size() <= 2 &&
            std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
        // At most two digits reach std::stoi, so it cannot overflow. "07" gives 7, and "21" is
        // refused by the upper bound.
        if (!digits || std::stoi(t) > 20)
            throw UsageError("--type must be a picture type from 0 to 20");
        picture.pictureType = std::stoi(t);
    }
    picture.pictureDescription = ctx.args.value("description");
    return RunBatchCommand(
        ctx, ListId::v2,
        [&](BatchContext& batch, const std::vector<int>& rows) {
            return TagPicture(batch, rows, picture);
        },
        [&](TrackCatalogue& cat, const std::vector<int>& rows) {
            return PlanTagOperation(cat, PictureOperation(picture), rows);
        });
}

const Registration reg({
    "picture",
    "Write Tags on the Picture tab: a picture into every file's ID3v2 tag",
    {
        {"image", "F", "the image file to embed"},
        {"type", "N", "the picture type, 0..20 (default 3, front cover; 0 other, 4 back cover)"},
        {"description", "D", "the picture's description (default none)", true},
        PreserveTimesOption(),
        DryRunOption(),
    },
    "Embeds the image into each file's ID3v2 tag, replacing the first picture of the same\n"
    "type. The MIME type follows the image's name (cover.jpg and cover.jpeg: image/jpeg,\n"
    "cover.png: image/png; also .gif, .bmp, .webp, .tif); a name without a known extension\n"
    "takes the type the image's bytes show. A JPEG or PNG must decode completely: a cut or\n"
    "damaged image fails every file (\"the image cannot be read: F: cause\") and changes nothing.\n"
    "Prints one line per file: its status (OK or ERROR: ...), a tab, its path.",
    &runPicture,
});

} // namespace
} // namespace tavrin::cli
