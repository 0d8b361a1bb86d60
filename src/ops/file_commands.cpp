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

int CheckNewFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return EINVAL;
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

std::string RenameInList(TrackCatalogue& cat, ListId list, int row, const std::string& typedName,
                         Journal* journal) {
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

    cat.setRowState(list, row, FileState{});
    FileState failure;
    if (int err = CheckNewFileName(typedName)) {
        failure.osError = err;
        cat.setRowState(list, row, failure);
        return std::string();
    }
    try {
        CheckChangeable(oldPath); // not an MP3 stream: left as it is, name included
    } catch (const FileError&) {
        cat.setRowState(list, row, FailureState(std::current_exception()));
        return std::string();
    }
    const bool renames = newPath != oldPath;
    if (!renames)
        journal = nullptr; // nothing changes: nothing to record
    JournalBatchGuard journalGuard(journal);
    if (journal) {
        // One file: recorded once, by recordBefore (no list of files for the batch to read).
        int err = 0;
        try {
            journal->beginBatch("Renamed File");
            journal->recordBefore(oldPath);
        } catch (const JournalError& e) {
            err = e.osError();
            failure.reason = e.status();
        } catch (const FileError& e) {
            err = e.osErrno() != 0 ? e.osErrno() : EIO;
        }
        if (err) {
            failure.osError = err;
            cat.setRowState(list, row, failure);
            return std::string();
        }
    }
    // A read-only file is made writable for the rename and read-only again after it.
    KeepWriteProtection protection(oldPath);
    try {
        MakeWritable(oldPath);
    } catch (const FileError& e) {
        failure.fileError = e.cause() != causeNone ? e.cause() : causeGeneric;
        cat.setRowState(list, row, failure);
        return std::string();
    }
    if (renames) {
        try {
            if (journal)
                journal->recordMove(newPath);
            MoveFileNoReplace(oldPath, newPath);
        } catch (const JournalError& e) {
            failure.osError = e.osError();
            failure.reason = e.status();
            cat.setRowState(list, row, failure);
            return std::string();
        } catch (const FileError& e) {
            failure.osError = e.osErrno() != 0 ? e.osErrno() : EIO;
            cat.setRowState(list, row, failure);
            return std::string();
        }
        if (journal)
            journal->recordAfter(newPath);
    }
    SetFilePath(cat, index, newPath);
    try {
        protection.restore(newPath);
    } catch (const FileError& e) {
        failure.fileError = e.cause() != causeNone ? e.cause() : causeGeneric;
        cat.setRowState(list, row, failure);
    }
    return newPath;
}

void RemoveRowsOfIndices(TrackCatalogue& cat, const std::vector<int>& indices) {
    const std::unordered_set<int> gone(indices.begin(), indices.end());
    for (ListId list : {ListId::v1, ListId::v2}) {
        std::vector<int>& order = cat.rows(list);
        order.erase(std::remove_if(order.begin(), order.end(),
                                   [&](int index) { return gone.count(index) != 0; }),
                    order.end());
    }
}

int RemoveRowsOfDeletedFiles(TrackCatalogue& cat, ListId list, const std::vector<int>& rows) {
    std::vector<int> indices;
    for (int row : rows) {
        if (row >= 0 && row < cat.rowCount(list))
            indices.push_back(cat.indexOfRow(list, row));
    }
    RemoveRowsOfIndices(cat, indices);
    return cat.rowCount(list);
}

} // namespace tavrin
