// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/undo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/recovery.h"
#include "platform/trash.h"

namespace tavrin {

namespace {

// Uses lstat, so a symbolic link whose target is gone still counts as occupying its path.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Makes the missing folders above a file again (a move the batch made may have removed them).
// Something that is not a folder in the way shows in the move that follows.
void makeFolders(const std::string& dir) {
    std::string failedAt;
    if (int err = MakeFolders(dir, 0777, &failedAt); err != 0 && err != ENOTDIR)
        throw FileError::fromErrno(err, failedAt);
}

// The missing folders above `path`, shallowest first.
std::vector<std::string> missingFolders(const std::string& path) {
    std::vector<std::string> out;
    for (std::string dir = ParentPath(path); !dir.empty() && !exists(dir); dir = ParentPath(dir))
        out.insert(out.begin(), dir);
    return out;
}

std::string errorStatus(const FileError& e) {
    return "ERROR: " + (e.osErrno() != 0 ? OsErrorText(e.osErrno()) : FileCauseText(e.cause()));
}

// True when `path` is the very file the entry's recorded move was about to move.
bool isSameInode(const JournalEntry& e, const std::string& path) {
    struct stat st {};
    return (e.move.device != 0 || e.move.inode != 0) && ::lstat(path.c_str(), &st) == 0 &&
           uint64_t(st.st_dev) == e.move.device && uint64_t(st.st_ino) == e.move.inode;
}

// True when the file at `path` is the one the entry's recorded move was about to move: the
// same file (device and inode) or, moved onto another file system (a copy there), a regular
// file with its size, modification time and tag regions. Never a file that merely took the
// name.
bool isMovedFile(const JournalEntry& e, const std::string& path) {
    const JournalMove& m = e.move;
    struct stat st {};
    if ((m.device == 0 && m.inode == 0) || ::lstat(path.c_str(), &st) != 0)
        return false;
    if (uint64_t(st.st_dev) == m.device)
        return uint64_t(st.st_ino) == m.inode; // a move within a file system keeps the inode
    if (!S_ISREG(st.st_mode) || uint64_t(st.st_size) != m.size ||
        st.st_mtim.tv_sec != m.modified.tv_sec || st.st_mtim.tv_nsec != m.modified.tv_nsec)
        return false;
    try {
        const TagRegions now = ReadTagRegions(path);
        return now.prefix == e.prefix && now.suffix == e.suffix;
    } catch (const FileError&) {
        return false;
    }
}

// Where the entry's file is now (before the undo).
std::string locate(const JournalEntry& e) {
    if (e.after)
        return e.newPath;
    // A move whose end was not stored (the program ended after it): the file is at its new
    // place when the file there is the one that was moved.
    // (A move onto another file system cut short between its copy and the removal of the
    // source leaves the source, which is the file.)
    if (!e.move.path.empty() && e.move.path != e.oldPath && !isSameInode(e, e.oldPath) &&
        isMovedFile(e, e.move.path))
        return e.move.path;
    if (e.trash == JournalTrash::into && !exists(e.oldPath)) {
        // Moved into the trash by a step whose end was not stored: the file is in the trash.
        const std::string inTrash = TrashFilesPathOfInfo(e.trashInfoPath);
        if (!inTrash.empty() && exists(inTrash))
            return inTrash;
    }
    return e.oldPath;
}

// Puts one file back. Returns its status; `where` is where the file is after it.
std::string undoEntry(const JournalEntry& e, Journal* record, const std::string& found,
                      std::string& where) {
    where = found;
    if (!exists(where))
        return "ERROR: " + OsErrorText(ENOENT);
    if (e.after && ReadTagRegions(where).stateHash() != e.afterHash)
        return kChangedSinceStatus;
    // A change of the audio: taken back when the file holds what it inserted; a file that
    // holds neither what it removed nor what it inserted changed since.
    const PatchedState patched =
        e.patches.empty() ? PatchedState::before : PatchStateOf(where, e.patches);
    if (patched == PatchedState::neither || (patched == PatchedState::after && e.patchedHash != 0 &&
                                             FileContentHash(where) != e.patchedHash))
        return kChangedSinceStatus;
    if (where != e.oldPath && exists(e.oldPath))
        return "ERROR: " + OsErrorText(EEXIST); // never replaces a file
    // The folders the batch made for the file: gone again when the undo leaves them empty.
    const std::vector<std::string>& made = e.after ? e.created : e.move.folders;
    // Back out of the trash (its .trashinfo goes), or back into it (its .trashinfo comes back).
    const bool infoBack = e.trash == JournalTrash::outOf && !exists(e.trashInfoPath);
    if (record) {
        record->recordBefore(where);
        if (e.trash != JournalTrash::none)
            record->recordTrash(e.trash == JournalTrash::into ? JournalTrash::outOf
                                                              : JournalTrash::into,
                                e.trashInfoPath, e.trashInfoText);
        if (where != e.oldPath)
            record->recordMove(e.oldPath, missingFolders(e.oldPath));
    }
    try {
        if (infoBack)
            WriteTrashInfo(e.trashInfoPath, e.trashInfoText);
        if (where != e.oldPath) {
            try {
                makeFolders(ParentPath(e.oldPath));
                MoveFileNoReplace(where, e.oldPath);
            } catch (const FileError&) {
                if (infoBack)
                    RemoveTrashInfo(e.trashInfoPath);
                throw;
            }
            where = e.oldPath;
            for (const std::string& dir : made)
                ::rmdir(dir.c_str()); // only an empty folder goes
        } else if (!e.after) {
            // A move cut short before it happened may have made its folders.
            for (const std::string& dir : made)
                ::rmdir(dir.c_str());
        }
        if (e.trash == JournalTrash::into)
            RemoveTrashInfo(e.trashInfoPath);
        if (patched == PatchedState::after) {
            const std::vector<AudioPatch> back = InvertedPatches(e.patches);
            if (record)
                record->recordAudioPatches(back);
            WritePatched(where, back);
            if (record)
                record->recordPatchedHash(FileContentHash(where));
        }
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

// The paths a batch's files had before and after it (or were about to get).
void AddPaths(std::set<std::string>& paths, const std::vector<JournalEntry>& entries) {
    for (const JournalEntry& e : entries) {
        paths.insert(e.oldPath);
        if (e.after)
            paths.insert(e.newPath);
        else if (!e.move.path.empty())
            paths.insert(e.move.path);
    }
}

bool SharesPath(const std::set<std::string>& paths, const std::vector<JournalEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [&](const JournalEntry& e) {
        return paths.count(e.oldPath) || (e.after && paths.count(e.newPath)) ||
               (!e.after && !e.move.path.empty() && paths.count(e.move.path));
    });
}

// The batch a record "Undo #N ..." undid (0: the operation is no such record).
int64_t UndoneBatchOf(const std::string& operation) {
    if (operation.rfind("Undo #", 0) != 0)
        return 0;
    size_t pos = 6, end = pos;
    while (end < operation.size() && end - pos < 18 && operation[end] >= '0' &&
           operation[end] <= '9')
        ++end;
    if (end == pos || end >= operation.size() || operation[end] != ' ')
        return 0;
    return std::stoll(operation.substr(pos, end - pos));
}

// Undoes the batches in the given order, each recorded as "Undo #N <operation>".
UndoResult UndoInOrder(Journal& journal, bool record, const std::vector<const JournalBatch*>& order,
                       const UndoReport& report) {
    UndoResult result;
    for (const JournalBatch* each : order) {
        const JournalBatch& batch = *each;
        const std::vector<JournalEntry> entries = journal.entries(batch.id);
        std::set<std::string> folders;
        for (const JournalEntry& e : entries) {
            folders.insert(ParentPath(e.oldPath));
            if (e.after)
                folders.insert(ParentPath(e.newPath));
            else if (!e.move.path.empty() && exists(ParentPath(e.move.path)))
                folders.insert(ParentPath(e.move.path));
        }
        for (const std::string& folder : folders) {
            const std::vector<std::string> lines = TidyNotices(TidyFolder(folder));
            result.notices.insert(result.notices.end(), lines.begin(), lines.end());
        }
        if (record)
            journal.beginBatch("Undo #" + std::to_string(batch.id) + " " + batch.operation);
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            std::string found, where;
            std::string status;
            try {
                found = locate(*e);
                where = found;
                status = undoEntry(*e, record ? &journal : nullptr, found, where);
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
            result.files.push_back(UndoFile{status, where, found});
            report(status, where);
        }
        if (record)
            journal.endBatch();
        result.batches.push_back(batch.id);
    }
    return result;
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
    AddPaths(paths, journal.entries(found->id));
    for (auto it = std::make_reverse_iterator(found); it != all.rend(); ++it) {
        const std::vector<JournalEntry> entries = journal.entries(it->id);
        if (SharesPath(paths, entries)) {
            chain.push_back(&*it);
            AddPaths(paths, entries);
        }
    }

    std::reverse(chain.begin(), chain.end());
    return UndoInOrder(journal, record, chain, report);
}

namespace {

// Counts off the "Undo #N " of a record; `undos` tells how many there were.
std::string OperationOf(std::string operation, int& undos) {
    undos = 0;
    while (operation.rfind("Undo #", 0) == 0) {
        size_t space = operation.find(' ', 6);
        if (space == std::string::npos)
            break;
        operation.erase(0, space + 1);
        ++undos;
    }
    return operation;
}

std::string CommandText(bool redo, const std::string& operation, int files) {
    return (redo ? "Redo " : "Undo ") + operation + " (" + std::to_string(files) +
           (files == 1 ? " File)" : " Files)");
}

} // namespace

std::string UndoCommandText(const JournalBatch& batch) {
    // Each undo is recorded as "Undo #N <operation>": count them off.
    int undos = 0;
    const std::string operation = OperationOf(batch.operation, undos);
    return CommandText(undos % 2 == 1, operation, batch.files);
}

std::string StepOperation(const std::string& operation) {
    int undos = 0;
    return OperationOf(operation, undos);
}

std::string UndoStepText(const UndoStep& step, bool redo) {
    return CommandText(redo, StepOperation(step.batch.operation), step.batch.files);
}

const UndoStep* UndoStacks::findDone(int64_t id) const {
    auto step = stepOf.find(id);
    if (step == stepOf.end())
        return nullptr;
    for (const UndoStep& s : done)
        if (s.batch.id == step->second)
            return &s;
    return nullptr;
}

const UndoStep* UndoStacks::findUndone(int64_t id) const {
    auto step = stepOf.find(id);
    if (step == stepOf.end())
        return nullptr;
    for (const UndoStep& s : undone)
        if (s.batch.id == step->second)
            return &s;
    return nullptr;
}

UndoStacks ReadUndoStacks(const std::vector<JournalBatch>& newestFirst) {
    UndoStacks st;
    auto take = [](std::vector<UndoStep>& from, int64_t step) -> std::optional<UndoStep> {
        for (auto it = from.begin(); it != from.end(); ++it)
            if (it->batch.id == step) {
                UndoStep s = *it;
                from.erase(it);
                return s;
            }
        return std::nullopt;
    };
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
        const JournalBatch& b = *it;
        st.batches[b.id] = b;
        const int64_t target = UndoneBatchOf(b.operation);
        auto targetStep = target != 0 ? st.stepOf.find(target) : st.stepOf.end();
        if (targetStep == st.stepOf.end()) {
            // A batch of the user's own (or the record of an undo whose batch the journal no
            // longer holds: a change like any other). Nothing undone can be redone after it.
            st.stepOf[b.id] = b.id;
            st.done.push_back(UndoStep{b, b.id});
            st.undone.clear();
            continue;
        }
        const int64_t step = targetStep->second;
        st.stepOf[b.id] = step;
        if (std::optional<UndoStep> s = take(st.done, step)) {
            s->handle = b.id; // undone: its redo undoes this record
            st.undone.push_back(*s);
        } else if (std::optional<UndoStep> s = take(st.undone, step)) {
            s->handle = b.id; // redone: its undo undoes this record
            st.done.push_back(*s);
        } else {
            // Applied again after the redo stack was emptied: in effect once more.
            st.done.push_back(UndoStep{st.batches[step], b.id});
            st.undone.clear();
        }
    }
    return st;
}

UndoResult UndoNewest(Journal& journal, bool record, const UndoReport& report) {
    const std::vector<JournalBatch> all = journal.batches();
    const UndoStacks st = ReadUndoStacks(all);
    if (st.done.empty())
        throw std::invalid_argument("no batch to undo");
    return UndoStepOf(journal, record, st.done.back().batch.id, report);
}

UndoResult RedoNewest(Journal& journal, bool record, const UndoReport& report) {
    const UndoStacks st = ReadUndoStacks(journal.batches());
    if (st.undone.empty())
        throw std::invalid_argument("no undone batch to redo");
    const JournalBatch& handle = st.batches.at(st.undone.back().handle);
    return UndoInOrder(journal, record, {&handle}, report);
}

UndoResult UndoStepOf(Journal& journal, bool record, int64_t id, const UndoReport& report) {
    const UndoStacks st = ReadUndoStacks(journal.batches());
    if (!st.stepOf.count(id))
        throw std::invalid_argument("the journal holds no batch " + std::to_string(id));
    auto found = std::find_if(st.done.begin(), st.done.end(),
                              [&](const UndoStep& s) { return s.batch.id == st.stepOf.at(id); });
    if (found == st.done.end())
        throw std::invalid_argument("batch " + std::to_string(id) +
                                    " is undone already (redo applies it again)");
    // The step and every step in effect made after it that shares a file with it (or with one
    // of those), the newest first.
    std::vector<const JournalBatch*> chain{&st.batches.at(found->handle)};
    std::set<std::string> paths;
    AddPaths(paths, journal.entries(found->handle));
    for (auto it = found + 1; it != st.done.end(); ++it) {
        const std::vector<JournalEntry> entries = journal.entries(it->handle);
        if (SharesPath(paths, entries)) {
            chain.push_back(&st.batches.at(it->handle));
            AddPaths(paths, entries);
        }
    }
    std::reverse(chain.begin(), chain.end());
    return UndoInOrder(journal, record, chain, report);
}

} // namespace tavrin
