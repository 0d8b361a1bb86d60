// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/undo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <stdexcept>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/recovery.h"
#include "platform/trash.h"

namespace tavrin {

namespace {

std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Makes the missing folders above a file again (a move the batch made may have removed them).
void makeFolders(const std::string& dir) {
    if (dir.empty() || exists(dir))
        return;
    makeFolders(parentOf(dir));
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        throw FileError::fromErrno(errno, dir);
}

std::string errorStatus(const FileError& e) {
    return "ERROR: " + (e.osErrno() != 0 ? OsErrorText(e.osErrno()) : FileCauseText(e.cause()));
}

// Puts one file back. Returns its status.
std::string undoEntry(const JournalEntry& e, Journal* record, std::string& where) {
    where = e.after ? e.newPath : e.oldPath;
    if (!e.after && e.trash == JournalTrash::into && !exists(where)) {
        // Moved into the trash by a step whose end was not stored: the file is in the trash.
        const std::string inTrash = TrashFilesPathOfInfo(e.trashInfoPath);
        if (!inTrash.empty() && exists(inTrash))
            where = inTrash;
    }
    if (!exists(where))
        return "ERROR: " + OsErrorText(ENOENT);
    if (e.after && ReadTagRegions(where).stateHash() != e.afterHash)
        return kChangedSinceStatus;
    if (where != e.oldPath && exists(e.oldPath))
        return "ERROR: " + OsErrorText(EEXIST); // never replaces a file
    // Back out of the trash (its .trashinfo goes), or back into it (its .trashinfo comes back).
    const bool infoBack = e.trash == JournalTrash::outOf && !exists(e.trashInfoPath);
    if (record) {
        record->recordBefore(where);
        if (e.trash != JournalTrash::none)
            record->recordTrash(e.trash == JournalTrash::into ? JournalTrash::outOf
                                                              : JournalTrash::into,
                                e.trashInfoPath, e.trashInfoText);
    }
    try {
        if (infoBack)
            WriteTrashInfo(e.trashInfoPath, e.trashInfoText);
        if (where != e.oldPath) {
            try {
                makeFolders(parentOf(e.oldPath));
                MoveFileNoReplace(where, e.oldPath);
            } catch (const FileError&) {
                if (infoBack)
                    RemoveTrashInfo(e.trashInfoPath);
                throw;
            }
            where = e.oldPath;
            for (const std::string& dir : e.created)
                ::rmdir(dir.c_str()); // only an empty folder goes
        }
        if (e.trash == JournalTrash::into)
            RemoveTrashInfo(e.trashInfoPath);
        RestoreTagRegions(where, e.prefix, e.suffix);
        SetFileTimes(where, FileTimes{e.oldModified});
    } catch (const FileError&) {
        if (record)
            record->recordAfter(where);
        throw;
    }
    if (record)
        record->recordAfter(where);
    return "OK";
}

} // namespace

UndoResult UndoBatches(Journal& journal, bool record, int64_t id, const UndoReport& report) {
    const std::vector<JournalBatch> all = journal.batches(); // newest first
    if (all.empty())
        throw std::invalid_argument("the journal holds no batch");
    auto found = id == 0 ? all.begin()
                         : std::find_if(all.begin(), all.end(),
                                        [id](const JournalBatch& b) { return b.id == id; });
    if (found == all.end())
        throw std::invalid_argument("the journal holds no batch " + std::to_string(id));

    // The batch and every later one that shares a file with it (or with one of those).
    std::vector<const JournalBatch*> chain{&*found};
    std::set<std::string> paths;
    auto addPaths = [&paths](const std::vector<JournalEntry>& entries) {
        for (const JournalEntry& e : entries) {
            paths.insert(e.oldPath);
            if (e.after)
                paths.insert(e.newPath);
        }
    };
    addPaths(journal.entries(found->id));
    for (auto it = std::make_reverse_iterator(found); it != all.rend(); ++it) {
        const std::vector<JournalEntry> entries = journal.entries(it->id);
        bool shares = std::any_of(entries.begin(), entries.end(), [&](const JournalEntry& e) {
            return paths.count(e.oldPath) || (e.after && paths.count(e.newPath));
        });
        if (shares) {
            chain.push_back(&*it);
            addPaths(entries);
        }
    }

    UndoResult result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const JournalBatch& batch = **it;
        const std::vector<JournalEntry> entries = journal.entries(batch.id);
        std::set<std::string> folders;
        for (const JournalEntry& e : entries) {
            folders.insert(parentOf(e.oldPath));
            if (e.after)
                folders.insert(parentOf(e.newPath));
        }
        for (const std::string& folder : folders) {
            const std::vector<std::string> lines = TidyNotices(TidyFolder(folder));
            result.notices.insert(result.notices.end(), lines.begin(), lines.end());
        }
        if (record)
            journal.beginBatch("Undo #" + std::to_string(batch.id) + " " + batch.operation);
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            std::string where;
            std::string status;
            try {
                status = undoEntry(*e, record ? &journal : nullptr, where);
            } catch (const FileError& err) {
                status = errorStatus(err);
            } catch (const JournalError&) {
                journal.endBatch();
                throw;
            }
            if (status == "OK")
                ++result.restored;
            else
                ++result.failed;
            result.files.push_back(UndoFile{status, where, e->after ? e->newPath : e->oldPath});
            report(status, where);
        }
        if (record)
            journal.endBatch();
        result.batches.push_back(batch.id);
    }
    return result;
}

std::string UndoCommandText(const JournalBatch& batch) {
    // Each undo is recorded as "Undo #N <operation>": count them off.
    std::string operation = batch.operation;
    bool redo = false;
    while (operation.rfind("Undo #", 0) == 0) {
        size_t space = operation.find(' ', 6);
        if (space == std::string::npos)
            break;
        operation.erase(0, space + 1);
        redo = !redo;
    }
    return (redo ? "Redo " : "Undo ") + operation + " (" + std::to_string(batch.files) +
           (batch.files == 1 ? " File)" : " Files)");
}

} // namespace tavrin
