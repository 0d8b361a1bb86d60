// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/file_commands.h"

#include <climits>
#include <limits.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <unordered_set>

#include "catalogue/file_kind.h"
#include "ops/batch_loop.h"
#include "ops/custom_format_ops.h" // SetFilePath
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/path.h"

namespace tavrin {

// Returns 0 or an errno value that can go straight into a row's state. The length counts bytes, so
// an accented letter in UTF-8 uses two or more.
int CheckNewFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return EINVAL;
    // A slash would move the file to another folder, and a NUL would cut the name short in a
    // system call.
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return EINVAL;
    if (name.size() > NAME_MAX)
        return ENAMETOOLONG;
    return 0;
}

std::string NameKeepingExtension(const std::string& oldName, const std::string& typedName) {
    if (typedName.empty())
        return typedName;
    const size_t dot = oldName.rfind('.');
    if (dot == std::string::npos || dot == 0 || oldName.size() - dot - 1 > 5 ||
        dot + 1 == oldName.size())
        return typedName; // no extension ("Track. 1", ".hidden"): as typed
    for (size_t i = dot + 1; i < oldName.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(oldName[i]);
        if (!std::isalnum(c) || c >= 0x80)
            return typedName;
    }
    const std::string ext = oldName.substr(dot); // with the dot
    const bool hasIt = EndsWithIgnoringAsciiCase(typedName, ext);
    if (!hasIt)
        return typedName + ext;
    if (typedName.size() == ext.size())
        return std::string(); // the extension alone: no name
    return typedName.substr(0, typedName.size() - ext.size()) + ext;
}

std::string RenameInList(BatchContext& ctx, ListId list, int row, const std::string& typedName) {
    TrackCatalogue& cat = ctx.cat;
    if (row < 0 || row >= cat.rowCount(list))
        return std::string();
    if (typedName.empty())
        return std::string(); // a cancelled edit: the old name stays, nothing else happens
    const int index = cat.indexOfRow(list, row);
    const std::string oldPath = cat.refs[size_t(index)].path;
    const std::string folder = FolderPrefix(oldPath);
    // The name as the list shows it (a name that is not UTF-8 is shown read in the ID3v1 code
    // page) keeps the file's own name: a file is never renamed because its name was shown.
    const std::string newPath = typedName == ReadInputPath(cat.refs[size_t(index)].name).text
                                    ? oldPath
                                    : folder + typedName;
    if (int err = CheckNewFileName(typedName)) {
        FileState failure;
        failure.osError = err;
        cat.setRowState(list, row, failure);
        return std::string();
    }
    BatchContext one = ctx;
    if (newPath == oldPath)
        one.journal = nullptr; // nothing changes: nothing to record
    BatchOptions options;
    options.refreshRows = false;  // the tags are as they were: the new path is all that changes
    options.restoreTimes = false; // a rename keeps them
    std::string renamed;
    RunBatch(
        one, list, {row}, "Renamed File",
        [&](BatchItem& item) {
            // A read-only file is made writable for the rename (the loop makes it read-only
            // again after it).
            MakeWritable(item.path);
            if (newPath != item.path) {
                if (one.journal)
                    one.journal->recordMove(newPath);
                try {
                    MoveFileNoReplace(item.path, newPath);
                } catch (const FileError& e) {
                    throw OsFailure(e.osErrno() != 0 ? e.osErrno() : EIO);
                }
            }
            SetFilePath(cat, index, newPath);
            item.path = newPath;
            renamed = newPath;
        },
        options);
    return renamed;
}

std::string RenameInList(TrackCatalogue& cat, ListId list, int row, const std::string& typedName,
                         Journal* journal) {
    NullNotifier notifier;
    NullProgress progress;
    BatchContext ctx{cat, notifier, progress};
    ctx.journal = journal;
    return RenameInList(ctx, list, row, typedName);
}

void RemoveRowsOfIndices(TrackCatalogue& cat, const std::vector<int>& indices) {
    const std::unordered_set<int> gone(indices.begin(), indices.end());
    // Both lists are filtered, as one catalogue index can appear in each; the remaining rows keep
    // their order.
    for (ListId list : {ListId::v1, ListId::v2}) {
        std::vector<int>& order = cat.rows(list);
        order.erase(std::remove_if(order.begin(), order.end(),
                                   [&](int index) { return gone.count(index) != 0; }),
                    order.end());
    }
}

int RemoveRowsOfDeletedFiles(TrackCatalogue& cat, ListId list, const std::vector<int>& rows) {
    std::vector<int> indices;
    // All rows are turned into indices before anything is removed, since removing row 1 would turn
    // row 2 into row 1. Rows out of range are ignored.
    for (int row : rows) {
        if (row >= 0 && row < cat.rowCount(list))
            indices.push_back(cat.indexOfRow(list, row));
    }
    RemoveRowsOfIndices(cat, indices);
    return cat.rowCount(list);
}

} // namespace tavrin
