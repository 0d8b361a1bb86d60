// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The undo journal: an SQLite database ($XDG_STATE_HOME/tavrin/journal.sqlite) of what each
// batch overwrote, shared by the window and tavrin-cli. Nothing but this class opens it.
//
// A batch is recorded in one transaction before its first file is changed: each file's path,
// tag regions and modification time (so a crash at any moment leaves a record of every file
// the batch may have changed). Just before a file is changed it is checked against its record
// (a file changed meanwhile gets a new record, committed before the change). After the change
// its path and a hash of its state then are stored, so undo can tell a file changed since. A
// change that gives a file a new name or place records that place (and the folders it makes)
// with the file's identity, committed before the move, so undo finds the file wherever a crash
// left it. The newest batches are kept (by count and by size), the oldest dropped.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "journal/tag_regions.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tavrin {

struct Settings;

// The journal could not be opened, read or written. what() names the database and the cause.
class JournalError : public std::runtime_error {
  public:
    // `message` for what(); `status` the text a file's Status shows for it.
    JournalError(const std::string& message, int osError, std::string status = {})
        : std::runtime_error(message), osError_(osError),
          status_(status.empty() ? message : std::move(status)) {}
    // The errno behind it (EIO when the database gave no system error).
    int osError() const { return osError_; }
    // What the Status of a file the journal stopped says after "ERROR: ": "The undo journal
    // cannot be written (<database>): <cause>".
    const std::string& status() const { return status_; }

  private:
    int osError_;
    std::string status_;
};

struct JournalOptions {
    std::string path; // the database file
    int maxBatches = 100;
    uint64_t maxBytes = 512ULL << 20;
};

// $XDG_STATE_HOME/tavrin/journal.sqlite ($HOME/.local/state/tavrin/journal.sqlite when unset).
std::string DefaultJournalPath();
// The options the settings give, at DefaultJournalPath(); nullopt when "bJournal" is 0.
std::optional<JournalOptions> JournalOptionsFromSettings(const Settings& settings);

class Journal;
// The journal the settings ask for (null when "bJournal" is 0); it opens its database at the
// first batch.
std::unique_ptr<Journal> JournalFromSettings(const Settings& settings);

// One batch in the history.
struct JournalBatch {
    int64_t id = 0;
    int64_t started = 0; // seconds since the epoch
    std::string operation;
    int files = 0;
    bool finished = false; // false: the batch was cut short (the program ended in it)
};

enum class JournalTrash : int { none = 0, into = 1, outOf = 2 };

// A move recorded before it was made: where the file goes, the folders the move makes
// (deepest first) and the file's identity just before it (lstat).
struct JournalMove {
    std::string path; // empty: no move recorded
    std::vector<std::string> folders;
    uint64_t device = 0, inode = 0, size = 0;
    timespec modified{};
};

// One file of a batch.
struct JournalEntry {
    std::string oldPath;
    std::string prefix, suffix; // the tag regions before the change
    timespec oldModified{};
    bool after = false; // the state after the change is known (the step ended)
    std::string newPath;
    uint64_t afterHash = 0;           // TagRegions::stateHash() after the change
    std::vector<std::string> created; // folders the change created, deepest first
    // A move into or out of the trash: the .trashinfo and what it holds. Undo of a move into
    // the trash removes the .trashinfo; undo of a move out of it writes the .trashinfo again.
    JournalTrash trash = JournalTrash::none;
    std::string trashInfoPath, trashInfoText;
    // A move to a new name or place, recorded before it (whether it happened is not known
    // while `after` is false).
    JournalMove move;
    // A change of the audio (a stream repair), recorded before it; whether it happened is told
    // by the file itself (PatchStateOf).
    std::vector<AudioPatch> patches;
    uint64_t patchedHash = 0; // FileContentHash of the file the patches made (0: unknown)
};

class Journal {
  public:
    explicit Journal(JournalOptions options);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::string& path() const { return options_.path; }

    // ---- Recording (one batch at a time) ----
    // Opens the database (creating it and its folders, mode 0700), drops the oldest batches,
    // starts a batch and records the files at `paths` as they are now (a file that cannot be
    // read is left out), all in one transaction. Throws JournalError.
    void beginBatch(const std::string& operation, const std::vector<std::string>& paths = {});
    // Just before `path` is changed: makes sure its record is what the file is now (recording
    // it, committed, when it is not). FileError when it cannot be read (nothing is recorded:
    // the file must not be changed). Throws JournalError. Returns the regions read (the batch
    // loop checks them against what the lists show).
    TagRegions recordBefore(const std::string& path);
    // Between recordBefore and the change, when the change moves the file into the trash
    // (`kind` into; its .trashinfo already written) or out of it (outOf; the .trashinfo is
    // removed after the move): committed before it returns. Throws JournalError.
    void recordTrash(JournalTrash kind, const std::string& infoPath, const std::string& infoText);
    // Between recordBefore and a change that gives the file a new name or place: the path it
    // is going to have, the folders of `newFolders` (shallowest first) that do not exist yet
    // (the change makes them) and the file's identity, committed (with the states after the
    // changes before it) before it returns. Throws JournalError: the file must not be moved.
    void recordMove(const std::string& newPath, const std::vector<std::string>& newFolders = {});
    // Between recordBefore and a change of the audio itself: the patches it makes (offsets
    // in the file as it is), committed before it returns. Throws JournalError: the file must
    // not be changed.
    void recordAudioPatches(const std::vector<AudioPatch>& patches);
    // After that change: the FileContentHash of the file it made (so undo can tell a file
    // changed since). Never throws: a hash not stored stays unknown.
    void recordPatchedHash(uint64_t hash);
    // After the change: the file is now at `path`. Never throws: a state that cannot be read
    // or stored stays unknown (undo then restores the file without the check).
    void recordAfter(const std::string& path);
    // The same with the file's regions as the caller read them after the change (null: the
    // file could not be read).
    void recordAfter(const std::string& path, const TagRegions* after);
    // Ends the batch (a batch without files is removed). Never throws.
    void endBatch();
    bool inBatch() const { return batch_ != 0; }

    // ---- Reading ----
    // Reading only reads: the database is opened read-only (also on a read-only or full
    // disk) until the next batch begins.
    // The batches, newest first (none when the database does not exist). Throws JournalError.
    std::vector<JournalBatch> batches();
    // The files of a batch in the order they were recorded. Throws JournalError.
    std::vector<JournalEntry> entries(int64_t batch);

  private:
    void open(bool create);
    void openReadOnly();
    void close();
    [[noreturn]] void failOpen(const std::string& what, int rc);
    void readColumns();
    void exec(const char* sql);
    // A statement with its parameters bound in order (numbers as integers, texts as blobs).
    using Param = std::variant<int64_t, std::string>;
    std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)>
    prepare(const char* sql, std::initializer_list<Param> params);
    // Runs a statement that returns no rows. Throws JournalError.
    void run(const char* sql, std::initializer_list<Param> params);
    [[noreturn]] void fail(const std::string& what, int rc = 0);
    void prune(int64_t keep);
    void finishPending();
    int64_t insertEntry(const std::string& path, const TagRegions& before);
    void flushAfter(bool force);

    struct Recorded {
        int64_t entry = 0;
        uint64_t hash = 0; // TagRegions::stateHash() when recorded
    };
    struct After {
        int64_t entry = 0;
        std::string path;
        uint64_t hash = 0;
        std::string created;
    };
    // Writes the states after changes (inside a transaction).
    void storeAfter(const std::vector<After>& states);

    JournalOptions options_;
    sqlite3* db_ = nullptr;
    bool readOnly_ = false;         // db_ is a read-only connection
    std::set<std::string> columns_; // the columns of the entry table
    int64_t batch_ = 0;
    bool inTransaction_ = false;
    // The entry recorded last whose state after the change is not stored yet.
    int64_t pending_ = 0;
    std::string pendingPath_;
    timespec pendingStart_{};
    bool pendingTrash_ = false; // the pending change is a move into or out of the trash
    std::map<std::string, Recorded> recorded_; // the files of the running batch
    std::vector<After> after_;                 // states after changes not stored yet
    timespec lastFlush_{};
};

// Ends the journal's batch when it goes out of scope (whatever ends the work); null: nothing.
class JournalBatchGuard {
  public:
    explicit JournalBatchGuard(Journal* journal) : journal_(journal) {}
    ~JournalBatchGuard() {
        if (journal_)
            journal_->endBatch();
    }
    JournalBatchGuard(const JournalBatchGuard&) = delete;
    JournalBatchGuard& operator=(const JournalBatchGuard&) = delete;

  private:
    Journal* journal_;
};

} // namespace tavrin
