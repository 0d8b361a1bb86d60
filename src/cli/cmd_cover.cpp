// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli cover: front covers in bulk - from an image in each file's folder, saved as image
// files, or the files that have none.
#include <cstdio>
#include <functional>
#include <string>

#include "cli/batch_command.h"
#include "ops/cover_art.h"
#include "platform/file_error.h"

namespace tavrin::cli {
namespace {

// Handles front covers in three modes, one per run. runCover checks the option combination first
// and then picks the mode. Embedding builds an operation for the shared tag runner, while
// extracting and listing go through forEachFile, which loads the files itself, calls the mode's
// callback for each path and turns a FileError into an ERROR line and exit status 1. The helper
// here splits the --names list for the embedding mode.
std::vector<std::string> splitNames(const std::string& text) {
    std::vector<std::string> names;
    size_t pos = 0;
    // The <= lets one more pass run after a trailing comma: for "a," the second pass starts at 2,
    // the size of the text, finds an empty name and refuses it. An empty text is refused the same
    // way, so the result holds at least one name.
    while (pos <= text.size()) {
        size_t end = text.find(',', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(pos, end - pos);
        const size_t first = name.find_first_not_of(' ');
        const size_t last = name.find_last_not_of(' ');
        // A name of blanks alone has no first character to keep and becomes empty, which the next
        // test refuses.
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
        if (name.empty() || name.find('/') != std::string::npos)
            throw UsageError("--names: \"" + name + "\" is not a file name");
        names.push_back(name);
        pos = end + 1;
    }
    return names;
}

int fromFolder(Context& ctx) {
    CoverFromFolderOptions options;
    if (ctx.args.has("names"))
        options.names = splitNames(ctx.args.value("names"));
    if (ctx.args.has("max-size")) {
        const std::string text = ctx.args.value("max-size");
        size_t used = 0;
        int value = 0;
        try {
            value = std::stoi(text, &used);
        } catch (const std::exception&) {
            // Covers text that is no number and a number too large for int; zero makes the test
            // below fail.
            used = 0;
        }
        // used must reach the end of the text: "300px" parses as 300 with used 3 of 5 and is
        // refused. The test for 0 catches the empty text, whose size is 0 too.
        if (used != text.size() || used == 0 || value < 1 || value > 65535)
            throw UsageError("--max-size must be a number of pixels from 1 to 65535");
        options.maxSize = value;
    }
    return RunTagCommand(ctx, CoverFromFolderOperation(options));
}

void printLine(const std::string& status, const std::string& path) {
    const std::string line = status + "\t" + path + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// Runs `work` on every loaded file in file-name order; a file that cannot be read gets the
// line "ERROR: ...", a tab, its path. Exit status 1 when a file failed.
int forEachFile(Context& ctx, const std::function<void(const std::string& path)>& work) {
    TrackCatalogue cat;
    LoadPaths(ctx, cat, ListId::v2, LoadFor::reading);
    int status = exitOk;
    for (int row : AllRows(cat, ListId::v2)) {
        const std::string path = RowPath(cat, ListId::v2, row);
        try {
            work(path);
        } catch (const FileError&) {
            printLine(statusText(FailureState(std::current_exception())), path);
            status = exitRowFailed;
        }
    }
    return status;
}

int extract(Context& ctx) {
    const std::string toFolder =
        ctx.args.has("to-folder") ? AbsolutePath(ctx.args.value("to-folder")) : "";
    if (ctx.args.has("to-folder") && ctx.args.value("to-folder").empty())
        throw UsageError("--to-folder needs a folder");
    return forEachFile(ctx, [&](const std::string& path) {
        const CoverExtraction e = ExtractFrontCover(path, toFolder);
        switch (e.outcome) {
        case CoverExtraction::written:
            if (!ctx.quiet())
                printLine("OK: wrote " + e.imagePath, path);
            break;
        case CoverExtraction::exists:
            printLine("SKIP: " + e.imagePath + " exists", path);
            break;
        case CoverExtraction::noCover:
            printLine("SKIP: no front cover", path);
            break;
        }
    });
}

int listMissing(Context& ctx) {
    // A file that cannot be read appears here as the ERROR line of forEachFile, and the exit
    // status tells of it.
    return forEachFile(ctx, [](const std::string& path) {
        if (!HasFrontCover(path))
            std::printf("%s\n", path.c_str());
    });
}

int runCover(Context& ctx) {
    // Each flag counts as 0 or 1: no mode gives 0, --extract with --list-missing gives 2, and both
    // sums are refused.
    const int modes = int(ctx.args.has("from-folder")) + int(ctx.args.has("extract")) +
                      int(ctx.args.has("list-missing"));
    if (modes != 1)
        throw UsageError("cover needs exactly one of --from-folder, --extract, --list-missing");
    if (!ctx.args.has("from-folder") && (ctx.args.has("names") || ctx.args.has("max-size")))
        throw UsageError("--names and --max-size go with --from-folder");
    if (!ctx.args.has("extract") && ctx.args.has("to-folder"))
        throw UsageError("--to-folder goes with --extract");
    // Extracting writes image files and has no dry run, so the option is refused instead of being
    // ignored.
    if (!ctx.args.has("from-folder") && (ctx.args.has("dry-run") || ctx.args.has("preserve-times")))
        throw UsageError("--dry-run and --preserve-times go with --from-folder");
    if (ctx.args.has("from-folder"))
        return fromFolder(ctx);
    if (ctx.args.has("extract"))
        return extract(ctx);
    // Exactly one mode is set and the other two are ruled out, so --list-missing remains.
    return listMissing(ctx);
}

const Registration reg({
    "cover",
    "Front covers in bulk: embed each folder's cover image, save covers as files, list files "
    "without one",
    {
        {"from-folder", "", "embed the cover image of each file's folder as its front cover"},
        {"names", "N,N,...",
         "with --from-folder: the image names looked for, in this order, letter case ignored "
         "(default cover.jpg,folder.jpg,front.jpg)"},
        {"max-size", "PIXELS",
         "with --from-folder: scale a larger image down to fit PIXELS x PIXELS (aspect ratio "
         "kept; stored as a JPEG of quality 90)"},
        {"extract", "", "save each file's front cover as an image file (never replacing one)"},
        {"to-folder", "DIR",
         "with --extract: save into DIR, each cover named after its file, instead of cover.jpg "
         "beside the file"},
        {"list-missing", "", "print the files that have no front cover, one path a line"},
        PreserveTimesOption(),
        DryRunOption(),
    },
    "--from-folder: each file's ID3v2 tag gets, as its front cover (picture type 3), the first\n"
    "image of its own folder named by --names; its front covers are replaced, its other\n"
    "pictures kept. A folder's image is read once. A file whose folder has no such image fails\n"
    "with the reason in its Status and is left unchanged, as does one whose image does not\n"
    "decode completely (a cut or damaged JPEG or PNG), scaled or not. Prints each file's Status\n"
    "and path.\n"
    "--extract: writes each file's front cover into its folder as cover.jpg or cover.png (by the\n"
    "picture's MIME type; also .gif, .bmp, .webp, .tif). A name that is taken is never\n"
    "replaced, so in a folder of one album the first cover is written and the other files say\n"
    "that it exists. One line per file: \"OK: wrote IMAGE\", \"SKIP: IMAGE exists\" or\n"
    "\"SKIP: no front cover\", a tab, the file's path.\n"
    "--list-missing: prints the paths of the files without a front cover.",
    &runCover,
});

} // namespace
} // namespace tavrin::cli
