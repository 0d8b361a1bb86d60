#include "ops/clean_filenames.h"

#include <cerrno>

#include "ops/custom_format_ops.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"

namespace tavrin {

std::string CleanedFileName(const std::string& path, const CCaseCorrector& corrector) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t cut = file.size() >= 4 ? file.size() - 4 : 0;
    std::string name = file.substr(0, cut);
    std::string extension = file.substr(cut);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    std::string cleaned = corrector.CorrectCase(name);
    if (cleaned.empty())
        cleaned = name; // never a nameless (hidden) ".mp3"
    return folder + cleaned + extension;
}

std::string CleanFileName(const std::string& path, const CCaseCorrector& corrector) {
    const std::string newPath = CleanedFileName(path, corrector);
    MakeWritable(path);
    if (newPath == path)
        return newPath;
    try {
        MoveFileNoReplace(path, newPath);
    } catch (const FileError& e) {
        throw OsFailure(e.osErrno() != 0 ? e.osErrno() : EIO);
    }
    return newPath;
}

bool CleanFileNames(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                    const CCaseCorrector& corrector) {
    BatchOptions options;
    options.refreshRows = false;
    options.restoreTimes = false;
    return RunBatch(
        ctx, list, rows, "Cleaned Filename",
        [&](BatchItem& item) {
            std::string newPath = CleanFileName(item.path, corrector);
            SetFilePath(ctx.cat, ctx.cat.indexOfRow(list, item.row), newPath);
            item.path = newPath;
        },
        options);
}

} // namespace tavrin
